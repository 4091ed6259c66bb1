#!/usr/bin/env python3
"""Runs qmllint over the screens' QML and fails on any warning that the accepted list does not
name.

The accepted list (app/ui/qmllint-accepted.txt) holds one entry a line,
`<file pattern> | <warning pattern> | <reason>`: the file relative to app/ui and the warning
written as `<qmllint's message> [<the source text it points at>]`, both patterns in which only
`*` (any text) and `?` (one character) are wildcards. An entry that no longer matches any
warning fails the check too, so the list only shrinks.

One warning pattern is a rule rather than text: `Unqualified access [<enclosing id>]` accepts
the use of an id only where the object with that id lies in a component that encloses the use
(the document itself, a delegate or an inline Component around it). QML resolves those at run
time; Qt 6.4's qmllint flags them because it has no `pragma ComponentBehavior: Bound`. An id
of a sibling component, which QML would not find, is still reported.

Run by ctest (test QmlLint), or by hand after a build:
  python3 scripts/check_qmllint.py --qmllint /usr/lib/qt6/bin/qmllint \
      --accepted app/ui/qmllint-accepted.txt --root app/ui --args-file <build>/app/ui/qmllint_args.txt
where the args file, written by CMake, holds qmllint's import paths and the module's files.
"""
import argparse
import json
import os
import re
import subprocess
import sys

from accepted_list import matches, read_accepted

ENCLOSING_ID = "Unqualified access [<enclosing id>]"
# Properties of type Component in the Qt Quick types the screens use; a file's own
# `property Component x` declarations are added per file.
COMPONENT_PROPERTIES = {"delegate", "header", "footer", "highlight", "sourceComponent"}
QMLLINT_TIMEOUT_S = 300


def tokens(text):
    """(kind, value, offset) for the QML/JS tokens that shape the object tree; strings,
    comments and regular expressions are skipped."""
    i, n = 0, len(text)
    last = None
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c in "\"'`":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            last = ("string", "", i)
        elif c == "/" and (last is None or last[0] == "punct" and last[1] not in ")]"):
            # A regular expression literal (after an operator, never after a value).
            j, in_class = i + 1, False
            while j < n and (text[j] != "/" or in_class):
                if text[j] == "\\":
                    j += 1
                elif text[j] == "[":
                    in_class = True
                elif text[j] == "]":
                    in_class = False
                j += 1
            i = j + 1
            last = ("string", "", i)
        elif c.isalpha() or c == "_" or c == "$":
            j = i
            while j < n and (text[j].isalnum() or text[j] in "_$"):
                j += 1
            last = ("ident", text[i:j], i)
            yield last
            i = j
        elif c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] == "."):
                j += 1
            last = ("number", text[i:j], i)
            i = j
        else:
            last = ("punct", c, i)
            yield last
            i += 1


class QmlObject:
    def __init__(self, parent, start, type_name, is_component):
        self.parent = parent
        self.start = start
        self.end = None
        self.ids = []
        self.type_name = type_name
        self.is_component = is_component

    def component(self):
        """The nearest object that starts a component: itself, an ancestor or the root."""
        node = self
        while node.parent is not None and not node.is_component:
            node = node.parent
        return node

    def id_component(self):
        """The component whose context holds this object's ids: a Component element's own id
        belongs to the component around it, not to the one it makes."""
        if self.type_name == "Component" and self.parent is not None:
            return self.parent.component()
        return self.component()


def object_tree(text):
    """Every QML object of the text with its range, its ids and whether it starts a
    component; JavaScript blocks and object literals are not objects."""
    component_properties = COMPONENT_PROPERTIES | set(
        re.findall(r"\bproperty\s+Component\s+(\w+)", text))
    toks = list(tokens(text))
    objects = []
    stack = []  # open braces: a QmlObject, or None for a JavaScript block
    for k, (kind, value, offset) in enumerate(toks):
        if value == "{" and kind == "punct":
            prev = toks[k - 1] if k > 0 else None
            is_object = (prev is not None and prev[0] == "ident" and prev[1][0].isupper()) or (
                k >= 3 and toks[k - 2][1] == "on" and toks[k - 3][0] == "ident")
            if not is_object:
                stack.append(None)
                continue
            # The type name may be qualified (QtQuick.Item); look before it for `name:` and
            # for `component Name:`.
            j = k - 1
            while j >= 2 and toks[j - 1][1] == "." and toks[j - 2][0] == "ident":
                j -= 2
            if k >= 3 and toks[k - 2][1] == "on":
                j = k - 3
            before = [t[1] for t in toks[max(0, j - 3):j]]
            assigned = before[-2] if len(before) >= 2 and before[-1] == ":" else None
            inline = len(before) >= 3 and before[-3] == "component" and before[-1] == ":"
            parent = next((o for o in reversed(stack) if o is not None), None)
            is_component = (prev[1] == "Component" or inline or assigned in component_properties
                            or parent is None)
            type_name = toks[k - 3][1] if prev[1][0].islower() else prev[1]
            node = QmlObject(parent, offset, type_name, is_component)
            objects.append(node)
            stack.append(node)
        elif value == "}" and kind == "punct" and stack:
            node = stack.pop()
            if node is not None:
                node.end = offset
        elif value == "id" and kind == "ident" and k + 2 < len(toks) and toks[k + 1][1] == ":":
            # Only an object's own attribute: `id:` inside a JavaScript object literal is a key.
            if stack and stack[-1] is not None and toks[k + 2][0] == "ident":
                stack[-1].ids.append(toks[k + 2][1])
    return objects


