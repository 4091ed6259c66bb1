#!/usr/bin/env python3
"""Fails when a coroutine awaits inside the condition of an if, switch or while statement.

GCC 12 (the compiler of the Linux builds) builds such a statement wrongly when no variable is
declared in the scope around it: the awaited task's caller is resumed through a handle read from
the wrong place in the coroutine frame, and jumps into garbage once the task suspended (the
repeat of a keep-awake stop from the history crashed the app that way, in optimised builds as
in sanitized ones). The await goes into a variable of its own first:
    const bool sent = co_await send();
    if (!sent) { ... }
Scans the C++ sources of the tree; reports each statement with its file and line. Run by
ctest, or by hand: python3 scripts/check_co_await_conditions.py [root]
"""
import os
import re
import sys

FOLDERS = ["app", "engine", "host", "tests", "bench"]
STATEMENT = re.compile(r"\b(if|switch|while)\s*(constexpr\s*)?\(")


def strip_comments_and_strings(text):
    # Keeps line breaks, so positions still give line numbers.
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def condition_at(text, open_paren):
    depth = 0
    for j in range(open_paren, len(text)):
        if text[j] == "(":
            depth += 1
        elif text[j] == ")":
            depth -= 1
            if depth == 0:
                return text[open_paren + 1:j]
    return text[open_paren + 1:]


def findings(root):
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip_comments_and_strings(f.read())
                for match in STATEMENT.finditer(text):
                    if re.search(r"\bco_await\b", condition_at(text, match.end() - 1)):
                        line = text.count("\n", 0, match.start()) + 1
                        yield os.path.relpath(path, root), line, match.group(1)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = list(findings(os.path.abspath(root)))
    for path, line, keyword in found:
        print(f"{path}:{line}: co_await in the condition of {keyword}: await into a variable first")
    print(f"co_await conditions: {len(found)} found")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
