#!/usr/bin/env bash
# Discovery: time from B's start to A listing B, per path (mDNS, UDP multicast announcement, address
# scan), two real tavrimex processes (the test build, whose test control reports every change of the
# nearby list) in two namespaces joined by a veth pair, each with its own temp home, offscreen and
# the recording power backend; only the path under test switched on in both settings files. A is
# started first and left to settle; the clock runs from B's spawn to the line in which A's test
# control lists B's address. Median of --runs, each run with fresh homes.
# Usage: bench/discovery.sh [--runs N]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

runs=3
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/discovery.sh --runs $runs"

why=$(bench_netns_unavailable)
app=$(bench_e2e_app || true)
[ -n "$why" ] || [ -n "$app" ] || why="no test build of the app in $BENCH_BUILD/tests/e2e/bin"
if [ -n "$why" ]; then
    echo "discovery: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT
read -r ns_a ns_b < <(bench_netns_pair 10.213.251)

for path in mdns multicast scan; do
    out=$(timeout 300 python3 "$BENCH_ROOT/bench/lib/installations.py" discovery --exe "$app" \
        --ns-a "$ns_a" --ns-b "$ns_b" --ip-b 10.213.251.2 --path "$path" --runs "$runs" || true)
    echo "discovery via $path: $out"
    median=$(bench_field "$out" median_ms)
    if [ -n "$median" ]; then
        figure="$median ms (runs: $(bench_field "$out" runs_ms); B's own server up after $(bench_field "$out" b_server_started_ms) ms)"
    else
        figure="failed: $(bench_field "$out" error | head -c 200)"
    fi
    bench_result "Discovery via $path: B's start to A listing B, median of $runs" "$figure" "" "$cmd"
done
