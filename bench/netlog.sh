#!/usr/bin/env bash
# The network log page under a stream of lines (see bench/lib/netlog_stream.py): the test build
# of the app on a virtual X display of its own (Xvfb, OpenGL by Mesa) with its network log page
# open, in one namespace; simulated peers announcing themselves every --every seconds, and a peer
# asking for the app's info every 1.25 s (2 s time-out), in another, joined by a veth pair. Over
# the window: the app's CPU, its memory every 10 s, the log lines that arrived and the peer's
# answers. --build DIR measures another build tree's test build (one from before a change).
# Usage: bench/netlog.sh [--seconds 120] [--warm-up 20] [--peers 20] [--every 1] [--build DIR]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

seconds=120
warm_up=20
peers=20
every=1
build=$BENCH_BUILD
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --warm-up) warm_up=$2; shift 2 ;;
        --peers) peers=$2; shift 2 ;;
        --every) every=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/netlog.sh --seconds $seconds --peers $peers --every $every"

why=$(bench_netns_unavailable)
app=$build/tests/e2e/bin/tavrimex
[ -n "$why" ] || [ -x "$app" ] || why="no test build of the app in $build/tests/e2e/bin"
[ -n "$why" ] || command -v Xvfb > /dev/null || why="no Xvfb"
py=python3
python3 -c 'import cryptography' 2> /dev/null || py=/usr/bin/python3
[ -n "$why" ] || "$py" -c 'import cryptography' 2> /dev/null || why="no python3-cryptography"
if [ -n "$why" ]; then
    echo "netlog: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT

ns_app=$(bench_netns_create)
ns_peers=$(bench_netns_create)
ip link add "tvxl$$" netns "$ns_app" type veth peer name "tvxm$$" netns "$ns_peers"
ip -n "$ns_app" addr add 10.216.0.1/16 dev "tvxl$$"
for i in $(seq 1 "$peers"); do
    echo "addr add 10.216.1.$i/16 dev tvxm$$"
done | ip -n "$ns_peers" -batch -
list=$(for i in $(seq 1 "$peers"); do printf '10.216.1.%d,' "$i"; done)
ip -n "$ns_peers" addr add 10.216.1.250/16 dev "tvxm$$"
for pair in "$ns_app tvxl$$" "$ns_peers tvxm$$"; do
    read -r ns dev <<< "$pair"
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
done

run() {
    timeout $((warm_up + seconds + 400)) "$py" "$BENCH_ROOT/bench/lib/netlog_stream.py" --exe "$app" \
        --ns-app "$ns_app" --ns-peers "$ns_peers" --addresses "$list" --every "$every" \
        --warm-up "$warm_up" --seconds "$seconds" --page "$1" || true
}
out=$(run open)
echo "netlog, page open: $out"
ref=$(run closed)
echo "netlog, page closed: $ref"
err=$([ -z "$out" ] || bench_field "$out" error)
if [ -z "$out" ] || [ -n "$err" ]; then
    bench_result "Network log page open under a stream of lines" "failed: $(echo "$err" | head -c 200)" "" "$cmd"
    exit 0
fi
probe() {
    python3 -c 'import json,sys; p=json.loads(sys.argv[1])["probe"]; print("%d of %d answered within 2 s (p50 %s ms, max %s ms)" % (p["answered"], p["attempted"], p["p50_ms"], p["max_ms"]))' "$1" 2> /dev/null || echo "-"
}
stopped=$(bench_field "$out" stopped)
bench_result "Network log page open, $(bench_field "$out" lines_per_s) lines/s arriving for $(bench_field "$out" window_s) s ($peers simulated peers announcing every $every s): app CPU" \
    "$(bench_field "$out" cpu_pct) % of one core ($(bench_field "$out" frames_per_s) frames/s)${stopped:+; stopped: $stopped}" \
    "goal: 10 %; the same stream with the page closed: $(bench_field "$ref" cpu_pct) % ($(bench_field "$ref" lines_per_s) lines/s)" "$cmd"
bench_result "The same: app memory (VmRSS every 10 s)" \
    "$(bench_field "$out" rss_growth_kib) KiB from the first to the last sample, spread $(bench_field "$out" rss_spread_kib) KiB" \
    "goal: flat within 5 MiB; page closed: $(bench_field "$ref" rss_growth_kib) KiB, spread $(bench_field "$ref" rss_spread_kib) KiB" "$cmd"
bench_result "The same: a peer's info requests" "$(probe "$out")" "goal: within the 2 s time-out; page closed: $(probe "$ref")" "$cmd"
