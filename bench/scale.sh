#!/usr/bin/env bash
# Many peers on one link: one real installation (the observer: the test build with its test
# control, multicast discovery on, mDNS and the address scan off) in one namespace, and N
# simulated peers served by one light process (bench/lib/sim_peers.py: each peer its own address,
# certificate, TLS server answering info and hello, and start-up announcements) in another,
# joined by a veth pair on one /16. For each N: the time from the peers' announcements to the
# observer listing all of them, then the observer's CPU, wake-ups and memory over a steady window
# and the heartbeat traffic per peer. The observer is what is measured, not the machine.
# The kernel's neighbour table is shared by every namespace; its thresholds are raised for the
# run (a mesh of N hosts needs about N² entries) and restored on exit.
# With --real "20 50 100": N real installations instead, each in its own namespace on one bridge,
# the observer started last; the time to list every other, the median peer's CPU and the
# observer's memory (the whole mesh runs on this machine, so it measures the machine too).
# --quiet S waits S seconds between the listing and the window (peers last seen more than 300 s
# ago are probed every 30 s instead of every 180 s: --quiet 300 measures that steady state).
# With --real, a passive counter (lib/mdns_watch.py, in the bridge's namespace, it never sends)
# counts the mDNS traffic on the link; --profile K records the CPU of K peers with perf over the
# window; --modes "multicast mdns" picks the runs (multicast only, mDNS and multicast).
# --heaptrack DIR attaches heaptrack to the simulated peers' observer before they start and
# prints what it still holds --quiet seconds after listing them (the observer-last runs are left out).
# Usage: bench/scale.sh [--peers "25 50 100 200"] [--real "20 50 100"] [--window 60] [--limit 30]
#                       [--quiet 5] [--profile 0] [--modes "multicast mdns"]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

peer_counts="25 50 100 200"
real_counts=""
window=60
limit=30
quiet=5
profile=0
mdns_modes="multicast mdns"
perf_data=""
observer_log=""
heaptrack_dir=""
while [ $# -gt 0 ]; do
    case $1 in
        --peers) peer_counts=$2; shift 2 ;;
        --real) real_counts=$2; shift 2 ;;
        --window) window=$2; shift 2 ;;
        --limit) limit=$2; shift 2 ;;
        --quiet) quiet=$2; shift 2 ;;
        --profile) profile=$2; shift 2 ;;
        --modes) mdns_modes=$2; shift 2 ;;
        --perf-data) perf_data=$2; shift 2 ;;
        --observer-log) observer_log=$2; shift 2 ;;
        --heaptrack) heaptrack_dir=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/scale.sh --peers \"$peer_counts\" --window $window --quiet $quiet"

why=$(bench_netns_unavailable)
app=$(bench_e2e_app || true)
[ -n "$why" ] || [ -n "$app" ] || why="no test build of the app in $BENCH_BUILD/tests/e2e/bin"
# The simulated peers make their certificates with python3-cryptography (Debian's python3 has it
# when another python3 comes first on the PATH without it).
py=python3
python3 -c 'import cryptography' 2> /dev/null || py=/usr/bin/python3
[ -n "$why" ] || "$py" -c 'import cryptography' 2> /dev/null || why="no python3-cryptography"
if [ -n "$why" ]; then
    echo "scale: skipped ($why)"
    exit 0
fi

if [ "$profile" -gt 0 ] && ! command -v perf > /dev/null; then
    echo "scale: no perf, the profile is left out"
    profile=0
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

