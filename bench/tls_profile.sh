#!/usr/bin/env bash
# Where the app's HTTPS server spends its instructions per fresh TLS connection: runs
# tavrimex_tls_bench_server under callgrind, switches collection on once it serves, drives
# fresh connections for --seconds with the bench client at concurrency 1, and prints instructions
# per connection and the top inclusive functions. Slow by nature (callgrind runs ~50x slower).
# Usage: bench/tls_profile.sh [--seconds S] [--server BINARY] [--out FILE]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

seconds=20
server=$BENCH_BUILD/bench/tavrimex_tls_bench_server
out=
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --server) server=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
command -v valgrind > /dev/null || { echo "valgrind is not installed; skipped"; exit 0; }

work=$(mktemp -d /tmp/tvxbench-prof.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT
out=${out:-$work/callgrind.out}

valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    "$server" --pem-dir "$work" --seconds $((seconds * 3 + 300)) > "$work/app.out" 2>&1 &
server_pid=$!
bench_track_pid $server_pid
port=$(bench_wait_for_line "$work/app.out" 300 '^port=' | cut -d= -f2) || {
    echo "server did not start:" >&2; cat "$work/app.out" >&2; exit 1; }
callgrind_control -i on "$server_pid" > /dev/null
line=$("$BENCH_BUILD/bench/tavrimex_tls_bench_client" --port "$port" --concurrency 1 --seconds "$seconds")
callgrind_control -i off "$server_pid" > /dev/null
echo "client: $line"
kill -TERM "$server_pid"
wait "$server_pid" 2> /dev/null || true
connections=$(sed -E 's/.*ok=([0-9]+).*/\1/' <<< "$line")
annotated=$work/annotated.txt
callgrind_annotate --inclusive=yes "$out" > "$annotated" 2> /dev/null || true
total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}' "$annotated" | head -1)
echo "instructions per connection: $((total / connections)) (${total} over ${connections} connections)"
echo "inclusive instructions per connection, named functions (OpenSSL's inner ones carry no symbols):"
grep -v '???:0x' "$annotated" | awk -v n="$connections" '
    /^ *[0-9,]+ \(/ && $0 !~ /PROGRAM TOTALS/ && count < 45 {
        ir = $1; gsub(",", "", ir); name = $0; sub(/^ *[0-9,]+ \( *[0-9.]+%\) +/, "", name);
        sub(/ \[.*$/, "", name); sub(/^\?\?\?:/, "", name);
        printf "%10d  %s\n", ir / n, substr(name, 1, 110); count++ }'
