#!/usr/bin/env bash
# Store writes while senders flood the real app with refused power requests (a body that is not
# JSON, refused before any pairing check). The app starts on a store that already holds a full
# history (1,000 entries, about 300 KB), inside a namespace of its own with only loopback; the
# senders (4, then 32) send one request at a time each over their own TLS connection, from
# 127.0.0.1-127.0.0.8. Settings file replacements are counted through inotify.
# Usage: bench/refusal_flood.sh [--seconds S] [--app BINARY] (another build of the host)
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/app_run.sh"

seconds=10
custom_app=
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --app) custom_app=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

bench_app_prepare "Refusal flood" tvxbench-flood
[ -n "$custom_app" ] && app=$custom_app

for clients in 4 32; do
    ns=$(bench_netns_create)
    home="$work/home-$clients"
    mkdir -p "$home"
    json=$(ip netns exec "$ns" env -i PATH="$PATH" \
        python3 "$BENCH_ROOT/bench/lib/refusal_flood.py" --binary "$app" --home "$home" \
        --clients "$clients" --seconds "$seconds" || true)
    ip netns delete "$ns"
    echo "$json"
    if [ -z "$(bench_field "$json" writes_per_s)" ]; then
        bench_result "Refusal flood, $clients senders" "failed: $(bench_field "$json" error)" "-" \
            "bench/refusal_flood.sh --seconds $seconds"
        continue
    fi
    bench_result "Store writes per second while $clients senders flood the power route with refused requests (settings file $(bench_field "$json" file_kb) KB)" \
        "$(bench_field "$json" writes_per_s) writes/s ($(bench_field "$json" refusals_per_s) refusals answered/s; $(bench_field "$json" malformed_entries_in_file) of them in the file)" \
        "-" "bench/refusal_flood.sh --seconds $seconds"
done
