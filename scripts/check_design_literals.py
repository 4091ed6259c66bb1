#!/usr/bin/env python3
"""Fails on a design value that a screen's QML writes as a number instead of naming a `Theme`
token: a literal in a binding of a font size, a corner radius, a spacing, a margin, a padding,
an inset, a width or a height that the accepted list does not name.

The bindings looked at are those of `pixelSize`/`pointSize` (also as `font.pixelSize`) and
`minimumPixelSize`/`minimumPointSize`, `radius`, `spacing`/`rowSpacing`/`columnSpacing`,
`margins` and every `...Margin`, `padding` and every `...Padding`, `inset` and every
`...Inset`, and the sizes: `width`, `height` and every `...Width` and `...Height` but
`lineHeight` (a factor of the font's height), so `implicitWidth`, `sourceSize.width`,
`Layout.preferredHeight`, `Layout.minimumWidth`, `border.width` and a ring's `strokeWidth`
(also where a property of that name is declared, as in `property real sidePadding: 16` or
`property int panelWidth: 220`), written as `name: expression` up to the end of the line, a
`;` or the `}` of a group. A literal is any number in the expression other
than 0, a factor or divisor (`height / 2`, `Theme.spacingS * 3`) and a side of a comparison
(`code.length < 4`): those scale or test a value, they are none themselves.

The accepted list (app/ui/design-literals-accepted.txt) holds one entry a line,
`<file pattern> | <binding pattern> | <reason>`: the file relative to app/ui and the binding
written as `<name>: <expression>` (the property's own name, without `font.` or `anchors.`,
and the expression as written), both patterns in which only `*` (any text) and `?` (one
character) are wildcards. An entry that no longer matches any binding fails the check too, so
the list only shrinks.

Run by ctest (test DesignLiterals), or by hand:
  python3 scripts/check_design_literals.py --root app/ui --accepted app/ui/design-literals-accepted.txt
"""
import argparse
import os
import re
import sys

from accepted_list import matches, read_accepted

NAME = (r"(?:pixelSize|pointSize|minimumPixelSize|minimumPointSize|radius|spacing|rowSpacing"
        r"|columnSpacing|margins|\w*Margin|padding|\w*Padding|inset|\w*Inset"
        r"|width|height|(?!lineHeight\b)\w+Width|(?!lineHeight\b)\w+Height)")
# `name:` at the start of a line, after `{` or `;`, or after `font.`/`anchors.`, or as the
# name of a declared property.
BINDING = re.compile(r"(?:^|[{;])\s*(?:(?:readonly\s+)?property\s+\w+\s+|\w+\.)?(" + NAME
                     + r")\s*:(?!:)", re.M)
NUMBER = re.compile(r"(?<![\w.])(\d+(?:\.\d*)?|\.\d+)(?![\w.])")


def strip_comments_and_strings(text):
    """The text with comments and the contents of strings blanked to spaces, offsets and
    line breaks kept."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            start, i = i, text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            start, i = i, text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif text[i] in "\"'`":
            quote, start, i = text[i], i + 1, i + 1
            while i < n and text[i] != quote:
                i += 2 if text[i] == "\\" else 1
            end, i = min(i, n), i + 1
            for k in range(start, end):
                if out[k] != "\n":
                    out[k] = " "
            continue
        else:
            i += 1
            continue
        for k in range(start, i):
            if out[k] != "\n":
                out[k] = " "
    return "".join(out)


def expression_end(text, start):
    """Where a binding's one-line expression ends: the end of the line, a `;` or the `}` of
    the group around it, whichever comes first outside brackets."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == "\n" or (depth == 0 and c in ";}"):
            break
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        i += 1
    return i


def design_literals(expression):
    """The numbers of an expression that are design values: not 0, not a factor or divisor,
    not compared with."""
    found = []
    for m in NUMBER.finditer(expression):
        if float(m.group(1)) == 0:
            continue
        before = expression[:m.start()].rstrip()
        after = expression[m.end():].lstrip()
        if before.endswith(("*", "/")) or after.startswith(("*", "/")):
            continue
        if re.search(r"[<>=]$", before) or re.match(r"[<>]|[=!]=", after):
            continue
        found.append(m.group(1))
    return found


def findings(text):
    """(line, `name: expression`) of every binding in the QML text with a design literal."""
    clean = strip_comments_and_strings(text)
    result = []
    for m in BINDING.finditer(clean):
        end = expression_end(clean, m.end())
        expression = clean[m.end():end].strip()
        if expression.startswith("{") or not design_literals(expression):
            continue
        line = clean.count("\n", 0, m.start(1)) + 1
        result.append((line, f"{m.group(1)}: {text[m.end():end].strip()}"))
    return result


def qml_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".qml"):
                yield os.path.join(folder, name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the screens' QML folder (app/ui)")
    parser.add_argument("--accepted", required=True)
    args = parser.parse_args()

    entries = read_accepted(args.accepted, "binding")
    files = list(qml_files(args.root))
    if not files:
        sys.exit(f"{args.root}: no QML files")
    new, total = [], 0
    for path in files:
        rel = os.path.relpath(path, args.root).replace(os.sep, "/")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for line, binding in findings(text):
            total += 1
            entry = next((e for e in entries if matches(e["file"], rel)
                          and matches(e["binding"], binding)), None)
            if entry is not None:
                entry["used"] += 1
            else:
                new.append(f"{rel}:{line}: {binding}")

    for line in new:
        print(line)
    stale = [e for e in entries if not e["used"]]
    for e in stale:
        print(f"{e['where']}: the accepted entry `{e['file']} | {e['binding']}` matches no "
              "binding any more: delete it")
    print(f"design literals: {len(files)} files, {total} literal bindings, "
          f"{total - len(new)} accepted ({args.accepted}), {len(new)} not accepted"
          + ("; name the Theme token instead" if new else ""))
    return 1 if new or stale else 0


if __name__ == "__main__":
    sys.exit(main())
