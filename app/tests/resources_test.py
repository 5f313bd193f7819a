#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the resources back out of a built Windows executable, as Windows' loader and
Explorer find them, and fails unless it carries what a Windows user's system asks of it: the
manifest (common controls 6, per-monitor DPI awareness, long paths, Windows 10 and later, no
elevation), the icon in every size Windows shows at 32 bits, and a version resource naming
the program, its makers and the version in PENNAROW_VERSION.
Usage: resources_test.py PROGRAM.exe"""

import os
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 256}
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def resources(data):
    """{type: {name: bytes}} for the first language of each resource."""
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        sys.exit("not a 64-bit PE file")
    rsrc_rva, _ = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    table = optional + optional_size
    for i in range(sections):
        _, vsize, rva, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if rva <= rsrc_rva < rva + vsize:
            base = raw + rsrc_rva - rva
            delta = rva - raw
            break
    else:
        sys.exit("no resource section")

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield key, target

    found = {}
    for kind, kind_dir in entries(0):
        for name, name_dir in entries(kind_dir & 0x7FFFFFFF):
            _, leaf = next(entries(name_dir & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            found.setdefault(kind, {})[name] = data[rva - delta:rva - delta + size]
    return found


def version_strings(blob):
    """The StringFileInfo values of a VS_VERSIONINFO block."""
    strings = {}

    def node(offset, depth):
        length, value_length, kind = struct.unpack_from("<HHH", blob, offset)
        end = offset + length
        key_start = offset + 6
        key_end = key_start
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[key_start:key_end].decode("utf-16-le")
        cursor = (key_end + 2 + 3) & ~3
        if depth == 2 and value_length:
            value = blob[cursor:cursor + 2 * value_length].decode("utf-16-le").rstrip("\0")
            strings[key] = value
        if value_length:
            cursor += value_length * (2 if kind == 1 else 1)
        cursor = (cursor + 3) & ~3
        while cursor < end:
            if key in ("VS_VERSION_INFO", "StringFileInfo") or depth == 1:
                cursor = node(cursor, depth + (key != "VS_VERSION_INFO"))
            else:
                cursor = (cursor + struct.unpack_from("<H", blob, cursor)[0] + 3) & ~3
        return (end + 3) & ~3

    node(0, 0)
    return strings


def main():
    program = sys.argv[1]
    name = os.path.splitext(os.path.basename(program))[0]
    version = os.environ.get("PENNAROW_VERSION", "")
    with open(program, "rb") as f:
        found = resources(f.read())

    manifest = found.get(RT_MANIFEST, {}).get(1)
    check(manifest is not None, "a manifest for the loader (RT_MANIFEST 1)")
    if manifest is not None:
        root = ET.fromstring(manifest)
        everything = list(root.iter())

        def tag(local):
            return [e for e in everything if e.tag.rsplit("}", 1)[-1] == local]

        controls = [e for e in tag("assemblyIdentity")
                    if e.get("name") == "Microsoft.Windows.Common-Controls"]
        check(any(e.get("version") == "6.0.0.0" for e in controls), "common controls 6")
        check([e.get("level") for e in tag("requestedExecutionLevel")] == ["asInvoker"],
              "runs as the invoker, without elevation")
        check(WINDOWS_10 in [e.get("Id") for e in tag("supportedOS")], "Windows 10 and 11")
        check([e.text for e in tag("dpiAwareness")] == ["PerMonitorV2"],
              "per-monitor DPI awareness, version 2")
        check([e.text for e in tag("dpiAware")] == ["true/pm"],
              "per-monitor DPI awareness for systems before Windows 10 1607")
        check([e.text for e in tag("longPathAware")] == ["true"], "long paths")

    groups = found.get(RT_GROUP_ICON, {})
    check(len(groups) == 1, "one icon")
    if groups:
        group = next(iter(groups.values()))
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = set()
        for i in range(count):
            width, _, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group,
                                                                     6 + 14 * i)
            size = width or 256
            sizes.add(size)
            image = found.get(RT_ICON, {}).get(icon_id, b"")
            if image.startswith(b"\x89PNG"):
                # 8 bits a channel, RGBA
                image_bits = 32 if image[24] == 8 and image[25] == 6 else 0
            else:
                image_bits = struct.unpack_from("<H", image, 14)[0] if len(image) > 16 else 0
            check(bits == 32 and image_bits == 32, "the %d pixel icon has 32 bits a pixel" % size)
        check(sizes == ICON_SIZES, "icon sizes %s" % sorted(sizes))

    blob = next(iter(found.get(RT_VERSION, {}).values()), None)
    check(blob is not None, "a version resource")
    if blob is not None:
        strings = version_strings(blob)
        for key in ("CompanyName", "LegalCopyright", "FileDescription"):
            check(bool(strings.get(key)), "%s: %s" % (key, strings.get(key)))
        check("GPL-3.0-or-later" in strings.get("LegalCopyright", ""), "the licence is named")
        check(strings.get("ProductVersion") == version,
              "ProductVersion %s is %s" % (strings.get("ProductVersion"), version))
        check(strings.get("OriginalFilename", "").lower() == name.lower() + ".exe",
              "OriginalFilename %s" % strings.get("OriginalFilename"))

    if failures:
        sys.exit("%s: %d check(s) failed" % (program, len(failures)))


if __name__ == "__main__":
    main()
