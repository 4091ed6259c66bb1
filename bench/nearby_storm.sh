#!/usr/bin/env bash
# The nearby list under an announcing storm (see bench/lib/nearby_storm.py): the test build of the
# app in one namespace; --peers simulated peers on as many addresses in another (one /16 over a
# veth pair), each announcing itself every --every seconds and answering the app's hello, and a
# peer asking for the app's info every 1.25 s (2 s time-out). Over --seconds: the size of the app's
# nearby list every 10 s and the peer's answer times before and during the storm.
# The kernel's neighbour table is shared by every namespace; its thresholds are raised for the
# run (the app's namespace meets every peer's address) and restored on exit.
# --build DIR measures another build tree's test build (one from before a change).
# Usage: bench/nearby_storm.sh [--peers 10000] [--every 10] [--seconds 120] [--build DIR]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

peers=10000
every=10
seconds=120
build=$BENCH_BUILD
while [ $# -gt 0 ]; do
    case $1 in
        --peers) peers=$2; shift 2 ;;
        --every) every=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/nearby_storm.sh --peers $peers --every $every --seconds $seconds"

why=$(bench_netns_unavailable)
app=$build/tests/e2e/bin/tavrimex
[ -n "$why" ] || [ -x "$app" ] || why="no test build of the app in $build/tests/e2e/bin"
py=python3
python3 -c 'import cryptography' 2> /dev/null || py=/usr/bin/python3
[ -n "$why" ] || "$py" -c 'import cryptography' 2> /dev/null || why="no python3-cryptography"
[ "$peers" -le 60000 ] || why="at most 60000 peers (10.218.1.0 to 10.218.240.255)"
if [ -n "$why" ]; then
    echo "nearby_storm: skipped ($why)"
    exit 0
fi

neigh_saved=()
restore_neigh() {
    local entry
    for entry in "${neigh_saved[@]}"; do
        sysctl -q -w "$entry" > /dev/null || true
    done
}
trap 'bench_cleanup; restore_neigh' EXIT
for key in gc_thresh1 gc_thresh2 gc_thresh3; do
    neigh_saved+=("net.ipv4.neigh.default.$key=$(sysctl -n net.ipv4.neigh.default.$key)")
done
sysctl -q -w net.ipv4.neigh.default.gc_thresh1=4096 net.ipv4.neigh.default.gc_thresh2=65536 \
    net.ipv4.neigh.default.gc_thresh3=131072 > /dev/null

ns_app=$(bench_netns_create)
ns_peers=$(bench_netns_create)
ip link add "tvxs$$" netns "$ns_app" type veth peer name "tvxt$$" netns "$ns_peers"
ip -n "$ns_app" addr add 10.218.0.1/16 dev "tvxs$$"
for i in $(seq 0 $((peers - 1))); do
    echo "addr add 10.218.$((1 + i / 250)).$((1 + i % 250))/16 dev tvxt$$"
done | ip -n "$ns_peers" -batch -
ip -n "$ns_peers" addr add 10.218.250.250/16 dev "tvxt$$"
for pair in "$ns_app tvxs$$" "$ns_peers tvxt$$"; do
    read -r ns dev <<< "$pair"
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
done

out=$(timeout $((seconds + 900)) "$py" "$BENCH_ROOT/bench/lib/nearby_storm.py" run --exe "$app" \
    --ns-app "$ns_app" --ns-peers "$ns_peers" --count "$peers" --every "$every" --seconds "$seconds" || true)
echo "nearby_storm: $out"
err=$([ -z "$out" ] || bench_field "$out" error)
if [ -z "$out" ] || [ -n "$err" ]; then
    bench_result "Nearby list under an announcing storm of $peers peers" "failed: $(echo "$err" | head -c 200)" "" "$cmd"
    exit 0
fi
figures=$(python3 -c '
import json, sys
r = json.loads(sys.argv[1])
b, d = r["probe_before"], r["probe_during"]
print("%d listed at most (%d at the end); the server answered a peer %d of %d within 2 s, p50 %s ms, p99 %s ms (before the storm: p50 %s ms)" % (
    r["listed_max"], r["listed_end"], d["answered"], d["attempted"], d["p50_ms"], d["p99_ms"], b["p50_ms"]))' "$out")
bench_result "Nearby list under an announcing storm: $peers peers answering hello, each announcing every $every s, for $seconds s" \
    "$figures" "bound: 256 unpaired beside the paired" "$cmd"
