#!/usr/bin/env bash
# Start-up and memory of the real app: build/bench/host/linux/tavrimex, offscreen, recording power
# backend, a fresh temporary home (XDG data/config/cache) per cold run, reused for the warm runs,
# inside a network namespace of its own with only loopback (the app may announce itself).
# Time is from the spawn to the start-up log line; memory is VmRSS after --settle seconds idle.
# Usage: bench/app_startup.sh [--runs N] [--settle S]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

runs=3
settle=5
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

app=$BENCH_BUILD/host/linux/tavrimex
why=$(bench_netns_unavailable)
if [ -n "$why" ]; then
    echo "app start-up: skipped ($why); the app is never run on the host's network"
    exit 0
fi
work=$(mktemp -d /tmp/tvxbench-app.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT

# The start-up line: "Start-up complete" once the app's start-up exists in this build, until then
# the entry point's first line.
if grep -q "Start-up complete" "$BENCH_BUILD/host/linux/data/app.so" 2> /dev/null; then
    marker='Start-up complete'
    marker_name='"Start-up complete"'
    echo "start-up line: $marker_name (window shown)"
else
    marker='Tavrimex app started'
    marker_name='"Tavrimex app started"'
    echo "start-up line: $marker_name (the entry point ran; this build has no start-up sequence yet)"
fi

# Runs the app once with home $1; prints the probe's JSON.
probe() {
    local home=$1 ns
    mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    ns=$(bench_netns_create)
    ip netns exec "$ns" env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" TAVRIMEX_POWER_BACKEND=recording TAVRIMEX_POWER_RECORD="$home/power-calls" \
        python3 "$BENCH_ROOT/bench/lib/app_probe.py" --binary "$app" --marker "$marker" \
        --settle "$settle" --log "$home/app.log" "${@:2}" || true # its JSON says what failed
    ip netns delete "$ns"
}

field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]).get(sys.argv[2]); print("" if v is None else v)' "$1" "$2"; }
median() { python3 -c 'import statistics,sys; v=[float(x) for x in sys.argv[1:] if x]; print(round(statistics.median(v),1) if v else "n/a")' "$@"; }

cold=() warm=() rss=()
for i in $(seq "$runs"); do
    home="$work/home$i"
    line=$(probe "$home")
    echo "cold run $i: $line"
    cold+=("$(field "$line" startup_ms)")
    line=$(probe "$home")
    echo "warm run $i: $line"
    warm+=("$(field "$line" startup_ms)")
    rss+=("$(field "$line" rss_kb)")
done
echo "app log of the last run:"; sed 's/^/    /' "$home/app.log" | tail -n 5

cmd="bench/app_startup.sh --runs $runs --settle $settle"
bench_result "Start-up cold, spawn to $marker_name (ms, median of $runs)" "$(median "${cold[@]}")" "" "$cmd"
bench_result "Start-up warm, spawn to $marker_name (ms, median of $runs)" "$(median "${warm[@]}")" "" "$cmd"
bench_result "Resident memory idle after ${settle} s, offscreen (VmRSS, MiB, median)" \
    "$(python3 -c 'import statistics,sys; v=[float(x) for x in sys.argv[1:] if x]; print(round(statistics.median(v)/1024,1) if v else "n/a")' "${rss[@]}")" "" "$cmd"
