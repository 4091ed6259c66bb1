#!/usr/bin/env bash
# Idle cost of the real app over a window: context switches per second (voluntary + involuntary,
# summed over all threads from /proc/<pid>/task/*/status: the wake-up proxy), scheduler timeslices
# per second (/proc/<pid>/task/*/schedstat) and CPU in % of one core (on-CPU time from schedstat).
# Started as in app_startup.sh (own namespace, offscreen, temp home), after a warm-up run so that
# first-run work is not counted. Usage: bench/app_idle.sh [--window S] [--settle S]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/app_run.sh"

window=60
settle=5
while [ $# -gt 0 ]; do
    case $1 in
        --window) window=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

bench_app_prepare "app idle" tvxbench-idle
bench_app_marker
home=$work/home
bench_app_probe "$home" --settle 1 > /dev/null # first run: identity and settings are made here
line=$(bench_app_probe "$home" --settle "$settle" --window "$window")
echo "idle run: $line"
field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]).get(sys.argv[2]); print("n/a" if v is None else v)' "$1" "$2"; }

cmd="bench/app_idle.sh --window $window"
bench_result "Idle wake-ups: context switches per second over ${window} s (all threads)" "$(field "$line" ctx_switches_per_s)" "" "$cmd"
bench_result "Idle CPU over ${window} s (% of one core)" "$(field "$line" cpu_percent)" "" "$cmd"
