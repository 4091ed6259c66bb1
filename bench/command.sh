#!/usr/bin/env bash
# Command: time from A sending lock to B's host call, two paired real tavrimex processes (the test
# build: its test control pairs them and sends the command) in two namespaces joined by a veth pair,
# B on the recording power backend, which writes each host call into B's output. The clock runs from
# writing "power lock" to A's control to the arrival of B's "lock" line (both stamped by the same
# driver on this machine's monotonic clock). Median of --runs after one pairing, 1.1 s apart
# (B accepts one power request per paired device per second).
# Usage: bench/command.sh [--runs N]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

runs=5
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/command.sh --runs $runs"

why=$(bench_netns_unavailable)
app=$(bench_e2e_app || true)
[ -n "$why" ] || [ -n "$app" ] || why="no test build of the app in $BENCH_BUILD/tests/e2e/bin"
if [ -n "$why" ]; then
    echo "command: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT
read -r ns_a ns_b < <(bench_netns_pair 10.213.252)

out=$(timeout 300 python3 "$BENCH_ROOT/bench/lib/installations.py" command --exe "$app" \
    --ns-a "$ns_a" --ns-b "$ns_b" --ip-b 10.213.252.2 --runs "$runs" || true)
echo "command lock: $out"
median=$(bench_field "$out" median_ms)
if [ -n "$median" ]; then
    figure="$median ms (runs: $(bench_field "$out" runs_ms))"
else
    figure="failed: $(bench_field "$out" error | head -c 200)"
fi
bench_result "Command lock: A sending to B's host call, median of $runs" "$figure" "" "$cmd"
