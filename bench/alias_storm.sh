#!/usr/bin/env bash
# Long-alias storm: one real installation (the test build, window shown offscreen) in a namespace
# of its own, and in another, joined to it by a veth pair, --peers hostile peers that announce
# themselves every second and answer the installation's hello and info probes with a
# --alias-length character alias that changes at every answer (and say hello with a 60,000
# character one every 2 s), while a legitimate peer asks the installation for its description
# every 0.5 s with a 2 s time-out (bench/lib/alias_storm.py). Figures: the share of the
# legitimate peer's requests answered within 2 s, and the installation's memory during the
# storm against its memory idle before it. Goal: at least 95 %, and within 20 MB of idle.
# Usage: bench/alias_storm.sh [--peers 30] [--alias-length 1000000] [--seconds 60] [--exe APP]
#        (--exe: another build's test app, to compare)
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

peers=30
alias_length=1000000
seconds=60
app=$(bench_e2e_app || true)
while [ $# -gt 0 ]; do
    case $1 in
        --peers) peers=$2; shift 2 ;;
        --alias-length) alias_length=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --exe) app=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
cmd="bench/alias_storm.sh --peers $peers --alias-length $alias_length --seconds $seconds"

why=$(bench_netns_unavailable)
[ -n "$why" ] || [ -n "$app" ] || why="no test build of the app in $BENCH_BUILD/tests/e2e/bin"
py=python3
python3 -c 'import cryptography' 2> /dev/null || py=/usr/bin/python3
[ -n "$why" ] || "$py" -c 'import cryptography' 2> /dev/null || why="no python3-cryptography"
if [ -n "$why" ]; then
    echo "alias storm: skipped ($why)"
    exit 0
fi
trap bench_cleanup EXIT

observer=$(bench_netns_create)
others=$(bench_netns_create)
ip link add "tvxs$$" netns "$observer" type veth peer name "tvxt$$" netns "$others"
ip -n "$observer" addr add 10.216.0.1/16 dev "tvxs$$"
storm_list=""
for i in $(seq 1 "$peers"); do
    ip -n "$others" addr add "10.216.1.$i/16" dev "tvxt$$"
    storm_list+="10.216.1.$i,"
done
ip -n "$others" addr add 10.216.2.1/16 dev "tvxt$$"
for pair in "$observer tvxs$$" "$others tvxt$$"; do
    read -r ns dev <<< "$pair"
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
done

out=$(timeout $((seconds + 240)) "$py" "$BENCH_ROOT/bench/lib/alias_storm.py" --exe "$app" \
    --ns-observer "$observer" --ns-peers "$others" --observer-ip 10.216.0.1 \
    --storm-addresses "${storm_list%,}" --peer-ip 10.216.2.1 --alias-length "$alias_length" \
    --seconds "$seconds" --py "$py" || true)
echo "alias storm: $out"
err=$(bench_field "$out" error)
if [ -n "$err" ] || [ -z "$out" ]; then
    bench_result "Long-alias storm, $peers peers" "failed: $(echo "$err" | head -c 200)" "" "$cmd"
    exit 0
fi
summary=$(python3 -c '
import json, sys
r = json.loads(sys.argv[1])
storm = r.get("storm") or {}
print("%s %% (%s of %s, p50 %s ms, max %s ms)|%.1f MiB idle, %.1f MiB at most during the storm (+%.1f MiB), %.1f MiB at its end; %s long answers and %s hellos taken; longest console line %s characters" % (
    r["share"], r["answered"], r["attempted"], r["p50_ms"], r["max_ms"],
    r["rss_kib_idle"] / 1024, r["rss_kib_peak"] / 1024, (r["rss_kib_peak"] - r["rss_kib_idle"]) / 1024,
    r["rss_kib_end"] / 1024, storm.get("long_answers"), storm.get("hellos_ok"), r["longest_console_line"]))' "$out")
bench_result "Long-alias storm ($peers peers, $alias_length-character aliases): legitimate peer answered within 2 s" \
    "${summary%%|*}" "goal: 95 %" "$cmd"
bench_result "Long-alias storm ($peers peers): the installation's memory (VmRSS)" "${summary#*|}" \
    "goal: within 20 MB of idle" "$cmd"
