#!/usr/bin/env python3
"""Checks that every icon the screens name and every row of the icon table has its SVG file.

usage: check_icons.py --icons assets/icons [--qml app/ui ...]

The rule for naming an icon (the same as iconFile() in app/ui/icons/icon_names.h):
  file name   = <font>_0x<hex>.svg, font one of MI, MDI, APP, hex upper case with at
                least four digits (MI_0xE21A.svg, MDI_0xF0341.svg).
In the QML (*.qml, *.js, *.mjs under each --qml folder) an icon is found in two forms:
  - the file name or its stem anywhere in the text: MI_0xE21A or "MI_0xE21A.svg";
  - a helper call with the font and the code point as literals: iconFile("MI", 0xE21A)
    (any function name ending in iconFile or IconFile, single or double quotes).
A code point written in lower case (MI_0xe21a) is an error too: the file is upper case and
the disk is case sensitive. A --qml folder that does not exist has nothing to check.

The table (icons.tsv in the --icons folder: code_point, font, ... with one header line)
must name each (font, code point) once, and each row must have its file. Both licence files
must be there. An SVG that no row lists is reported as a warning only.

Exit status 0 when everything is found, 1 with one line per problem on stderr.
"""

import argparse
import os
import re
import sys

FONTS = ("MI", "MDI", "APP")
LICENCES = ("LICENSE.material-design-icons", "LICENSE.mdi")
SOURCE_SUFFIXES = (".qml", ".js", ".mjs")

# Case-insensitive on the hex digits so that a wrong case is reported rather than missed.
FILE_TOKEN = re.compile(r"(?<![A-Za-z0-9_])(MI|MDI|APP)_0x([0-9A-Fa-f]+)(?![0-9A-Za-z_])")
HELPER_CALL = re.compile(r"[iI]conFile\(\s*[\"'](\w+)[\"']\s*,\s*0x([0-9A-Fa-f]+)\s*\)")
TABLE_CODE_POINT = re.compile(r"^0x[0-9A-F]+$")


def file_name(font, hex_digits):
    """The file of a code point given as a number (leading zeros do not count)."""
    return "%s_0x%s.svg" % (font, hex_digits.upper().lstrip("0").rjust(4, "0"))


def read_table(path, problems):
    rows = []
    seen = {}
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        problems.append("%s: cannot read: %s" % (path, e.strerror))
        return rows
    if not lines or not lines[0].startswith("code_point\tfont"):
        problems.append("%s:1: header must start with code_point<TAB>font" % path)
        return rows
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        fields = line.split("\t")
        if len(fields) < 2:
            problems.append("%s:%d: fewer than two columns" % (path, number))
            continue
        code_point, font = fields[0], fields[1]
        if font not in FONTS:
            problems.append("%s:%d: unknown font %r" % (path, number, font))
            continue
        if not TABLE_CODE_POINT.match(code_point):
            problems.append("%s:%d: code point %r is not 0x plus upper-case hex" % (path, number, code_point))
            continue
        key = (font, code_point)
        if key in seen:
            problems.append("%s:%d: %s %s is already in line %d" % (path, number, font, code_point, seen[key]))
            continue
        seen[key] = number
        rows.append((number, font, code_point))
    return rows


def sources(folder):
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def uses_in(path, problems):
    """(line number, font, hex as written, file it needs) of every icon named in one file.
    A file name stands for itself; a helper call's number is named by the rule."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        problems.append("%s: cannot read: %s" % (path, e))
        return
    for number, line in enumerate(text.splitlines(), start=1):
        for m in FILE_TOKEN.finditer(line):
            font, digits = m.group(1), m.group(2)
            if digits != digits.upper():
                problems.append("%s:%d: %s_0x%s: write the code point in upper case (%s_0x%s)" % (
                    path, number, font, digits, font, digits.upper()))
                continue
            yield number, font, digits, "%s_0x%s.svg" % (font, digits)
        for m in HELPER_CALL.finditer(line):
            if m.group(1) not in FONTS:
                problems.append("%s:%d: iconFile names unknown font %r" % (path, number, m.group(1)))
                continue
            yield number, m.group(1), m.group(2), file_name(m.group(1), m.group(2))


def check(icons_dir, qml_dirs):
    problems = []
    warnings = []
    if not os.path.isdir(icons_dir):
        return ["%s: no icons folder" % icons_dir], warnings
    present = set(os.listdir(icons_dir))
    for licence in LICENCES:
        if licence not in present:
            problems.append("%s: %s is missing" % (icons_dir, licence))

    table = os.path.join(icons_dir, "icons.tsv")
    listed = set()
    for number, font, code_point in read_table(table, problems):
        name = file_name(font, code_point[2:])
        listed.add(name)
        if name not in present:
            problems.append("%s:%d: %s %s has no file %s" % (table, number, font, code_point, name))

    for folder in qml_dirs:
        if not os.path.isdir(folder):
            continue
        for path in sources(folder):
            for number, font, digits, name in list(uses_in(path, problems)):
                if name not in present:
                    problems.append("%s:%d: %s 0x%s has no file %s in %s" % (
                        path, number, font, digits, name, icons_dir))

    for name in sorted(present):
        if name.endswith(".svg") and name not in listed:
            warnings.append("%s: %s is not in icons.tsv" % (icons_dir, name))
    return problems, warnings


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--icons", required=True, help="folder of the SVG files and icons.tsv")
    parser.add_argument("--qml", action="append", default=[], help="folder of QML sources (repeatable)")
    args = parser.parse_args(argv)
    problems, warnings = check(args.icons, args.qml)
    for w in warnings:
        print("icons: warning: " + w, file=sys.stderr)
    for p in problems:
        print("icons: error: " + p, file=sys.stderr)
    if problems:
        print("icons: %d problem(s)" % len(problems), file=sys.stderr)
        return 1
    print("icons: every icon in use and every table row has its file")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
