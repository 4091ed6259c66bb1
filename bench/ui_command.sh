#!/usr/bin/env bash
# Command from the screens: time from a click on the Lock tile of B's power sheet in A's window to
# B's host call, two paired real tavrimex processes (the test build, window offscreen) in two
# namespaces joined by a veth pair, B on the recording power backend. The click is the test
# control's "ui-click powerAction_lock" (a synthesized press and release on the tile); the clock
# runs from writing it to A's control to the arrival of B's "lock" line. In the same run, the
# command row's measurement ("power lock" through the test control, no screens) alternates with
# each click as the reference. Median of --runs, 1.1 s apart (B accepts one request a second).
# Usage: bench/ui_command.sh [--runs N]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

runs=5
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/ui_command.sh --runs $runs"

why=$(bench_netns_unavailable)
app=$(bench_e2e_app || true)
[ -n "$why" ] || [ -n "$app" ] || why="no test build of the app in $BENCH_BUILD/tests/e2e/bin"
if [ -n "$why" ]; then
    echo "ui-command: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT
read -r ns_a ns_b < <(bench_netns_pair 10.213.253)

out=$(timeout 300 python3 "$BENCH_ROOT/bench/lib/installations.py" ui-command --exe "$app" \
    --ns-a "$ns_a" --ns-b "$ns_b" --ip-b 10.213.253.2 --runs "$runs" || true)
echo "ui-command lock: $out"
median=$(bench_field "$out" median_ms)
if [ -n "$median" ]; then
    figure="$median ms (runs: $(bench_field "$out" runs_ms))"
    reference="test control's power lock $(bench_field "$out" command_median_ms) ms (runs: $(bench_field "$out" command_runs_ms))"
else
    figure="failed: $(bench_field "$out" error | head -c 200)"
    reference=""
fi
bench_result "Command lock from the screens: click on Lock in A's power sheet to B's host call, median of $runs" \
    "$figure" "$reference" "$cmd"