def innermost(objects, offset):
    inside = [o for o in objects if o.start <= offset and (o.end is None or offset <= o.end)]
    return max(inside, key=lambda o: o.start) if inside else None


def uses_enclosing_id(objects, name, offset):
    """Whether `name` at `offset` is the id of an object whose component encloses the use."""
    use = innermost(objects, offset)
    if use is None:
        return False
    enclosing = set()
    node = use.component()
    while node is not None:
        enclosing.add(id(node))
        node = node.parent.component() if node.parent is not None else None
    return any(name in o.ids and id(o.id_component()) in enclosing for o in objects)


def accepts(entry, file, warning, source_check):
    if not matches(entry["file"], file):
        return False
    if entry["warning"] == ENCLOSING_ID:
        return source_check()
    return matches(entry["warning"], warning)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qmllint", required=True)
    parser.add_argument("--accepted", required=True)
    parser.add_argument("--root", required=True, help="the folder the file patterns are under")
    parser.add_argument("--args-file", required=True,
                        help="qmllint's arguments, one a line; the QML files are those ending in .qml")
    args = parser.parse_args()

    with open(args.args_file, encoding="utf-8") as f:
        lint_args = [line.strip() for line in f if line.strip()]
    qml_files = [a for a in lint_args if a.endswith(".qml")]
    if not qml_files:
        sys.exit(f"{args.args_file}: no QML files to lint")
    try:
        run = subprocess.run([args.qmllint, "--json", "-"] + lint_args, capture_output=True,
                             text=True, timeout=QMLLINT_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        sys.exit(f"qmllint did not finish within {QMLLINT_TIMEOUT_S} s")
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError:
        sys.exit(f"qmllint gave no JSON report (exit code {run.returncode}):\n{run.stderr}")
    linted = {os.path.realpath(f["filename"]) for f in report["files"]}
    missing = [f for f in qml_files if os.path.realpath(f) not in linted]
    if missing:
        sys.exit("qmllint did not report on: " + ", ".join(missing))

    root = os.path.realpath(args.root)
    entries = read_accepted(args.accepted, "warning")
    new, accepted_count, total = [], 0, 0
    for file_report in report["files"]:
        path = os.path.realpath(file_report["filename"])
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
        objects = None
        for w in file_report["warnings"]:
            if w["type"] in ("info", "debug"):
                continue
            total += 1
            # From the line and column: qmllint counts UTF-16 units, which a character
            # beyond the BMP on an earlier line would shift.
            line, column = w.get("line", 0), w.get("column", 0)
            offset = (line_starts[line - 1] + column - 1 if 0 < line <= len(line_starts)
                      else w.get("charOffset", 0))
            source = text[offset:offset + w.get("length", 0)]
            warning = f"{w['message']} [{source}]"

            def source_check(source=source, offset=offset):
                nonlocal objects
                if w["message"] != "Unqualified access" or not re.fullmatch(r"\w+", source):
                    return False
                objects = objects if objects is not None else object_tree(text)
                return uses_enclosing_id(objects, source, offset)

            entry = next((e for e in entries if accepts(e, rel, warning, source_check)), None)
            if entry is not None:
                entry["used"] += 1
                accepted_count += 1
            else:
                new.append(f"{rel}:{w.get('line', 0)}:{w.get('column', 0)}: {warning}")

    for line in new:
        print(line)
    stale = [e for e in entries if not e["used"]]
    for e in stale:
        print(f"{e['where']}: the accepted entry `{e['file']} | {e['warning']}` matches no "
              "warning any more: delete it")
    print(f"qmllint: {len(qml_files)} files, {total} warnings, {accepted_count} accepted "
          f"({args.accepted}), {len(new)} not accepted")
    return 1 if new or stale else 0


if __name__ == "__main__":
    sys.exit(main())
