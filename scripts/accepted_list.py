"""The accepted lists of the QML checks: `file | what | reason` lines, with * and ? as wildcards."""

import re
import sys


def read_accepted(path, field):
    """Entries of the list at `path`; `field` names the middle column ("warning", "binding")."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|")]
            if len(parts) != 3 or not all(parts):
                sys.exit(f"{path}:{number}: expected `file | {field} | reason`")
            entries.append({"where": f"{path}:{number}", "file": parts[0], field: parts[1], "used": 0})
    return entries


def matches(pattern, text):
    regex = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern)
    return re.fullmatch(regex, text, re.S) is not None
