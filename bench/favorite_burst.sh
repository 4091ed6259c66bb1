#!/usr/bin/env bash
# Store writes when 50 paired peers report changed records in a burst (all at once, 100 ms
# apart, 600 ms apart), through the favourites' batched updates and, in the same run, one write
# per change as before; the store holds 1,000 history entries. In-process, on a temporary folder.
# Usage: bench/favorite_burst.sh [--short]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

short=
[ "${1:-}" = --short ] && short=--short
binary="$BENCH_BUILD/bench/tavrimex_favorite_burst"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
json=$("$binary" --folder "$folder/Tavrimex" $short)
echo "$json"
for burst in at_once 100ms_apart 600ms_apart; do
    figures=$(python3 -c 'import json,sys; d=json.loads(sys.argv[1]); b=d.get(sys.argv[2]);
print("" if b is None else "%d writes (%d KB) in %d ms|%d writes (%d KB)" % (b["batched_writes"], b["batched_kb"], b["batched_ms"], b["one_by_one_writes"], b["one_by_one_kb"]))' "$json" "$burst")
    [ -z "$figures" ] && continue
    bench_result "Store writes for 50 paired peers' changed records arriving ${burst//_/ } (file $(bench_field "$json" file_kb) KB)" \
        "${figures%%|*}" "one write per change: ${figures#*|}" "bench/favorite_burst.sh $short"
done
