#!/usr/bin/env bash
# The share of a legitimate peer's requests that the app's HTTPS server answers while others
# attack it: handshakes ended by resets, idle TCP connections, idle TLS connections, and a request
# sent one byte a second. The peer (127.0.0.2) sends a GET every 0.2 s with a 2 s time-out. The
# attack comes first from one address (127.0.0.1, twice as many connections as the server admits
# in all), then from 8, 16, 32, 64 and 128 addresses (127.0.1.x, twice the per-address cap each,
# and one request begun and never finished each, renewed before it times out). One server
# serves every attack in turn. With root, everything runs in a network namespace made here, with
# the attackers' addresses added to its loopback; without, on the host's loopback (127.x only).
# Usage: bench/availability.sh [--seconds S] [--addresses "8 16 32 64 128"] [--server BINARY]
#        (--server: another build of the bench server)
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

seconds=10
addresses="8 16 32 64 128"
server=$BENCH_BUILD/bench/tavrimex_tls_bench_server
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --addresses) addresses=$2; shift 2 ;;
        --server) server=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d /tmp/tvxbench-avail.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT
# The attack holds more descriptors than the default soft limit of 1024 may allow.
ulimit -n 8192 2> /dev/null || ulimit -n 4096 2> /dev/null || true

most=1
for n in $addresses; do [ "$n" -gt "$most" ] && most=$n; done
in_ns=()
where="the host's loopback"
if [ -z "$(bench_netns_unavailable)" ]; then
    ns=$(bench_netns_create)
    for i in $(seq 1 "$most"); do
        ip -n "$ns" addr add "127.0.1.$i/32" dev lo
    done
    in_ns=(ip netns exec "$ns")
    where="namespace $ns"
fi
echo "availability: running in $where"

"${in_ns[@]}" "$server" --pem-dir "$work" --seconds $((seconds * 30 + 240)) \
    > "$work/app.out" 2>&1 &
bench_track_pid $!
port=$(bench_wait_for_line "$work/app.out" 60 '^port=' | cut -d= -f2) || {
    echo "app server did not start:" >&2; cat "$work/app.out" >&2; exit 1; }

measure() {
    local attack=$1 attackers=$2 what=$3 line share counts
    line=$("${in_ns[@]}" python3 "$BENCH_ROOT/bench/lib/availability.py" --port "$port" --attack "$attack" \
        --attackers "$attackers" --seconds "$seconds")
    echo "$line"
    share=$(sed -E 's/.*share=([0-9.]+).*/\1/' <<< "$line")
    counts=$(sed -E 's/.*answered=([0-9]+) attempted=([0-9]+).*p50_ms=([0-9.]+) max_ms=([0-9.]+).*/\1 of \2, p50 \3 ms, max \4 ms/' <<< "$line")
    bench_result "Availability: peer's requests answered in 2 s while $what: $attack" \
        "$share % ($counts)" "-" "bench/availability.sh --seconds $seconds"
    # Whatever the attack left open must not spill into the next one.
    sleep 4
}

for attack in none resets idle-tcp idle-tls slowloris; do
    measure "$attack" 1 "another address runs"
done
for n in $addresses; do
    for attack in idle-tcp idle-tls slowloris begun; do
        measure "$attack" "$n" "$n addresses run"
    done
done
