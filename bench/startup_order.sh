#!/usr/bin/env bash
# Writes app/startup_order.ld from a start of the shipped app under callgrind (see
# bench/lib/startup_order.py): run it after a change that moves much of the start-up's code,
# then rebuild. BENCH_BUILD is a tree configured with -DTAVRIMEX_BENCH=ON
# -DTAVRIMEX_STARTUP_ORDER=OFF (valgrind names only the functions that lie in .text), with the
# targets app, tavrimex and tavrimex_store_gen built; needs Xvfb and valgrind.
# Usage: BENCH_BUILD=build/order bench/startup_order.sh [--settle S]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

why=$(bench_netns_unavailable)
for tool in Xvfb valgrind; do
    [ -n "$why" ] || command -v "$tool" > /dev/null || why="no $tool"
done
for exe in host/linux/tavrimex bench/tavrimex_store_gen; do
    [ -n "$why" ] || [ -x "$BENCH_BUILD/$exe" ] || why="no $exe in $BENCH_BUILD"
done
if [ -z "$why" ] && readelf -SW "$BENCH_BUILD/host/linux/data/app.so" | grep -q startup_order; then
    why="$BENCH_BUILD links the present order: configure it with -DTAVRIMEX_STARTUP_ORDER=OFF"
fi
if [ -n "$why" ]; then
    echo "startup_order: not run ($why)"
    exit 1
fi
trap bench_cleanup EXIT
ns=$(bench_netns_create)
python3 "$BENCH_ROOT/bench/lib/startup_order.py" --build "$BENCH_BUILD" --netns "$ns" \
    --out "$BENCH_ROOT/app/startup_order.ld" "$@"
