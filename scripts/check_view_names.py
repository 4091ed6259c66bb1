#!/usr/bin/env python3
"""Fails when a view or page that the screens open by its file name names no QML file of the
Tavrimex.Ui module.

The dialog service shows a view by name (`showView(QStringLiteral("KeepAwakeDialog"), model)`
is qrc:/Tavrimex/Ui/KeepAwakeDialog.qml), and the shell makes its tab and pushed pages by name
(`page: "PowerPage"`, `pushPage("AboutPage", ...)`), so that a view's types load only when it
is first shown. A misspelt name compiles and only fails once the view is asked for; this
check reads the names where they are written:

- C++: the first argument of `showView(`, a `QStringLiteral("X")` or a `view` that the code
  set from one (`QString view = QStringLiteral("X")`, or a helper with a `QString view`
  parameter called with a literal); any other first argument is reported, so a name cannot
  slip past the check;
- QML: `page: "X"`, `pushPage("X"`, `pageUrl("X")` and `ownView("X")`;
- both: a `qrc:/Tavrimex/Ui/X.qml` URL.

The module's files are the QML files that the shared folder's and each area's `files.cmake`
list (the areas are those of app/ui/ui_areas.txt). Comments are not read.

Run by ctest (test ViewNames), or by hand: python3 scripts/check_view_names.py
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".qml")
LITERAL = r'QStringLiteral\(\s*"([^"]*)"\s*\)'
SHOW_VIEW = re.compile(r"\bshowView\s*\(")
VIEW_VARIABLE = re.compile(r"\bQString\s+view\s*=\s*" + LITERAL)
# A function (declared or defined) with a `QString view` parameter.
VIEW_HELPER = re.compile(r"\b(\w+)\s*\([^;{()]*\bQString\s+view\b")
QML_NAMES = [
    re.compile(r'\bpage\s*:\s*"([^"]*)"'),
    re.compile(r'\bpushPage\s*\(\s*"([^"]*)"'),
    re.compile(r'\bpageUrl\s*\(\s*"([^"]*)"'),
    re.compile(r'\bownView\s*\(\s*"([^"]*)"'),
]
MODULE_URL = re.compile(r"qrc:/Tavrimex/Ui/(\w+)\.qml")
QML_FILES_BLOCK = re.compile(r"list\s*\(\s*APPEND\s+ui_qml_files\b([^)]*)\)")


def strip_comments(text):
    """The text with its // and /* */ comments blanked (newlines kept), strings untouched."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def call_arguments(text, open_paren):
    """The text between the parenthesis at `open_paren` and the one that closes it."""
    depth = 0
    for i in range(open_paren, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[open_paren + 1:i]
    return text[open_paren + 1:]


def first_argument(arguments):
    """The call's first argument: its text up to the first comma outside parentheses."""
    depth = 0
    for i, c in enumerate(arguments):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            return arguments[:i].strip()
    return arguments.strip()


def references(path, text):
    """(line, name) of every view name the source names, and (line, problem) of every showView
    whose view the check cannot read."""
    text = strip_comments(text)
    names, problems = [], []
    # The base URL of QML made from a string (`component.setData(qml, url)`) names no file.
    inline = [(m.end(), m.end() + len(call_arguments(text, m.end() - 1)))
              for m in re.finditer(r"\bsetData\s*\(", text)]
    for m in MODULE_URL.finditer(text):
        if not any(start <= m.start() < end for start, end in inline):
            names.append((line_of(text, m.start()), m.group(1)))
    if path.endswith(".qml"):
        for pattern in QML_NAMES:
            for m in pattern.finditer(text):
                names.append((line_of(text, m.start()), m.group(1)))
        return names, problems
    for m in SHOW_VIEW.finditer(text):
        argument = first_argument(call_arguments(text, m.end() - 1))
        literal = re.fullmatch(LITERAL, argument)
        if literal:
            names.append((line_of(text, m.start()), literal.group(1)))
        elif argument != "view" and not re.fullmatch(r"QString\s+view", argument):
            problems.append((line_of(text, m.start()),
                             f"showView's view '{argument}' is neither a QStringLiteral nor `view`"))
    for m in VIEW_VARIABLE.finditer(text):
        names.append((line_of(text, m.start()), m.group(1)))
    helpers = {m.group(1) for m in VIEW_HELPER.finditer(text)} - {"showView"}
    for helper in helpers:
        for m in re.finditer(r"\b" + re.escape(helper) + r"\s*\(", text):
            for lit in re.finditer(LITERAL, call_arguments(text, m.end() - 1)):
                names.append((line_of(text, m.start()), lit.group(1)))
    return names, problems


def read_areas(ui_root):
    with open(os.path.join(ui_root, "ui_areas.txt"), encoding="utf-8") as fh:
        return [line.strip() for line in fh if line.strip() and not line.lstrip().startswith("#")]


def module_files(ui_root):
    """The names (without .qml) of the QML files that the module's files.cmake list."""
    files = set()
    for folder in ["shared"] + read_areas(ui_root):
        with open(os.path.join(ui_root, folder, "files.cmake"), encoding="utf-8") as fh:
            for block in QML_FILES_BLOCK.finditer(strip_cmake_comments(fh.read())):
                for entry in block.group(1).split():
                    if entry.endswith(".qml"):
                        files.add(os.path.splitext(os.path.basename(entry))[0])
    return files


def strip_cmake_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def sources(roots):
    for root in roots:
        for d, _, found in os.walk(root):
            for f in sorted(found):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(d, f)


def main(argv=None):
    repo = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ui-root", default=os.path.join(repo, "app", "ui"),
                        help="the module's folder (ui_areas.txt, files.cmake and the sources)")
    parser.add_argument("--sources", nargs="*",
                        default=[os.path.join(repo, "tests", "e2e", "scenario")],
                        help="further folders whose sources open views (the scenarios)")
    args = parser.parse_args(argv)
    known = module_files(args.ui_root)
    bad, seen = [], 0
    for path in sources([args.ui_root] + [s for s in args.sources if os.path.isdir(s)]):
        with open(path, encoding="utf-8") as fh:
            names, problems = references(path, fh.read())
        shown = os.path.relpath(path, repo)
        seen += len(names)
        for line, name in names:
            if name not in known:
                bad.append(f"{shown}:{line}: '{name}' names no QML file of the module")
        for line, problem in problems:
            bad.append(f"{shown}:{line}: {problem}")
    if seen == 0:
        bad.append("no view names found: the check reads nothing")
    for b in bad:
        print(b)
    print(f"view names: {seen} names over {len(known)} QML files, {len(bad)} wrong")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
