#!/usr/bin/env python3
"""Reads the version resource of a Windows file with pefile and checks it against the
project's version and LICENSE's copyright line; with MACHINE (i386 or x86-64), also that the
file is a PE32 image for i386 or a PE32+ one for x86-64.

usage: dll_version.py FILE VERSION COPYRIGHT [MACHINE]
"""
import sys

import pefile


# The file header's machine and the optional header's magic of each width.
MACHINES = {"i386": (0x14C, 0x10B), "x86-64": (0x8664, 0x20B)}


def main(path, version, copyright_line, machine=""):
    pe = pefile.PE(path)
    failures = []
    if machine:
        want_machine, want_magic = MACHINES[machine]
        if (pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic) != (want_machine, want_magic):
            failures.append(f"machine 0x{pe.FILE_HEADER.Machine:x}, optional header magic "
                            f"0x{pe.OPTIONAL_HEADER.Magic:x}: not a {machine} image")
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    if not strings:
        print(f"FAIL: {path}: no version resource")
        return 1
    for key, want in (("FileVersion", version), ("ProductVersion", version),
                      ("ProductName", "Pellion2"), ("LegalCopyright", copyright_line)):
        if strings.get(key) != want:
            failures.append(f"{key} is {strings.get(key)!r}, expected {want!r}")
    if not strings.get("FileDescription"):
        failures.append("no FileDescription")
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(n) for n in version.split(".")] + [0, 0, 0]
    want_ms, want_ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
    for what, ms, ls in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                         ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        if (ms, ls) != (want_ms, want_ls):
            failures.append(f"the fixed {what} version is {ms >> 16}.{ms & 0xffff}."
                            f"{ls >> 16}.{ls & 0xffff}, expected {version}")
    for failure in failures:
        print(f"FAIL: {path}: {failure}")
    if not failures:
        print(f"ok: {path}: {machine + ' image, ' if machine else ''}version resource "
              f"{version}, {strings['FileDescription']!r}, {strings['LegalCopyright']!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