for n in $peer_counts; do
    observer=$(bench_netns_create)
    peers=$(bench_netns_create)
    ip link add "tvxo$$" netns "$observer" type veth peer name "tvxp$$" netns "$peers"
    ip -n "$observer" addr add 10.214.0.1/16 dev "tvxo$$"
    for i in $(seq 0 $((n - 1))); do
        echo "addr add 10.214.$((1 + i / 250)).$((1 + i % 250))/16 dev tvxp$$"
    done | ip -n "$peers" -batch -
    for ns in "$observer" "$peers"; do
        dev=$([ "$ns" = "$observer" ] && echo "tvxo$$" || echo "tvxp$$")
        ip -n "$ns" link set "$dev" up
        ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
    done
    list=$(for i in $(seq 0 $((n - 1))); do printf '10.214.%d.%d,' $((1 + i / 250)) $((1 + i % 250)); done)
    out=$(timeout $((limit + window + quiet + 300)) "$py" "$BENCH_ROOT/bench/lib/scale.py" --exe "$app" \
        --ns-observer "$observer" --ns-peers "$peers" --addresses "$list" --limit "$limit" \
        --window "$window" --quiet "$quiet" ${heaptrack_dir:+--heaptrack "$heaptrack_dir/$n"} || true)
    echo "scale N=$n: $out"
    if [ -n "$heaptrack_dir" ]; then
        ip netns delete "$observer" 2> /dev/null || true
        ip netns delete "$peers" 2> /dev/null || true
        continue
    fi
    # The observer started last: every peer answers its announcement with a hello, all at once
    # and never again (as before the spread), or spread over 500 ms with one retry 3 s after a
    # failure, as installations now do.
    for answer in "0 -1" "500 3000"; do
        read -r spread retry <<< "$answer"
        last=$(timeout $((limit + 300)) "$py" "$BENCH_ROOT/bench/lib/scale.py" --observer-last --exe "$app" \
            --ns-observer "$observer" --ns-peers "$peers" --addresses "$list" --limit "$limit" \
            --answer-spread "$spread" --retry "$retry" || true)
        echo "scale N=$n observer last, spread $spread ms, retry $retry ms: $last"
        listed=$(bench_field "$last" listed_s)
        if [ -n "$listed" ]; then
            listed="$listed s from its spawn ($(bench_field "$last" listed_after_server_s) s after its server started)"
        else
            listed="never (at most $(bench_field "$last" listed_max) of $n within $limit s) $(bench_field "$last" error | head -c 100)"
        fi
        bench_result "Scale, $n simulated peers, observer started last, hellos spread over $spread ms, retry ${retry/#-1/none}: all listed after" \
            "$listed; hellos: $(python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get("hellos"))' "$last" 2> /dev/null)" \
            "" "$cmd"
    done
    ip netns delete "$observer" 2> /dev/null || true
    ip netns delete "$peers" 2> /dev/null || true
    err=$(bench_field "$out" error)
    if [ -n "$err" ] || [ -z "$out" ]; then
        bench_result "Scale, $n simulated peers" "failed: $(echo "$err" | head -c 200)" "" "$cmd"
        continue
    fi
    listed=$(bench_field "$out" listed_s)
    [ -n "$listed" ] || listed="never (at most $(bench_field "$out" listed_max) of $n within $limit s)"
    if [ "${listed#never}" = "$listed" ]; then listed="$listed s"; fi
    traffic=$(python3 -c 'import json,sys; t=json.loads(sys.argv[1])["traffic_per_peer_per_min"]; print("%s TLS connections (one full handshake each), %s requests, %s bytes of HTTP" % (t["handshakes"], t["requests"], t["bytes"]))' "$out")
    bench_result "Scale, $n simulated peers: all listed after" "$listed" "goal at 200: 5 s" "$cmd"
    bench_result "Scale, $n simulated peers: observer steady CPU over $(bench_field "$out" window_s) s" \
        "$(bench_field "$out" cpu_pct) % of one core, $(bench_field "$out" wakeups_per_s) wake-ups/s ($(bench_field "$out" wakeups_per_s_per_10_peers) per 10 peers)" \
        "goal: 1 %, 2 per 10 peers" "$cmd"
    bench_result "Scale, $n simulated peers: observer memory (VmRSS)" \
        "$(bench_field "$out" rss_kib_before) KiB before, $(bench_field "$out" rss_kib_listed) KiB listed ($(bench_field "$out" per_peer_kib) KiB per peer), $(bench_field "$out" rss_kib_end) KiB at the window's end ($(bench_field "$out" per_peer_kib_end) KiB per peer), $(bench_field "$out" growth_kib_over_window) KiB growth over the window" \
        "goal: 20 KB per peer, flat" "$cmd"
    bench_result "Scale, $n simulated peers: heartbeat traffic per peer per minute" "$traffic" "" "$cmd"
done

# Real installations on one bridge (in a hub namespace of its own).
for n in $real_counts; do
    hub=$(bench_netns_create)
    ip -n "$hub" link add tvxbr type bridge
    ip -n "$hub" link set tvxbr up
    # The mDNS counter's own address on the bridge (it only listens).
    ip -n "$hub" addr add 10.215.255.254/16 dev tvxbr
    ip -n "$hub" route add 224.0.0.0/4 dev tvxbr
    spaces="" list=""
    for i in $(seq 0 $((n - 1))); do
        ns=$(bench_netns_create)
        address="10.215.$((1 + i / 250)).$((1 + i % 250))"
        ip link add "tvxh$i" netns "$hub" type veth peer name eth0 netns "$ns"
        ip -n "$hub" link set "tvxh$i" master tvxbr
        ip -n "$hub" link set "tvxh$i" up
        ip -n "$ns" addr add "$address/16" dev eth0
        ip -n "$ns" link set eth0 up
        ip -n "$ns" route add 224.0.0.0/4 dev eth0
        spaces+="$ns," list+="$address,"
    done
    for mode in $mdns_modes; do
        mdns=$([ "$mode" = mdns ] && echo --mdns || true)
        out=$(timeout $((limit + window + 900)) "$py" "$BENCH_ROOT/bench/lib/scale.py" --real $mdns \
            --exe "$app" --ns-list "$spaces" --addresses "$list" --limit "$limit" --window "$window" \
            --quiet "$quiet" --ns-hub "$hub" --watch-address 10.215.255.254 --profile "$profile" \
            ${perf_data:+--perf-data "$perf_data.$n.$mode"} \
            ${observer_log:+--observer-log "$observer_log.$n.$mode"} || true)
        echo "scale real N=$n ${mdns:-multicast only}: $out"
        listed=$(bench_field "$out" listed_s)
        if [ -n "$listed" ]; then listed="$listed s"; else
            listed="never (at most $(bench_field "$out" listed_max) of $((n - 1)) within $limit s)"; fi
        bench_result "Scale, $n real installations (${mdns:+mDNS and }multicast): the last listing the others after" \
            "$listed; median peer CPU $(bench_field "$out" peer_cpu_pct_median) %; observer VmRSS $(bench_field "$out" observer_rss_kib) KiB $(bench_field "$out" error | head -c 100)" \
            "" "bench/scale.sh --peers \"\" --real \"$real_counts\" --window $window"
    done
    for ns in $(echo "$spaces" | tr ',' ' ') "$hub"; do
        ip netns pids "$ns" 2> /dev/null | while read -r pid; do kill -KILL "$pid" 2> /dev/null || true; done
        ip netns delete "$ns" 2> /dev/null || true
    done
done
