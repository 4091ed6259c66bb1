#!/usr/bin/env bash
# Command: time from A sending lock to B's host call, two paired real tavrimex processes in two
# namespaces (veth pair), B on the recording power backend, which logs each host call.
# Usage: bench/command.sh [--runs N]
#
# NOT YET RUNNABLE: outgoing commands and a screenless way to pair and to send a command (the
# whole-installation suite's test control) are not on main yet. To complete: pair A and B through
# the test control, then per run note t0 when A logs the lock request going out, and t1 when B's
# recording backend logs the lock call; report t1 - t0 (both clocks are this machine's), median.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

echo "command: not yet runnable (no outgoing commands / screenless pairing on main)"
bench_result "Command lock: A sends to B's host call (ms)" "not yet runnable" "" "bench/command.sh"
