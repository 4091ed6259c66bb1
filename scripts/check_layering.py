#!/usr/bin/env python3
"""Fails when an include of the app runs against its one-way module rules.

Modules are the folders under app/ (and the parts of app/network/). Each may include only
itself and the modules listed for it below; anything else, a cycle among them included, is
reported with the file and line. Run by ctest, or by hand: python3 scripts/check_layering.py
"""
import os
import re
import sys

NETWORK_PARTS = {
    "network/protocol": [],
    "network/http": [],
    "network/discovery": [],
    "network/power": [],
    "network/server": ["network/http", "network/power", "network/protocol"],
    "network/client": ["network/protocol", "network/server"],
    "network/mdns": ["network/discovery"],
    "network/presence": ["network/discovery", "network/mdns"],
    "network/commands": ["network/client", "network/power", "network/protocol", "network/server"],
    "network/services": ["network/*"],
}
BASE = {
    "i18n": [],
    "core": ["i18n"],
    "platform": ["core", "i18n"],
    "ui": ["core", "i18n", "platform", "network/*"],
    "shell": ["core", "i18n", "platform", "network/*", "ui"],
    "app": ["*"],  # app_main.cpp: the composition root
}
ALLOWED = dict(BASE)
for part, deps in NETWORK_PARTS.items():
    ALLOWED[part] = ["core", "i18n", "platform"] + deps

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of(path):
    """The module of a path relative to app/ ("network/server/x.h" -> "network/server")."""
    parts = path.split("/")
    if len(parts) == 1:
        return "app"
    if parts[0] == "network":
        return "network/" + parts[1] if len(parts) > 2 else "network"
    if parts[0] == "ui" and len(parts) > 2:
        return "ui"
    return parts[0]


def allowed(src, dst):
    if src == dst:
        return True
    for rule in ALLOWED.get(src, []):
        if rule == "*" or rule == dst or (rule.endswith("/*") and dst.startswith(rule[:-1])):
            return True
    return False


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app")
    root = os.path.normpath(root)
    known = set()
    for d, _, files in os.walk(root):
        for f in files:
            known.add(os.path.relpath(os.path.join(d, f), root))
    bad = []
    for rel in sorted(known):
        if not rel.endswith((".h", ".cpp")):
            continue
        src = module_of(rel)
        if src not in ALLOWED:
            bad.append(f"app/{rel}: module '{src}' has no rules in scripts/check_layering.py")
            continue
        with open(os.path.join(root, rel), encoding="utf-8") as fh:
            for n, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m or m.group(1) not in known:
                    continue  # generated, engine or system headers
                dst = module_of(m.group(1))
                if not allowed(src, dst):
                    bad.append(f"app/{rel}:{n}: {src} may not include {m.group(1)} ({dst})")
    for b in bad:
        print(b)
    print(f"layering: {len(known)} files, {len(bad)} forbidden includes")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
