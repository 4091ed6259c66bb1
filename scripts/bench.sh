#!/usr/bin/env bash
# Builds the `bench` preset and runs every benchmark; prints each figure with its reference and
# writes the table to build/bench/results.md. `--short` is the bounded form that CI runs.
# Usage: scripts/bench.sh [--short]
set -euo pipefail
cd "$(dirname "$0")/.."

short=0
[ "${1:-}" = "--short" ] && short=1

# BENCH_BUILD names an existing build tree configured with -DTAVRIMEX_BENCH=ON (CI reuses its
# default build that way); without it the bench preset is configured and built here.
if [ -n "${BENCH_BUILD:-}" ]; then
    build_dir=$BENCH_BUILD
    cmake --build "$build_dir"
else
    build_dir=build/bench
    cmake --preset bench > /dev/null
    cmake --build --preset bench
fi
build_dir=$(cd "$build_dir" && pwd)
export BENCH_BUILD=$build_dir

if [ $short -eq 1 ]; then
    micro_time=0.05 tls_seconds=3 startup_runs=1 settle=3 idle_window=10 attack_seconds=3
    attack_addresses="64" session_handshakes=300
    scale_peers="25" scale_window=15 screens=(--short)
else
    micro_time=0.5 tls_seconds=15 startup_runs=3 settle=5 idle_window=60 attack_seconds=10
    attack_addresses="8 16 32 64 128" session_handshakes=3000
    scale_peers="25 50 100 200" scale_window=60 screens=()
fi

log=$(mktemp /tmp/tvxbench-run.XXXXXX)
trap 'rm -f "$log"' EXIT
step() {
    echo "== $*"
    # Each step is bounded on its own; a failed step is reported and the others still run.
    timeout 600 "$@" 2>&1 | tee -a "$log" || echo "RESULT|$1 failed (exit ${PIPESTATUS[0]})|n/a||$*" | tee -a "$log"
}

echo "== hot paths (Google Benchmark, min time ${micro_time} s each)"
"$build_dir"/bench/tavrimex_micro_bench --benchmark_min_time="$micro_time" \
    --benchmark_format=console --benchmark_out="$build_dir"/micro.json --benchmark_out_format=json
step bench/tls_accept.sh --seconds "$tls_seconds" --concurrency 4
# One connection at a time: the handshake latency a single peer sees (full form only).
[ $short -eq 1 ] || step bench/tls_accept.sh --seconds "$tls_seconds" --concurrency 1
[ $short -eq 1 ] || step bench/tls_accept.sh --seconds "$tls_seconds" --concurrency 16
# A peer's share of answered requests while one address, then many, attack the server.
step bench/availability.sh --seconds "$attack_seconds" --addresses "$attack_addresses"
# A peer still answered while 30 peers describe themselves with megabyte aliases (full form only).
[ $short -eq 1 ] || step bench/alias_storm.sh
# What TLS 1.2 handshakes with large client chains leave in the server's memory.
step bench/tls_sessions.sh --handshakes "$session_handshakes"
# Store writes while anyone floods the power route with requests it refuses.
step bench/refusal_flood.sh --seconds "$attack_seconds"
# Store writes when many paired peers report changed records at once.
if [ $short -eq 1 ]; then step bench/favorite_burst.sh --short; else step bench/favorite_burst.sh; fi
step bench/app_startup.sh --runs "$startup_runs" --settle "$settle"
step bench/app_idle.sh --window "$idle_window" --settle "$settle"
step bench/sweep.sh
step bench/discovery.sh
step bench/command.sh
step bench/ui_command.sh
# The screens at 200 paired devices and 1,000 history entries beside bare Qt Quick windows.
step bench/screens.sh "${screens[@]}"
# Many simulated peers on one link around one real installation.
step bench/scale.sh --peers "$scale_peers" --window "$scale_window"
# The network log page open under a stream of lines, and the nearby list under an announcing
# storm of 10,000 peers (full form only; the 30-minute heartbeat soak, bench/heartbeat.sh, is
# run by hand).
[ $short -eq 1 ] || step bench/netlog.sh
[ $short -eq 1 ] || step bench/nearby_storm.sh

{
    echo "| Benchmark | Tavrimex | Reference | Command |"
    echo "|---|---|---|---|"
    grep '^RESULT|' "$log" | while IFS='|' read -r _ name figure reference command; do
        echo "| $name | $figure | ${reference:--} | \`$command\` |"
    done
} > "$build_dir"/results.md
echo "== results (also in $build_dir/results.md; micro figures in $build_dir/micro.json)"
cat "$build_dir"/results.md
