#!/usr/bin/env bash
# Fresh TLS connections per second: the app's HTTPS server against nginx (one worker, same key and
# certificate, the same answer as a static file), both on 127.0.0.1 on ephemeral ports, measured one
# after the other by the same client at the same concurrency. Each server is pinned to the same one
# core (--server-cpu) and the client to others (--client-cpus), so the figure is what one core of
# the server does, not how busy the machine is.
# Fresh handshakes on both sides: the client offers no session and keeps no ticket, and checks of
# every connection that it was not resumed (a resumed one is counted apart and not as an answer);
# nginx keeps no session cache and sends no tickets; the app keeps no session cache (it sends the
# tickets its peers may resume with, which the client counts and drops).
# By default the server is the app's server alone (the bench server: ServerNotifier with the test
# environment) answering GET /kestro/remote/info. With --app it is the whole shipped app (window
# shown offscreen, discovery running), which runs only inside a namespace made here (as root), so
# nginx and the client run there too; the app answers GET /kestro/remote/display without a pairing
# identifier (401, "Unpaired devices": info is limited to 60 a minute per address), and nginx the
# same status and body.
# --per-address N: connections per source address (default 4, as a few peers make; 12 shows a
# burst from one address beyond its cap of 8).
# --together: each round drives both servers at once, on their one shared core, each with its own
# client: the core's time is split between them, so the ratio is their CPU per connection under
# the very same load of the machine (rounds one after the other drift with it by ±10 %).
# Each round also prints each server's CPU time per answered connection (all its threads).
# Usage: bench/tls_accept.sh [--seconds S] [--concurrency C] [--rounds R] [--server-cpu N]
#        [--client-cpus LIST] [--per-address N] [--app] [--together]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

seconds=10
concurrency=4
rounds=3
per_address=4
whole_app=0
together=0
# Defaults that exist on this machine: core 2 and cores 4-7 with eight or more, else the first core
# for the servers and the rest for the client.
cores=$(nproc)
if [ "$cores" -ge 8 ]; then
    server_cpu=2 client_cpus=4-7
elif [ "$cores" -ge 2 ]; then
    server_cpu=0 client_cpus=1-$((cores - 1))
else
    server_cpu=0 client_cpus=0
fi
while [ $# -gt 0 ]; do
    case $1 in
        --seconds) seconds=$2; shift 2 ;;
        --concurrency) concurrency=$2; shift 2 ;;
        --server-cpu) server_cpu=$2; shift 2 ;;
        --client-cpus) client_cpus=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --per-address) per_address=$2; shift 2 ;;
        --app) whole_app=1; shift ;;
        --together) together=1; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

bin=$BENCH_BUILD/bench
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
work=$(mktemp -d /tmp/tvxbench-tls.XXXXXX)
cleanup() { bench_cleanup; rm -rf "$work"; }
trap cleanup EXIT

in_ns=()
path=/kestro/remote/info
status=200
what="the app's server"
if [ "$whole_app" -eq 1 ]; then
    why=$(bench_netns_unavailable)
    if [ -n "$why" ]; then
        echo "tls accept --app: skipped ($why); the app is never run on the host's network"
        exit 0
    fi
    ns=$(bench_netns_create)
    in_ns=(ip netns exec "$ns")
    path=/kestro/remote/display
    status=401
    what="the whole app"
    # 1. The shipped app with a fresh home; its identity, as stored, becomes nginx's.
    home=$work/home
    mkdir -p "$home/data/Tavrimex" "$home/config" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    echo '{"version":2,"welcome_completed":true,"alias":"Bench"}' > "$home/data/Tavrimex/settings.json"
    "${in_ns[@]}" env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
        TAVRIMEX_POWER_BACKEND=recording taskset -c "$server_cpu" "$BENCH_BUILD/host/linux/tavrimex" \
        > "$work/app.out" 2>&1 &
    app_pid=$!
    bench_track_pid $app_pid
    bench_wait_for_line "$work/app.out" 60 'Server started' > /dev/null || {
        echo "the app did not start:" >&2; tail -20 "$work/app.out" >&2; exit 1; }
    app_port=41285
    python3 - "$home/data/Tavrimex/settings.json" "$work" << 'PY'
import json, sys, textwrap
stored = json.load(open(sys.argv[1]))
for name, key, label in (("key.pem", "key", "RSA PRIVATE KEY"), ("cert.pem", "cert", "CERTIFICATE")):
    with open(sys.argv[2] + "/" + name, "w") as f:
        f.write("-----BEGIN %s-----\n%s\n-----END %s-----\n" % (label, "\n".join(textwrap.wrap(stored[key], 64)), label))
PY
    printf '{"message":"Unpaired devices"}' > "$work/info.json"
else
    # 1. The app's server; it also writes the identity that nginx will use.
    taskset -c "$server_cpu" "$bin/tavrimex_tls_bench_server" --pem-dir "$work" --seconds $((seconds * 2 + 120)) > "$work/app.out" 2>&1 &
    app_pid=$!
    bench_track_pid $app_pid
    app_port=$(bench_wait_for_line "$work/app.out" 60 '^port=' | cut -d= -f2) || {
        echo "app server did not start:" >&2; cat "$work/app.out" >&2; exit 1; }
    # The very answer the app gives becomes nginx's static file.
    curl -sk --max-time 5 "https://127.0.0.1:$app_port/kestro/remote/info" -o "$work/info.json"
