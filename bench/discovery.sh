#!/usr/bin/env bash
# Discovery: time from B's start to A listing B, per path (mDNS, UDP multicast announcement, quick
# scan), two real tavrimex processes in two namespaces joined by a veth pair, each with its own
# temp home, offscreen and the recording power backend; only the path under test switched on.
# Usage: bench/discovery.sh [--runs N]
#
# NOT YET RUNNABLE: the nearby-devices registry and the discovery paths are not wired into the
# app on main yet, and the app has no way yet to say "listed <device>" without a screen. To
# complete: (1) per path, write a settings file enabling only that path into A's and B's homes;
# (2) start A in ns A, wait for its start-up line; (3) note t0, start B in ns B; (4) read A's log
# for the line the registry writes when a device is added (name it in the code, e.g. "Nearby
# device added: <name>") and report t - t0 per path, median of --runs.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

echo "discovery: not yet runnable (no nearby-devices registry wired into the app on main)"
for path in mDNS multicast scan; do
    bench_result "Discovery via $path: B's start to A listing B (ms)" "not yet runnable" "" "bench/discovery.sh"
done
