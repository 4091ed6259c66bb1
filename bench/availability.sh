#!/usr/bin/env bash
# The share of a legitimate peer's requests that the app's HTTPS server answers while one other
# address attacks it: handshakes ended by resets, idle TCP connections, idle TLS connections, and
# a request sent one byte a second. The peer (127.0.0.2) sends a GET every 0.2 s with a 2 s
# time-out; the attacker (127.0.0.1) opens twice as many connections as the server admits in
# all. One server serves every attack in turn. Everything stays on 127.0.0.x.
# Usage: bench/availability.sh [--seconds S] [--server BINARY] (another build of the bench server)
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

seconds=10
server=$BENCH_BUILD/bench/tavrimex_tls_bench_server
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --server) server=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d /tmp/tvxbench-avail.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT
# The attack holds more descriptors than the default soft limit of 1024 may allow.
ulimit -n 4096 2> /dev/null || true

"$server" --pem-dir "$work" --seconds $((seconds * 6 + 120)) \
    > "$work/app.out" 2>&1 &
bench_track_pid $!
port=$(bench_wait_for_line "$work/app.out" 60 '^port=' | cut -d= -f2) || {
    echo "app server did not start:" >&2; cat "$work/app.out" >&2; exit 1; }

for attack in none resets idle-tcp idle-tls slowloris; do
    line=$(python3 "$BENCH_ROOT/bench/lib/availability.py" --port "$port" --attack "$attack" --seconds "$seconds")
    echo "$line"
    share=$(sed -E 's/.*share=([0-9.]+).*/\1/' <<< "$line")
    counts=$(sed -E 's/.*answered=([0-9]+) attempted=([0-9]+).*p50_ms=([0-9.]+) max_ms=([0-9.]+).*/\1 of \2, p50 \3 ms, max \4 ms/' <<< "$line")
    bench_result "Availability: peer's requests answered in 2 s while another address runs: $attack" \
        "$share % ($counts)" "-" "bench/availability.sh --seconds $seconds"
    # Whatever the attack left open must not spill into the next one.
    sleep 4
done
