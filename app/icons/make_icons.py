#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Pennarow's icon: an oval race track on a grass tile with a chequered start line and a
chequered flag in the infield.

The 16 and 32 pixel PNGs use a 16-colour palette (4 bits a pixel, index 0 transparent); the
larger ones are the same drawing in full colour. Writes pennarow-<size>.png for the hicolor
sizes and pennarow.ico next to this script: 32-bit pictures (with alpha) in the sizes Windows
asks for at 100% to 200% scaling, 16 to 64 pixels as bitmaps and 256 as a PNG, as Windows
stores its own. Up to 32 pixels the pictures take the palette's crisp drawing, so that checks
and kerbs stay sharp; from 40 pixels up they are drawn smooth.
Needs nothing beyond Python's standard library:  python3 app/icons/make_icons.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 32, 48, 64, 128, 256)
PALETTE_SIZES = (16, 32)
ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
ICO_CRISP_UP_TO = 32
SUPERSAMPLE = 6

# Index 0 is transparent; the other fifteen are the colours the small images may use.
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (0, 0, 0),        # 1 black
    (255, 255, 255),  # 2 white
    (28, 30, 34),     # 3 near black
    (66, 68, 76),     # 4 asphalt
    (118, 120, 128),  # 5 mid grey
    (182, 184, 190),  # 6 light grey
    (22, 86, 38),     # 7 dark green
    (46, 139, 58),    # 8 grass
    (112, 190, 74),   # 9 light grass
    (206, 32, 38),    # 10 kerb red
    (120, 20, 24),    # 11 dark red
    (242, 196, 46),   # 12 yellow
    (130, 96, 52),    # 13 pole brown
    (40, 84, 170),    # 14 blue
    (160, 200, 240),  # 15 pale blue
]

GRASS_EDGE = PALETTE[7]
GRASS = PALETTE[8]
GRASS_LIGHT = PALETTE[9]
ASPHALT = PALETTE[4]
WHITE = PALETTE[2]
BLACK = PALETTE[1]
RED = PALETTE[10]
POLE = PALETTE[13]


def rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse_value(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2


def sample(x, y, crisp=False):
    """Colour (r, g, b) or None for transparent at (x, y) in a 32 by 32 unit square. Crisp moves
    the flag's columns of checks by whole units, so that they stay squares on a small grid."""
    if not rounded_rect(x, y, 0.5, 2.5, 31.5, 29.5, 5.0):
        return None
    if not rounded_rect(x, y, 1.5, 3.5, 30.5, 28.5, 4.0):
        return GRASS_EDGE

    cx, cy = 16.0, 16.0
    outer = ellipse_value(x, y, cx, cy, 13.6, 11.0)
    inner = ellipse_value(x, y, cx, cy, 8.0, 5.4)
    kerb = ellipse_value(x, y, cx, cy, 12.3, 9.7)
    if outer <= 1.0 and inner > 1.0:
        angle = math.atan2((y - cy) / 11.0, (x - cx) / 13.6)
        # Red and white kerb stones along the outside of both bends.
        if kerb > 1.0 and abs(math.cos(angle)) > 0.55:
            return RED if int((angle + math.pi) / (math.pi / 14)) % 2 == 0 else WHITE
        # Start and finish line across the straight at the bottom: two rows of checks.
        if y > cy and 14.0 <= x < 18.0:
            return BLACK if (int(x - 14.0) + int(y)) % 2 == 0 else WHITE
        return ASPHALT

    if inner <= 1.0:
        # Chequered flag on a pole in the infield, waving a little.
        if 10.0 <= x < 11.0 and 11.0 <= y < 21.0:
            return POLE
        if crisp:
            column = math.floor((x - 11.0) / 2.0)
            wave = round(0.9 * math.sin((column + 0.5) / 5.0 * 2.0 * math.pi))
        else:
            wave = 0.7 * math.sin((x - 11.0) / 9.0 * 2.0 * math.pi)
        fy = y - wave
        if 11.0 <= x < 21.0 and 11.0 <= fy < 17.0:
            return BLACK if (int((x - 11.0) / 2.0) + int((fy - 11.0) / 2.0)) % 2 == 0 else WHITE
        return GRASS_LIGHT
    return GRASS


def render(size):
    """Rows of (r, g, b, a) at this size, each pixel averaged over a grid of samples."""
    rows = []
    n = SUPERSAMPLE
    scale = 32.0 / size
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    c = sample((px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))))
        rows.append(row)
    return rows


def render_indexed(size):
    """Rows of palette indices: each pixel takes the colour most of its samples have, which
    keeps the checks and kerbs crisp where averaging would smear them into greys."""
    n = SUPERSAMPLE
    scale = 32.0 / size
    index_of = {c: i for i, c in reversed(list(enumerate(PALETTE))) if i}
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            votes = {}
            for sy in range(n):
                for sx in range(n):
                    c = sample((px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale, True)
                    i = 0 if c is None else index_of[c]
                    votes[i] = votes.get(i, 0) + 1
            row.append(max(sorted(votes), key=lambda i: votes[i]))
        rows.append(row)
    return rows


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_indexed(indices):
    size = len(indices)
    raw = b"".join(b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, size, 2))
                   for row in indices)
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)) +
            png_chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)) +
            png_chunk(b"tRNS", b"\0") +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def png_rgba(rows):
    size = len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def rgba_of(indices):
    """The palette drawing as rows of (r, g, b, a)."""
    return [[(0, 0, 0, 0) if i == 0 else PALETTE[i] + (255,) for i in row] for row in indices]


def ico_bitmap(rows):
    """A 32-bit BMP image as an icon file holds it: header, BGRA colours bottom-up, then the
    AND mask, which older readers use for transparency."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    colours = b""
    mask = b""
    for row in reversed(rows):
        colours += b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + mask


def ico_file(images):
    """images: (size, data) pairs, data a bitmap or a PNG."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                               offset + len(data))
        data += image
    return directory + entries + data


def main():
    for size in SIZES:
        if size in PALETTE_SIZES:
            data = png_indexed(render_indexed(size))
        else:
            data = png_rgba(render(size))
        with open(os.path.join(HERE, "pennarow-%d.png" % size), "wb") as f:
            f.write(data)
    images = []
    for size in ICO_SIZES:
        if size == 256:
            images.append((size, png_rgba(render(size))))
        elif size <= ICO_CRISP_UP_TO:
            images.append((size, ico_bitmap(rgba_of(render_indexed(size)))))
        else:
            images.append((size, ico_bitmap(render(size))))
    with open(os.path.join(HERE, "pennarow.ico"), "wb") as f:
        f.write(ico_file(images))


if __name__ == "__main__":
    main()
