#!/usr/bin/env bash
# A long session of use of two installations that ends with Quit from the tray, repeated, under
# the AddressSanitizer build (leaks checked at every exit) or under valgrind: the e2e soak test
# (tests/e2e/soak_e2e_test.cpp) at length. As root (network namespaces).
# Each round of use includes a wake by magic packet.
# Usage: scripts/soak-quit.sh [--valgrind] [--minutes M] [sessions] [rounds per session]
# Defaults: 3 sessions of 40 rounds; with --minutes, each session's rounds go on until M minutes
# of it have passed (at most 10000 rounds unless given). With TAVRIMEX_E2E_OUTPUT_DIR set to a
# folder, each installation's output is kept there as it comes.
set -euo pipefail
cd "$(dirname "$0")/.."

valgrind=0
minutes=0
while [ $# -gt 0 ]; do
    case "$1" in
    --valgrind) valgrind=1; shift ;;
    --minutes) minutes=$2; shift 2 ;;
    *) break ;;
    esac
done
export TAVRIMEX_SOAK_LOOPS=${1:-3}
if [ "$minutes" -gt 0 ]; then
    export TAVRIMEX_SOAK_MINUTES=$minutes
    export TAVRIMEX_SOAK_ROUNDS=${2:-10000}
else
    export TAVRIMEX_SOAK_ROUNDS=${2:-40}
fi

if [ $valgrind -eq 1 ]; then
    # valgrind checks the optimised build; the sanitizers would get in its way.
    preset=default
    # valgrind runs one thread at a time: a fair turn for each keeps the GUI thread's network
    # work from waiting behind the renderer's, and the software rasterizer draws on the render
    # thread itself instead of a thread per core.
    export TAVRIMEX_E2E_WRAPPER="valgrind --error-exitcode=99 --leak-check=no --track-origins=no --num-callers=30 --fair-sched=yes --suppressions=$PWD/scripts/valgrind-system.supp"
    export LP_NUM_THREADS=0
    export TAVRIMEX_E2E_SLOWDOWN=8
    # Code made at run time (the regular expressions' and the QML engine's JIT) is opaque to
    # memcheck, which reports the values it keeps in registers as uninitialised: interpreted,
    # the same work runs through code that memcheck follows.
    export QT_ENABLE_REGEXP_JIT=0
    export QV4_FORCE_INTERPRETER=1
else
    preset=asan
    # The app's own exit must be clean: leaks are reported (and fail it) at every quit.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-system.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1"
    # Modules that Qt unloads at exit (plug-ins, graphics drivers) stay mapped for the leak
    # check, so what they allocated is named; the sanitizer's runtime must come first.
    export TAVRIMEX_E2E_WRAPPER="env LD_PRELOAD=$(gcc -print-file-name=libasan.so):$PWD/build/$preset/tests/e2e/libtavrimex_keep_modules_mapped.so"
fi

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset "$preset" "${launcher[@]}" > /dev/null
# The machine is shared: TAVRIMEX_BUILD_JOBS build jobs, 3 by default.
cmake --build --preset "$preset" -j "${TAVRIMEX_BUILD_JOBS:-3}" --target e2e_soak_tests
echo "== $TAVRIMEX_SOAK_LOOPS sessions of $TAVRIMEX_SOAK_ROUNDS rounds$([ "$minutes" -gt 0 ] && echo " or $minutes minutes") ($preset$([ $valgrind -eq 1 ] && echo ", valgrind"))"
"build/$preset/tests/e2e/e2e_soak_tests"
