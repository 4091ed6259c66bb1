#!/usr/bin/env python3
"""Checks that code which must not compile does not, for the reason it should.

A source file names its cases in lines of the form
    // expect-error NAME: TEXT
and guards each case's code with `#if defined(COMPILE_CASE_NAME)`. The file is compiled once as
it stands, which must succeed (so a failure below is the case's own, not a broken set-up), and
once per case with -DCOMPILE_CASE_NAME, which must fail with TEXT among the compiler's messages.
The compiler's command line is the file's own from compile_commands.json (its target gives the
include paths and flags), run with -fsyntax-only: nothing is written, and no build tool runs, so
this may run beside a build.

Run by ctest, or by hand:
    python3 scripts/check_compile_errors.py build/default/compile_commands.json FILE
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

CASE = re.compile(r"^\s*//\s*expect-error\s+(\w+):\s*(.+?)\s*$")
# Dropped from the recorded command: output, dependency files and the compiler launcher.
DROPPED_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROPPED = {"-MD", "-MMD", "-c"}


def compile_command(database, source):
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    wanted = os.path.realpath(source)
    for entry in entries:
        path = os.path.join(entry["directory"], entry["file"])
        if os.path.realpath(path) != wanted:
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if os.path.basename(words[0]) == "ccache":
            words = words[1:]
        kept = []
        skip = False
        for word in words:
            if skip:
                skip = False
            elif word in DROPPED_WITH_VALUE:
                skip = True
            elif word not in DROPPED:
                kept.append(word)
        return entry["directory"], kept + ["-fsyntax-only"]
    sys.exit(f"{source} is in no target of {database}: is its check target configured?")


def cases(source):
    found = []
    with open(source, encoding="utf-8") as f:
        for line in f:
            match = CASE.match(line)
            if match:
                found.append((match.group(1), match.group(2)))
    return found


def run(directory, command):
    # Plain ASCII quotes in the messages, whatever the caller's locale.
    env = dict(os.environ, LC_ALL="C")
    done = subprocess.run(command, cwd=directory, env=env, capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    database, source = sys.argv[1], sys.argv[2]
    directory, command = compile_command(database, source)
    table = cases(source)
    if not table:
        sys.exit(f"{source} names no case (// expect-error NAME: TEXT)")
    runs = [("as it stands", None, command)]
    runs += [(name, text, command + [f"-DCOMPILE_CASE_{name}"]) for name, text in table]
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda r: run(directory, r[2]), runs))
    for (name, text, _), (code, output) in zip(runs, results):
        if text is None:
            ok = code == 0
            verdict = "compiles" if ok else "does not compile"
        else:
            ok = code != 0 and text in output
            verdict = ("fails with: " + text) if ok else (
                "compiles" if code == 0 else "fails, but not with: " + text)
        print(f"{'PASS' if ok else 'FAIL'} {name}: {verdict}")
        if not ok:
            failures += 1
            print(output)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
