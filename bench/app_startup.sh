#!/usr/bin/env bash
# Start-up and memory of the real app: build/bench/host/linux/tavrimex, offscreen, recording power
# backend, a fresh temporary home (XDG data/config/cache) per cold run, reused for the warm runs,
# inside a network namespace of its own with only loopback (the app may announce itself).
# Time is from the spawn to the start-up log line; memory is VmRSS after --settle seconds idle.
# Usage: bench/app_startup.sh [--runs N] [--settle S]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/app_run.sh"

runs=3
settle=5
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

bench_app_prepare "app start-up" tvxbench-app
bench_app_marker
marker_name="\"$marker\""
if [ "$marker" = 'Start-up complete' ]; then
    echo "start-up line: $marker_name (window shown)"
else
    echo "start-up line: $marker_name (the entry point ran; this build has no start-up sequence yet)"
fi

field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]).get(sys.argv[2]); print("" if v is None else v)' "$1" "$2"; }
median() { python3 -c 'import statistics,sys; v=[float(x) for x in sys.argv[1:] if x]; print(round(statistics.median(v),1) if v else "n/a")' "$@"; }

cold=() warm=() rss=()
for i in $(seq "$runs"); do
    home="$work/home$i"
    line=$(bench_app_probe "$home" --settle "$settle")
    echo "cold run $i: $line"
    cold+=("$(field "$line" startup_ms)")
    line=$(bench_app_probe "$home" --settle "$settle")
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
