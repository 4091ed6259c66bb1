#!/usr/bin/env bash
# Idle cost of the real app over a window: context switches per second (voluntary + involuntary,
# summed over all threads from /proc/<pid>/task/*/status: the wake-up proxy), scheduler timeslices
# per second (/proc/<pid>/task/*/schedstat) and CPU in % of one core (on-CPU time from schedstat).
# Started as in app_startup.sh (own namespace, offscreen, temp home), after a warm-up run so that
# first-run work is not counted. Usage: bench/app_idle.sh [--window S] [--settle S]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

window=60
settle=5
while [ $# -gt 0 ]; do
    case $1 in
        --window) window=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

app=$BENCH_BUILD/host/linux/tavrimex
why=$(bench_netns_unavailable)
if [ -n "$why" ]; then
    echo "app idle: skipped ($why); the app is never run on the host's network"
    exit 0
fi
work=$(mktemp -d /tmp/tvxbench-idle.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT

marker='Tavrimex app started'
grep -q "Start-up complete" "$BENCH_BUILD/host/linux/data/app.so" 2> /dev/null && marker='Start-up complete'

home=$work/home
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
run() {
    local ns
    ns=$(bench_netns_create)
    ip netns exec "$ns" env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" TAVRIMEX_POWER_BACKEND=recording TAVRIMEX_POWER_RECORD="$home/power-calls" \
        python3 "$BENCH_ROOT/bench/lib/app_probe.py" --binary "$app" --marker "$marker" --log "$home/app.log" "$@" || true # its JSON says what failed
    ip netns delete "$ns"
}
run --settle 1 > /dev/null # first run: identity and settings are made here
line=$(run --settle "$settle" --window "$window")
echo "idle run: $line"
field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]).get(sys.argv[2]); print("n/a" if v is None else v)' "$1" "$2"; }

cmd="bench/app_idle.sh --window $window"
bench_result "Idle wake-ups: context switches per second over ${window} s (all threads)" "$(field "$line" ctx_switches_per_s)" "" "$cmd"
bench_result "Idle CPU over ${window} s (% of one core)" "$(field "$line" cpu_percent)" "" "$cmd"
