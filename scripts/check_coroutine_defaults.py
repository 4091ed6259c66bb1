#!/usr/bin/env python3
"""Fails when a function returning QCoro::Task gives a parameter of an owning type a default.

GCC 12 (the compiler of the Linux builds) destroys an aggregate temporary of a co_await
expression twice when the awaiting coroutine is suspended and resumed: a defaulted argument
such as `WakeOnLanOptions options = {}` is such a temporary whenever the call is awaited, and
its second destruction releases what it owns once too often (every wake dropped one reference
of the shared port list, whose data was freed at last and written into at exit). It does not
matter whether the awaited function is itself a coroutine or returns the task of one. A
parameter whose type owns nothing (bool, an integer, a duration, an enumerator, an optional
of those) is harmless and allowed; anything else gets a shorter overload that builds the
value itself:
    QCoro::Task<R> send(QStringList macs, WakeOnLanOptions options);
    QCoro::Task<R> send(QStringList macs);   // calls send(macs, WakeOnLanOptions{})
Scans the C++ sources of the tree; reports each parameter with its file and line. Run by
ctest, or by hand: python3 scripts/check_coroutine_defaults.py [root]
"""
import os
import re
import sys

FOLDERS = ["app", "engine", "host", "tests", "bench"]
TASK = re.compile(r"\bQCoro::Task\s*<")

SCALAR = (r"bool|char|short|int|long|long long|unsigned|unsigned int|unsigned long|double|float"
          r"|q(u)?int(8|16|32|64)|qsizetype|qreal|std::u?int(8|16|32|64)_t|std::size_t|size_t"
          r"|std::chrono::\w+")
SCALAR_TYPE = re.compile(r"(const\s+)?(%s)" % SCALAR)
OPTIONAL_SCALAR = re.compile(r"(const\s+)?std::optional<\s*(%s)\s*>" % SCALAR)
POINTER = re.compile(r".*\*\s*(const)?")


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
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def closing(text, start, opening, closing_char):
    # Index just past the bracket that closes the one at `start`.
    depth = 0
    for j in range(start, len(text)):
        if text[j] == opening:
            depth += 1
        elif text[j] == closing_char:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def split_top_level(params):
    parts, depth, current = [], 0, ""
    for ch in params:
        if ch in "(<{[":
            depth += 1
        elif ch in ")>}]":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return parts


def default_of(parameter):
    # (type, default) of a parameter with a default value, else None. Skips ==, <=, >=, !=.
    depth = 0
    for k, ch in enumerate(parameter):
        if ch in "(<{[":
            depth += 1
        elif ch in ")>}]":
            depth -= 1
        elif ch == "=" and depth == 0 and parameter[k + 1:k + 2] != "=" and parameter[k - 1:k] not in "<>!=":
            declarator = " ".join(parameter[:k].split())
            match = re.fullmatch(r"(.*?[\w>&*\s])\s*\w+", declarator)
            if not match:
                return None
            return match.group(1).strip(), " ".join(parameter[k + 1:].split())
    return None


def owns_nothing(typ, default):
    if SCALAR_TYPE.fullmatch(typ) or OPTIONAL_SCALAR.fullmatch(typ) or POINTER.fullmatch(typ):
        return True
    # An enumeration given one of its enumerators.
    bare = re.sub(r"^const\s+", "", typ)
    return re.fullmatch(r"[A-Z]\w*(::[A-Z]\w*)*", bare) is not None and re.fullmatch(
        re.escape(bare) + r"::\w+", default) is not None


def findings(root):
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip_comments_and_strings(f.read())
                for match in TASK.finditer(text):
                    after_type = closing(text, match.end() - 1, "<", ">")
                    name_match = re.match(r"\s*([\w:~]+)\s*\(", text[after_type:])
                    if not name_match or name_match.group(1) == "operator":
                        continue
                    open_paren = after_type + name_match.end() - 1
                    params = text[open_paren + 1:closing(text, open_paren, "(", ")") - 1]
                    for parameter in split_top_level(params):
                        found = default_of(parameter)
                        if found and not owns_nothing(*found):
                            line = text.count("\n", 0, match.start()) + 1
                            yield os.path.relpath(path, root), line, name_match.group(1), found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = list(findings(os.path.abspath(root)))
    for path, line, function, (typ, default) in found:
        print(f"{path}:{line}: {function} defaults its {typ} parameter to {default}: "
              "give it an overload without that parameter instead")
    print(f"coroutine defaults: {len(found)} found")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
