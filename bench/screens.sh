#!/usr/bin/env bash
# The screens' cost at scale (see bench/lib/screens.py): start-up to first frame, memory per
# paired device and per history entry, idle memory and wake-ups (window shown and hidden), and
# frame times while dragging the power tab and the history, each beside a bare Qt Quick
# reference in the same renderer; with --parts images, what holds the images while both lists
# are scrolled end to end. On a virtual X display of its own (Xvfb, OpenGL by Mesa),
# the app inside a network namespace with only loopback.
# Usage: bench/screens.sh [--short] [--devices N] [--history M] [--rounds R] [further options
#        of bench/lib/screens.py]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

args=()
cmd="bench/screens.sh"
while [ $# -gt 0 ]; do
    case $1 in
        --short) args+=(--rounds 1 --no-warm-up --settle 2 --idle-settle 5 --idle-window 5 --idle-stores empty
                       --scroll-seconds 3 --parts startup,frames,idle)
                 cmd="$cmd --short"; shift ;;
        *) args+=("$1"); cmd="$cmd $1"; shift ;;
    esac
done

why=$(bench_netns_unavailable)
for tool in Xvfb xdotool xwininfo; do
    [ -n "$why" ] || command -v "$tool" > /dev/null || why="no $tool"
done
for exe in host/linux/tavrimex tests/e2e/bin/tavrimex bench/tavrimex_qml_runner bench/tavrimex_store_gen; do
    [ -n "$why" ] || [ -x "$BENCH_BUILD/$exe" ] || why="no $exe in $BENCH_BUILD"
done
if [ -n "$why" ]; then
    echo "screens: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT
ns=$(bench_netns_create)
python3 "$BENCH_ROOT/bench/lib/screens.py" --build "$BENCH_BUILD" --netns "$ns" --command "$cmd" "${args[@]}"
