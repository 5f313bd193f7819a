#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints a Windows shortcut's (.lnk) target path and, on a second line, its arguments, as
Explorer reads them from the file's link info and string data.
Usage: read_shortcut.py FILE.lnk"""

import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS = (
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20)
IS_UNICODE = 0x80


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        sys.exit("not a shortcut")
    (flags,) = struct.unpack_from("<I", data, 20)
    offset = 0x4C
    if flags & HAS_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base = struct.unpack_from("<IIIII", data, offset)
        if info_flags & 1:
            if header >= 0x24:
                (wide,) = struct.unpack_from("<I", data, offset + 28)
                end = data.index(b"\0\0", offset + wide)
                end += (end - offset - wide) % 2
                target = data[offset + wide:end].decode("utf-16-le")
            else:
                end = data.index(b"\0", offset + base)
                target = data[offset + base:end].decode("mbcs" if sys.platform == "win32"
                                                        else "latin-1")
        offset += size
    strings = []
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS):
        text = ""
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            offset += 2
            width = 2 if flags & IS_UNICODE else 1
            raw = data[offset:offset + count * width]
            text = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            offset += count * width
        strings.append(text)
    print(target)
    print(strings[3])


if __name__ == "__main__":
    main()
