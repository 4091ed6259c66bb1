# Shared by app_startup.sh and app_idle.sh (sourced after common.sh): the real app, offscreen with
# the recording power backend and a temporary home, each run inside a namespace of its own with
# only loopback (the app may announce itself).

# Sets app and work (a temporary folder /tmp/$2.XXXXXX, removed on exit with the namespaces), or
# ends the script with "$1: skipped (...)" where this machine cannot host the namespaces.
bench_app_prepare() {
    app=$BENCH_BUILD/host/linux/tavrimex
    local why
    why=$(bench_netns_unavailable)
    if [ -n "$why" ]; then
        echo "$1: skipped ($why); the app is never run on the host's network"
        exit 0
    fi
    work=$(mktemp -d "/tmp/$2.XXXXXX")
    trap bench_app_cleanup EXIT
}

bench_app_cleanup() { bench_cleanup; rm -rf "$work"; }

# Sets marker to the start-up line: "Start-up complete" once the app's start-up exists in this
# build, until then the entry point's first line.
bench_app_marker() {
    if grep -q "Start-up complete" "$BENCH_BUILD/host/linux/data/app.so" 2> /dev/null; then
        marker='Start-up complete'
    else
        marker='Tavrimex app started'
    fi
}

# Runs the app once with home $1 (its folders made when missing) and the further arguments for
# app_probe.py (--settle, --window); prints the probe's JSON.
bench_app_probe() {
    local home=$1 ns
    mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    ns=$(bench_netns_create)
    ip netns exec "$ns" env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen \
        XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" TAVRIMEX_POWER_BACKEND=recording TAVRIMEX_POWER_RECORD="$home/power-calls" \
        python3 "$BENCH_ROOT/bench/lib/app_probe.py" --binary "$app" --marker "$marker" \
        --log "$home/app.log" "${@:2}" || true # its JSON says what failed
    ip netns delete "$ns"
}
