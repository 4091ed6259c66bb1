#!/usr/bin/env python3
"""Fails when an include of the app runs against its one-way module rules.

Modules are the folders under app/ (and the parts of app/network/ and app/ui/), and the
screens' scenarios of the test build in tests/e2e/scenario/: its runner ("scenario") and each
area's `<area>_scenarios.cpp` ("scenario/<area>"). Each may include only itself and the
modules listed for it below; anything else, a cycle among them included, is reported with the
file and line. An include by a bare name ("x.h") is followed too: to the including file's own
folder, else to the one file of that name under app/ (the QML module puts every screen area's
folder on its include path, so a bare name could reach into another area). Run by ctest, or
by hand: python3 scripts/check_layering.py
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
# The screens: one folder per area. An area uses the shared folder, the theme and icon rules,
# the window ports and the layers below, never another area. The scenario runner (test build
# only) names every area's scenarios and uses no area; each area's scenarios implement its
# interface over their own area.
def read_ui_areas():
    """The screen areas of app/ui/ui_areas.txt."""
    listed = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "ui", "ui_areas.txt")
    with open(listed, encoding="utf-8") as fh:
        return [line.strip() for line in fh if line.strip() and not line.lstrip().startswith("#")]


UI_AREAS = read_ui_areas()
BELOW_UI = ["core", "i18n", "platform", "network/*"]
UI_PARTS = {
    "ui/color": [],
    "ui/icons": [],
    "ui": ["core"],  # the window, screen and tray ports on Qt; system brightness
    "ui/shared": BELOW_UI + ["ui", "ui/color", "ui/icons"],
    "scenario": BELOW_UI + ["ui", "ui/shared", "ui/color"],
}
for area in UI_AREAS:
    UI_PARTS["ui/" + area] = BELOW_UI + ["ui", "ui/shared", "ui/color", "ui/icons"]
    UI_PARTS["scenario/" + area] = BELOW_UI + ["ui", "ui/shared", "ui/color", "ui/icons", "ui/" + area,
                                               "scenario"]
BASE = {
    "i18n": [],
    "core": ["i18n"],
    "platform": ["core", "i18n"],
    "runtime": ["core", "i18n", "platform"],
    "app": ["*"],  # app_main.cpp: the composition root
}
ALLOWED = dict(BASE)
for part, deps in NETWORK_PARTS.items():
    ALLOWED[part] = ["core", "i18n", "platform"] + deps
ALLOWED.update(UI_PARTS)

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


# Where the scenarios live, relative to app/.
SCENARIO_DIR = "../tests/e2e/scenario"


def module_of(path):
    """The module of a path relative to app/ ("network/server/x.h" -> "network/server",
    "../tests/e2e/scenario/power_scenarios.cpp" -> "scenario/power")."""
    if path.startswith(SCENARIO_DIR + "/"):
        name = path[len(SCENARIO_DIR) + 1:]
        return "scenario/" + name[:-len("_scenarios.cpp")] if name.endswith("_scenarios.cpp") else "scenario"
    parts = path.split("/")
    if len(parts) == 1:
        return "app"
    if parts[0] in ("network", "ui"):
        return parts[0] + "/" + parts[1] if len(parts) > 2 else parts[0]
    return parts[0]


def allowed(src, dst):
    if src == dst:
        return True
    for rule in ALLOWED.get(src, []):
        if rule == "*" or rule == dst or (rule.endswith("/*") and dst.startswith(rule[:-1])):
            return True
    return False


def resolve(rel, name, known, by_name):
    """The file (relative to app/) an include names; None for generated or outside headers."""
    if name in known:
        return name
    if "/" in name:
        return None
    beside = os.path.join(os.path.dirname(rel), name)
    if beside in known:
        return beside
    found = by_name.get(name, [])
    return found[0] if len(found) == 1 else None


def shown(rel):
    """The path as the report shows it, from the top of the tree."""
    return os.path.normpath(os.path.join("app", rel))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app")
    root = os.path.normpath(root)
    known = set()
    by_name = {}
    for d, _, files in os.walk(root):
        for f in files:
            rel = os.path.relpath(os.path.join(d, f), root)
            known.add(rel)
            by_name.setdefault(f, []).append(rel)
    scenario_root = os.path.normpath(os.path.join(root, SCENARIO_DIR))
    for f in os.listdir(scenario_root):
        known.add(SCENARIO_DIR + "/" + f)
    bad = []
    for rel in sorted(known):
        if not rel.endswith((".h", ".cpp")):
            continue
        src = module_of(rel)
        if src not in ALLOWED:
            bad.append(f"{shown(rel)}: module '{src}' has no rules in scripts/check_layering.py")
            continue
        with open(os.path.join(root, rel), encoding="utf-8") as fh:
            for n, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(rel, m.group(1), known, by_name)
                if target is None:
                    continue  # generated, engine or system headers
                dst = module_of(target)
                if not allowed(src, dst):
                    bad.append(f"{shown(rel)}:{n}: {src} may not include {m.group(1)} ({dst})")
    for b in bad:
        print(b)
    print(f"layering: {len(known)} files, {len(bad)} forbidden includes")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
