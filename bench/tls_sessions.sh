#!/usr/bin/env bash
# What full TLS 1.2 handshakes leave in the app server's memory: one connection at a time, no
# session tickets, each presenting a client certificate chain, then GET /kestro/remote/info. The
# server's resident memory (VmRSS) is read before, right after the handshakes and after 10 s of
# rest. Two chains: a large one (a leaf and 40 further self-signed certificates, RSA 4096, about
# 55 KB) and one certificate as a peer sends it. Everything stays on 127.0.0.1.
# Usage: bench/tls_sessions.sh [--handshakes N] [--server BINARY] (another build of the bench server)
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

handshakes=3000
server=$BENCH_BUILD/bench/tavrimex_tls_bench_server
client=$BENCH_BUILD/bench/tavrimex_tls_bench_client
while [ $# -gt 0 ]; do
    case $1 in
        --handshakes) handshakes=$2; shift 2 ;;
        --server) server=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d /tmp/tvxbench-sessions.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT

# The chains: one key for all of them (the size is what matters, not who signed).
openssl genrsa -out "$work/key.pem" 4096 2> /dev/null
for i in $(seq 0 40); do
    openssl req -x509 -new -key "$work/key.pem" -subj "/CN=chain-$i" -days 2 -sha256 \
        -out "$work/cert-$i.pem" 2> /dev/null
done
cp "$work/cert-0.pem" "$work/single.pem"
cat "$work/cert-"{0..40}.pem > "$work/large.pem"
der_bytes() { # the chain's size on the wire: DER of each certificate
    local total=0 f
    for f in "$@"; do total=$((total + $(openssl x509 -in "$f" -outform der | wc -c))); done
    echo "$total"
}
large_bytes=$(der_bytes "$work/cert-"{0..40}.pem)
single_bytes=$(der_bytes "$work/cert-0.pem")

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

for chain in large single; do
    mkdir -p "$work/$chain"
    "$server" --pem-dir "$work/$chain" --seconds 900 > "$work/$chain/app.out" 2>&1 &
    pid=$!
    bench_track_pid $pid
    port=$(bench_wait_for_line "$work/$chain/app.out" 60 '^port=' | cut -d= -f2) || {
        echo "app server did not start:" >&2; cat "$work/$chain/app.out" >&2; exit 1; }
    sleep 1
    before=$(rss_kib $pid)
    started=$(date +%s.%N)
    out=$("$client" --port "$port" --concurrency 1 --seconds 600 --count "$handshakes" --tls12 1 \
        --no-tickets 1 --client-chain "$work/$chain.pem" --client-key "$work/key.pem" || true)
    took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')
    after=$(rss_kib $pid)
    sleep 10
    rested=$(rss_kib $pid)
    ok=$(sed -E 's/.*ok=([0-9]+).*/\1/' <<< "$out")
    failed=$(sed -E 's/.*failed=([0-9]+).*/\1/' <<< "$out")
    bytes=$([ $chain = large ] && echo "$large_bytes" || echo "$single_bytes")
    echo "chain=$chain chain_bytes=$bytes handshakes=$handshakes ok=$ok failed=$failed seconds=$took" \
        "rss_before_kib=$before rss_after_kib=$after rss_rested_kib=$rested"
    bench_result "TLS 1.2 sessions: server memory after $handshakes handshakes without tickets, client chain of $bytes bytes ($chain)" \
        "$(mib "$before") MiB before, $(mib "$after") MiB after, $(mib "$rested") MiB 10 s later ($ok answered, $failed refused, ${took} s)" \
        "-" "bench/tls_sessions.sh --handshakes $handshakes"
    kill -TERM $pid 2> /dev/null || true
    wait $pid 2> /dev/null || true
done
