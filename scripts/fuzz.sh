#!/usr/bin/env bash
# Builds the libFuzzer targets (clang "fuzz" preset) and runs each one for the given number
# of seconds (default 30) over its committed seed corpus. Fails on the first crash, leak or
# sanitizer report; the input that caused it is left in build/fuzz/findings/<target>/.
#   scripts/fuzz.sh            30 s per target
#   scripts/fuzz.sh 600        a longer run
#   FUZZ_TARGETS="fuzz_routes" scripts/fuzz.sh 120    only some targets
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz
cmake --build --preset fuzz

bin=build/fuzz/tests/fuzz
corpus_src=tests/fuzz/corpus
work=build/fuzz/findings
targets=${FUZZ_TARGETS:-$(cd "$corpus_src" && ls)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

failed=()
for target in $targets; do
    # New inputs go to a scratch corpus so that the committed seeds stay small and hand-written.
    scratch="$work/$target/corpus"
    mkdir -p "$scratch"
    echo "== $target: ${seconds}s"
    if ! "$bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=16384 \
        -print_final_stats=1 -artifact_prefix="$work/$target/" "$scratch" "$corpus_src/$target" \
        >"$work/$target/log" 2>&1; then
        echo "!! $target failed; see $work/$target/log"
        tail -n 40 "$work/$target/log"
        failed+=("$target")
    else
        grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$work/$target/log" | tail -n 2 || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz targets that failed: ${failed[*]}"
    exit 1
fi
echo "all fuzz targets ran ${seconds}s without a finding"
