#!/usr/bin/env bash
# A /24 sweep where nothing answers, inside a namespace of its own: every probe to the other 253
# addresses ends by its time-out. (A veth pair inside the namespace: 10.213.250.1/24 on one end, nothing on the other,
# so address resolution for the other 253 addresses never gets an answer, as on a LAN where those
# hosts are absent.) The app's sweep (probe width 85 = scanConcurrency on desktop, 2000 ms = the
# discovery client's time-out) against `nmap -sT` at the same parallelism and time-out, no
# retries. Usage: bench/sweep.sh [--port P]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

port=41285
width=85
timeout_ms=2000
while [ $# -gt 0 ]; do
    case $1 in
        --port) port=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

why=$(bench_netns_unavailable)
if [ -n "$why" ]; then
    echo "sweep: skipped ($why)"
    exit 0
fi
work=$(mktemp -d /tmp/tvxbench-sweep.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT
ns=$(bench_netns_create)
ip -n "$ns" link add tvxsweep0 type veth peer name tvxsweep1
ip -n "$ns" addr add 10.213.250.1/24 dev tvxsweep0
ip -n "$ns" link set tvxsweep0 up
ip -n "$ns" link set tvxsweep1 up
cmd="bench/sweep.sh --port $port"

# The reference.
ref="n/a (nmap not installed)"
if command -v nmap > /dev/null; then
    start=$(date +%s%N)
    timeout 300 ip netns exec "$ns" nmap -sT -Pn -n -p "$port" --max-retries 0 \
        --min-parallelism "$width" --max-parallelism "$width" --min-hostgroup 256 \
        --initial-rtt-timeout "${timeout_ms}ms" --min-rtt-timeout "${timeout_ms}ms" --max-rtt-timeout "${timeout_ms}ms" \
        10.213.250.2-254 > "$work/nmap.out" 2>&1 || true
    end=$(date +%s%N)
    grep -v "^Warning" "$work/nmap.out" | tail -n 1
    ref="nmap -sT $(( (end - start) / 1000000 )) ms"
fi

# The app's sweep: the real app (the test build) started inside "$ns" with only the address scan
# switched on, its smart scan run through the test control once the start-up's own scan is over.
# The figure is the whole smart scan as the app runs it (its quick scan of known devices, empty
# here, then the sweep of the interface's /24), timed inside the app.
app=$(bench_e2e_app || true)
if [ -n "$app" ]; then
    out=$(timeout 300 python3 "$BENCH_ROOT/bench/lib/installations.py" sweep --exe "$app" --ns "$ns" --port "$port" --runs 1 || true)
    echo "app: $out"
    figure=$(bench_field "$out" median_ms)
    [ -n "$figure" ] && figure="$figure ms" || figure="failed: $(bench_field "$out" error | head -c 200)"
else
    echo "app sweep: skipped (no test build of the app in $BENCH_BUILD/tests/e2e/bin)"
    figure="n/a (no test build of the app)"
fi
bench_result "Sweep of a silent /24 (253 addresses), width $width, time-out ${timeout_ms} ms" "$figure" "$ref" "$cmd"
