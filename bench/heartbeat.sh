#!/usr/bin/env bash
# Heartbeat soak (see bench/lib/heartbeat_soak.py): one real installation and N simulated peers
# that announce themselves once and then only answer probes, in two namespaces joined by a veth
# pair on one /16; once all N are listed, the listing is watched for --seconds (the real timers:
# 30 s heartbeats for peers not sighted in 300 s, pruning after 600 s). For each N: how many are
# still listed at the end and at the worst moment, and the observer's CPU over the watch.
# The runs for the N given take --seconds each, one after the other; run it in the background
# (nohup) for the 30-minute form. --build DIR measures another build tree's test build.
# Usage: bench/heartbeat.sh [--peers "50 200"] [--seconds 1800] [--build DIR]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

peer_counts="50 200"
seconds=1800
build=$BENCH_BUILD
while [ $# -gt 0 ]; do
    case $1 in
        --peers) peer_counts=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/heartbeat.sh --peers \"$peer_counts\" --seconds $seconds"

why=$(bench_netns_unavailable)
app=$build/tests/e2e/bin/tavrimex
[ -n "$why" ] || [ -x "$app" ] || why="no test build of the app in $build/tests/e2e/bin"
py=python3
python3 -c 'import cryptography' 2> /dev/null || py=/usr/bin/python3
[ -n "$why" ] || "$py" -c 'import cryptography' 2> /dev/null || why="no python3-cryptography"
if [ -n "$why" ]; then
    echo "heartbeat: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT

for n in $peer_counts; do
    observer=$(bench_netns_create)
    peers=$(bench_netns_create)
    ip link add "tvxo$$" netns "$observer" type veth peer name "tvxp$$" netns "$peers"
    ip -n "$observer" addr add 10.217.0.1/16 dev "tvxo$$"
    for i in $(seq 0 $((n - 1))); do
        echo "addr add 10.217.$((1 + i / 250)).$((1 + i % 250))/16 dev tvxp$$"
    done | ip -n "$peers" -batch -
    for pair in "$observer tvxo$$" "$peers tvxp$$"; do
        read -r ns dev <<< "$pair"
        ip -n "$ns" link set "$dev" up
        ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
    done
    list=$(for i in $(seq 0 $((n - 1))); do printf '10.217.%d.%d,' $((1 + i / 250)) $((1 + i % 250)); done)
    out=$(timeout $((seconds + 600)) "$py" "$BENCH_ROOT/bench/lib/heartbeat_soak.py" --exe "$app" \
        --ns-observer "$observer" --ns-peers "$peers" --addresses "$list" --seconds "$seconds" || true)
    echo "heartbeat N=$n: $out"
    ip netns delete "$observer" 2> /dev/null || true
    ip netns delete "$peers" 2> /dev/null || true
    err=$([ -z "$out" ] || bench_field "$out" error)
    if [ -z "$out" ] || [ -n "$err" ]; then
        bench_result "Heartbeat soak, $n simulated peers" "failed: $(echo "$err" | head -c 200)" "" "$cmd"
        continue
    fi
    bench_result "Heartbeat soak, $n simulated online peers silent after their start: still listed after $(bench_field "$out" watch_s) s" \
        "$(bench_field "$out" listed_at_end) of $n (fewest at any moment $(bench_field "$out" fewest_listed)); observer CPU $(bench_field "$out" cpu_pct) % of one core, $(bench_field "$out" probes_per_peer_per_min) probes per peer per minute, $(bench_field "$out" cpu_ms_per_probe) ms CPU per probe" \
        "goal: all $n" "$cmd"
done
