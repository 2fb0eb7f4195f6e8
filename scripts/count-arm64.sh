#!/usr/bin/env bash
# Counts the instructions the arm64 build executes for the heaviest frame
# (bench_render's BM_HeaviestFrame), at each kernel level given (default:
# scalar neon), under qemu-aarch64: qemu logs every instruction it runs
# (-singlestep -d nochain,exec), one line each with the function it lies in,
# and the lines are counted through a pipe (a few hundred million of them
# would fill a disk). A frame is counted from one entry into the stars' pass
# (Umgbng_zeichnen, by its address) to the next; the benchmark builds its scene anew between
# its runs, so the smallest count is the frame's.
# Usage: count-arm64.sh [LEVEL...]      (takes a few minutes a level)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --arm64 --arm64-bench
cmake -S . -B build-arm64-bench -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DSTERNHATZ_BENCH=ON > /dev/null
cmake --build build-arm64-bench -j"${ARM64_JOBS:-2}" --target bench_render > /dev/null
[ $# -gt 0 ] || set -- scalar neon
cd build-arm64-bench/bin
# qemu loads the program at 0x5500000000; a frame starts where the pass does.
address=$(aarch64-linux-gnu-nm bench_render | awk '$3 == "_Z15Umgbng_zeichnenv" { print $1 }')
[ -n "$address" ] || { echo "count-arm64.sh: no Umgbng_zeichnen in bench_render" >&2; exit 1; }
entry=$(printf '/%016x/' $((0x5500000000 + 0x$address)))
for level in "$@"; do
    # The first run has one iteration; min_time makes the second have a few.
    { STERNHATZ_SPANS=$level qemu-aarch64 -singlestep -d nochain,exec -D /dev/fd/3 \
        ./bench_render --benchmark_filter=BM_HeaviestFrame --benchmark_min_time="${MIN_TIME:-20}" \
        > /dev/null 2>&1; } 3>&1 |
        awk -v level="$level" -v entry="$entry" '
            index($0, entry) { if (start) { n = NR - start; if (!best || n < best) best = n; frames++ } start = NR }
            END { printf "%s: %d instructions a frame (the smallest of %d)\n", level, best, frames }'
done
