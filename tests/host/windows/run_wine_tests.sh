#!/usr/bin/env bash
# Runs the Win32 host (tavrimex.exe) under Wine with the test engine, which drives the native channel
# from inside the host's message loop and writes a report. Everything runs in a throw-away Wine prefix
# and, when this machine allows it, in a network namespace of its own with two dummy Ethernet adapters,
# so the adapter and Wake-on-LAN checks see known adapters and nothing leaves the namespace. Before the
# host, platform_windows_checks.exe checks the app's Windows platform logic in the same prefix.
#
# Usage: tests/host/windows/run_wine_tests.sh [build/mingw/bin]
# The power actions that would end the session (sleep, restart, shutdown, logout) are never called.
set -euo pipefail

bin_dir=$(cd "${1:-build/mingw/bin}" && pwd)
[ -f "$bin_dir/tavrimex.exe" ] && [ -f "$bin_dir/tavrimex_engine.dll" ] && [ -f "$bin_dir/platform_windows_checks.exe" ] || {
    echo "tavrimex.exe, tavrimex_engine.dll or platform_windows_checks.exe missing in $bin_dir" >&2
    exit 2
}
script=$(readlink -f "$0")
per_run_timeout=${TAVRIMEX_WINE_RUN_TIMEOUT:-180}

# ---- stage 1: own network namespace when possible -------------------------------------------------
if [ "${TAVRIMEX_WINE_STAGE:-}" = "" ]; then
    if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
        exec env TAVRIMEX_WINE_STAGE=netns unshare -n bash "$script" "$bin_dir"
    fi
    echo "NOTE no network namespace (not root or unshare refused); adapter checks use this machine's adapters"
    exec env TAVRIMEX_WINE_STAGE=display bash "$script" "$bin_dir"
fi

if [ "$TAVRIMEX_WINE_STAGE" = "netns" ]; then
    ip link set lo up
    # TEST-NET addresses on the two ends of one veth pair (or on two dummy links): both ends live in
    # this namespace, so nothing leaves it, and the namespace dies with us.
    if ip link add tvx0 type veth peer name tvx1 2>/dev/null ||
        { ip link add tvx0 type dummy 2>/dev/null && ip link add tvx1 type dummy 2>/dev/null; }; then
        ip addr add 192.0.2.10/24 dev tvx0
        ip addr add 192.0.2.11/24 dev tvx0
        ip addr add 198.51.100.20/24 dev tvx1
        ip link set tvx0 up
        ip link set tvx1 up
        export TAVRIMEX_TEST_SAME_ADAPTER=192.0.2.10,192.0.2.11
    else
        echo "NOTE no veth or dummy links; adapter checks see only loopback"
    fi
    exec env TAVRIMEX_WINE_STAGE=display bash "$script" "$bin_dir"
fi

# ---- stage 2: a virtual display ---------------------------------------------------------------------
if [ "$TAVRIMEX_WINE_STAGE" = "display" ]; then
    exec env TAVRIMEX_WINE_STAGE=run xvfb-run -a -s "-screen 0 1280x1024x24" bash "$script" "$bin_dir"
fi

# ---- stage 3: the runs --------------------------------------------------------------------------------
WINEPREFIX=$(mktemp -d /tmp/tavrimex-wine.XXXXXX)
work=$(mktemp -d /tmp/tavrimex-wine-out.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT

# First start of a prefix builds it; that alone can take a minute.
echo "NOTE initialising the Wine prefix"
timeout 300 wine wineboot -i >/dev/null 2>&1 || { echo "FAIL wineboot did not finish" >&2; exit 1; }
timeout 120 wineserver -w || true

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }

windows_path() { echo "Z:${1//\//\\}"; }

# run_host NAME EXPECTED_EXIT_CODE [arguments...]; the environment carries the test engine's settings.
run_host() {
    local name=$1 expected=$2
    shift 2
    local report="$work/$name.txt"
    rm -f "$report"
    local code=0
    (cd "$bin_dir" && TAVRIMEX_TEST_OUTPUT=$(windows_path "$report") timeout "$per_run_timeout" \
        wine ./tavrimex.exe "$@" >"$work/$name.log" 2>&1) || code=$?
    if [ "$code" -eq "$expected" ]; then pass "$name: exit code $code"; else fail "$name: exit code $code, expected $expected"; fi
    if [ -f "$report" ]; then
        sed "s/^/[$name] /" "$report"
        grep -q '^PASS ' "$report" && ! grep -q '^FAIL ' "$report" && pass "$name: engine suite" || fail "$name: engine suite"
        passed=$((passed + $(grep -c '^PASS ' "$report" || true)))
        failed=$((failed + $(grep -c '^FAIL ' "$report" || true)))
        tail -n 1 "$report" | grep -q '^engine shut down$' && pass "$name: engine released when the window closed" \
            || fail "$name: engine not released"
    fi
}

# 0. The app's Windows platform logic (autostart in the registry, DWM's accent colour, power broadcasts,
# the firewall's elevated launch); each group prints PASS or FAIL.
code=0
(cd "$bin_dir" && timeout "$per_run_timeout" wine ./platform_windows_checks.exe >"$work/platform.txt" 2>"$work/platform.log") || code=$?
sed "s/^/[platform] /" "$work/platform.txt"
passed=$((passed + $(grep -c '^PASS ' "$work/platform.txt" || true)))
failed=$((failed + $(grep -c '^FAIL ' "$work/platform.txt" || true)))
if [ "$code" -eq 0 ] && grep -q '^PASS ' "$work/platform.txt"; then pass "platform: exit code 0"; else fail "platform: exit code $code"; fi

# 1. 96 DPI, arguments with spaces and non-ASCII text; lock fails under Wine with a real last error.
TAVRIMEX_TEST_EXPECT_ARGS='-v|two words|Grüße|/startup' TAVRIMEX_TEST_EXPECT_DPI=96 \
    TAVRIMEX_TEST_EXPECT_LOCK='LockWorkStation failed: Windows error 120' \
    run_host default 0 -v "two words" Grüße /startup

# 2. 144 DPI (the system DPI that Wine reports for every monitor) and no arguments.
timeout 120 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
timeout 60 wineserver -k || true
TAVRIMEX_TEST_EXPECT_ARGS='<none>' TAVRIMEX_TEST_EXPECT_DPI=144 \
    TAVRIMEX_TEST_EXPECT_LOCK='LockWorkStation failed: Windows error 120' \
    run_host dpi144 0

# 3. The engine cannot start: no message loop, exit code 1.
TAVRIMEX_TEST_ENGINE_FAIL=1 run_host engine-fails 1
[ -f "$work/engine-fails.txt" ] && fail "engine-fails: suite ran without an engine" || pass "engine-fails: no suite ran"

echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
