#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole game) and runs each on its corpus.
#
#   scripts/fuzz.sh [--seconds N] [--smoke] [--build DIR] [TARGET...]
#
# TARGET is a file name of fuzz/ without .cpp (default: all of them).
# --seconds N   fuzzing time per target (default 300)
# --smoke       15 seconds per target on the seeds alone, in a fresh corpus
#               (what CI runs: a target that no longer builds or crashes at
#               once fails)
# --build DIR   the build folder (default build-fuzz)
#
# The corpus of each target lives in DIR/corpus/TARGET and grows from run to
# run; it starts from the seeds: the game's own files of data/ of the target's
# kind, and fuzz/seeds/TARGET/ where there is one. A crash, leak, hang or
# out-of-memory input is written to DIR/artifacts/ and the script fails.
# At the end a table gives, per target, the time, the inputs run, the
# coverage (edges, features) and the corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
smoke=0
build=build-fuzz
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --smoke) smoke=1; seconds=15; shift ;;
        --build) build=$2; shift 2 ;;
        -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "fuzz.sh: unknown option '$1'" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
build=$(realpath -m "$build")  # libFuzzer's paths must not depend on its folder
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

scripts/install-deps.sh --with-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTERNHATZ_FUZZ=ON -DSTERNHATZ_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all

# The game's own files that make good seeds for each target.
seeds_of() {
    case "$1" in
        bmp_surface|texture_load) ls data/*.bmp ;;
        wave_reader) ls data/*.wav ;;
        level_play) ls data/level*.txt ;;
    esac
    if [ -d "fuzz/seeds/$1" ]; then find "fuzz/seeds/$1" -type f; fi
}

mkdir -p "$build/artifacts"
logs=$(mktemp -d /tmp/sternhatz-fuzz-logs-XXXXXX)
trap 'rm -rf "$logs"' EXIT
failed=0
summary=()
for target in "${targets[@]}"; do
    binary="$build/bin/fuzz_$target"
    [ -x "$binary" ] || { echo "fuzz.sh: no target '$target'" >&2; exit 2; }
    if [ "$smoke" = 1 ]; then
        corpus="$logs/corpus-$target"
    else
        corpus="$build/corpus/$target"
    fi
    mkdir -p "$corpus"
    seeds_of "$target" | while read -r seed; do cp "$seed" "$corpus/"; done
    echo "== $target: $seconds s on $(ls "$corpus" | wc -l) inputs"
    status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$corpus" > "$logs/$target.log" 2>&1 || status=$?
    if [ "$status" != 0 ]; then
        echo "fuzz.sh: $target failed (status $status):"
        grep -v '^#[0-9]' "$logs/$target.log" | tail -40
        failed=1
    fi
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$logs/$target.log")
    last=$(grep -E '^#[0-9]+' "$logs/$target.log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
    summary+=("$(printf '%-14s %7s %10s %7s %8s %7s %s' "$target" "$seconds" "${runs:-?}" "${cov:-?}" \
        "${ft:-?}" "$(ls "$corpus" | wc -l)" "$([ "$status" = 0 ] && echo ok || echo FAILED)")")
done

printf '%-14s %7s %10s %7s %8s %7s %s\n' target seconds inputs cov ft corpus result
printf '%s\n' "${summary[@]}"
exit "$failed"
