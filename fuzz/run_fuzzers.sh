#!/usr/bin/env bash
# Runs each fuzz target for a while at the lowest priority, seeded from the shipped resources, the XM corpus
# and the MODs of the tests.
# Usage: fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]   (targets: xm xm_api object_text bitmap)
# FUZZ_FLAGS adds libFuzzer flags, e.g. FUZZ_FLAGS=-max_len=32768.
set -euo pipefail
shopt -s nullglob

root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(xm xm_api object_text bitmap)
corpus=${INTRO_CORPUS_DIR:-$root/../shared/corpus}
work=$root/fuzz/corpus-work
mkdir -p "$work" "$root/fuzz/artifacts"

# Seed files by target, as a comma-separated list for -seed_inputs; the seeds are read in place, never copied.
seeds() {
    local patterns
    case $1 in
    xm) patterns=("$root"/resources/*.xm "$corpus"/*.xm "$work"/seeds/xm/*) ;;
    xm_api) patterns=("$root"/resources/*.xm "$corpus"/*.xm "$root"/tests/data/mod/*.mod "$root"/tests/data/mod/*.MOD "$work"/seeds/xm/*) ;;
    object_text) patterns=("$root"/resources/obj_dat.txt "$work"/seeds/object_text/*) ;;
    bitmap) patterns=("$root"/resources/art/*.bmp "$work"/seeds/bitmap/*) ;;
    esac
    printf '%s\n' "${patterns[@]}" | paste -sd, - | tr -d '\n'
}

# Fixture-shaped seeds (small modules, definitions and bitmaps the tests build) when the writer is built.
if [ -x "$build/fuzz/fuzz_seed_writer" ]; then
    "$build/fuzz/fuzz_seed_writer" "$work/seeds"
fi

for target in "${targets[@]}"; do
    binary=$build/fuzz/fuzz_$target
    mkdir -p "$work/$target"
    seeds "$target" >"$work/$target.seeds"
    echo "== fuzz_$target for ${seconds}s"
    nice -n 19 "$binary" "$work/$target" -seed_inputs=@"$work/$target.seeds" \
        -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$root/fuzz/artifacts/$target-" ${FUZZ_FLAGS:-} 2>&1 | tee "$work/$target.log" | grep -E '(pulse|INITED|DONE|ERROR|SUMMARY|stat::|Done)' || true
    if ! grep -q 'Done [0-9]* runs' "$work/$target.log"; then
        echo "fuzz_$target stopped on a finding; see $work/$target.log and fuzz/artifacts/"
        exit 1
    fi
done