fi
echo "app answer ($(wc -c < "$work/info.json") bytes): $(head -c 200 "$work/info.json")"

# 2. nginx with its own prefix, config and port; the distribution's configuration and any
#    system nginx are never used.
nginx_port=$("${in_ns[@]}" python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
chmod 755 "$work" && chmod 644 "$work/info.json"
cat > "$work/nginx/nginx.conf" << CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$nginx_port ssl;
        ssl_certificate $work/cert.pem;
        ssl_certificate_key $work/key.pem;
        ssl_protocols TLSv1.2 TLSv1.3; # 1.22 leaves TLS 1.3 out by default; the app negotiates it
        ssl_session_cache off;
        ssl_session_tickets off;
        location = /kestro/remote/info {
            default_type application/json;
            alias $work/info.json;
        }
        location = /kestro/remote/display {
            default_type application/json;
            return 401 '{"message":"Unpaired devices"}';
        }
    }
}
CONF
"${in_ns[@]}" taskset -c "$server_cpu" "$nginx_bin" -p "$work/nginx" -e "$work/nginx/logs/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
bench_track_pid $nginx_pid
for _ in $(seq 100); do
    "${in_ns[@]}" curl -sk --max-time 1 -o /dev/null "https://127.0.0.1:$nginx_port$path" && break
    sleep 0.1
done
# The worker serves; the master only watches it.
nginx_worker=$(pgrep -P "$nginx_pid" | head -1)

# 3. The same client against each, in turn, in --rounds alternating rounds of seconds/rounds
#    each: on a shared machine the load drifts, and alternating spreads the drift over both.
slice=$(python3 -c 'import sys; print(max(0.5, float(sys.argv[1]) / int(sys.argv[2])))' "$seconds" "$rounds")
measure() {
    "${in_ns[@]}" taskset -c "$client_cpus" "$bin/tavrimex_tls_bench_client" --port "$1" --path "$path" \
        --status "$status" --per-address "$per_address" --concurrency "$concurrency" --seconds "$slice"
}
figure() { sed -E 's/.*connections_per_second=([0-9.]+).*/\1/' <<< "$1"; }
# CPU time the server's process spent on its core (every thread, from the scheduler's own
# accounting in nanoseconds), so that each round also gives CPU per answered connection: unlike
# the rate, that does not depend on how quickly the client's side gets its turn.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ns += $1} END {printf "%.0f", ns}'; }
measure_with_cpu() {
    local pid=$2 before after line ok
    before=$(cpu_ns "$pid")
    line=$(measure "$1")
    after=$(cpu_ns "$pid")
    ok=$(sed -E 's/.*ok=([0-9]+).*/\1/' <<< "$line")
    python3 -c 'import sys; ok = int(sys.argv[3]); print(f"{sys.argv[1]} cpu_us_per_connection={(int(sys.argv[2])) / 1000 / ok:.0f}" if ok else sys.argv[1])' \
        "$line" "$((after - before))" "$ok"
}
app_figures=() nginx_figures=()
for round in $(seq "$rounds"); do
    if [ "$together" -eq 1 ]; then
        measure_with_cpu "$app_port" "$app_pid" > "$work/app.line" &
        app_measure=$!
        measure_with_cpu "$nginx_port" "$nginx_worker" > "$work/nginx.line" &
        wait "$app_measure" $!
        app_line=$(cat "$work/app.line") nginx_line=$(cat "$work/nginx.line")
    else
        app_line=$(measure_with_cpu "$app_port" "$app_pid")
        nginx_line=$(measure_with_cpu "$nginx_port" "$nginx_worker")
    fi
    echo "app   ($round/$rounds): $app_line"
    echo "nginx ($round/$rounds): $nginx_line"
    app_figures+=("$(figure "$app_line")") nginx_figures+=("$(figure "$nginx_line")")
done
# Medians over the rounds, and the ratio of the medians.
summary=$(python3 -c '
import statistics, sys
half = (len(sys.argv) - 1) // 2
app, nginx = [float(v) for v in sys.argv[1:1 + half]], [float(v) for v in sys.argv[1 + half:]]
a, n = statistics.median(app), statistics.median(nginx)
print(f"{a:.1f} {n:.1f} {a / n:.2f}" if n else f"{a:.1f} {n:.1f} n/a")' "${app_figures[@]}" "${nginx_figures[@]}")
read -r app_median nginx_median ratio <<< "$summary"
flags=""
[ "$per_address" -eq 4 ] || flags+=" --per-address $per_address"
[ "$whole_app" -eq 0 ] || flags+=" --app"
how="one core each"
if [ "$together" -eq 1 ]; then
    flags+=" --together"
    how="both at once on one shared core"
fi
bench_result "TLS accept, $what, GET $path, $concurrency connections ($per_address per address), fresh handshakes on both sides, $how (conn/s, median of $rounds rounds)" \
    "$app_median (${ratio}x nginx)" "nginx $nginx_median" \
    "bench/tls_accept.sh --seconds $seconds --concurrency $concurrency --rounds $rounds$flags"
