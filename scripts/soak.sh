#!/usr/bin/env bash
# Soak: plays a long headless game (1,000,000 frames by default) with the
# laser and rockets firing all the time, the ship sweeping left and right, and
# Tab pressed now and then so that the levels go round again and again.
# Reports, at every checkpoint, the runner's resident memory, the shot and
# particle counts, the level and the size of "Protokoll.txt".
# Not part of the test run: it takes about a quarter of an hour of one core.
#
#   scripts/soak.sh [--frames N] [--every N] [--build DIR] [--keep DIR]
#
# --build names a build folder whose bin/ holds sternhatz-headless and the
# data files (default build; it is configured and built when missing, e.g.
# build-sanitize for a run under the sanitizers). --keep leaves the run's
# folder (input script, state dumps, log) in DIR. Exits non-zero when the
# runner fails.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=1000000
every=50000
build=build
keep=
while [ $# -gt 0 ]; do
    case "$1" in
        --frames) frames=$2; shift 2 ;;
        --every) every=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "soak.sh: unknown option '$1'" >&2; exit 2 ;;
    esac
done

runner="$build/bin/sternhatz-headless"
if [ ! -x "$runner" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
    cmake --build "$build" -j2 --target sternhatz-headless game_data
fi
runner=$(cd "$(dirname "$runner")" && pwd)/sternhatz-headless

if [ -n "$keep" ]; then
    mkdir -p "$keep"
    work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d /tmp/sternhatz-soak-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
game="$work/game"
mkdir -p "$game"
cp "$build"/bin/*.bmp "$build"/bin/*.wav "$build"/bin/level?.txt "$game"/

# The input: Tab in frame 1; then laser and rockets held for good while the
# ship turns every 100 to 200 frames; every 20,000 frames one frame of Tab
# (with the laser still held) brings level 1 back once a later level is on.
awk -v frames="$frames" 'BEGIN {
    print "1 TAB"
    f = 2; i = 0; next_tab = 20000
    while (f <= frames) {
        if (f >= next_tab) { print next_tab " TAB SPACE"; f = next_tab + 1; next_tab += 20000 }
        print f " SPACE RETURN " (i % 2 ? "RIGHT" : "LEFT")
        f += (i % 2 ? 200 : 100); i++
    }
}' > "$work/input.txt"

states=()
for ((n = every; n <= frames; n += every)); do states+=(--state "$n:$work/state-$n.txt"); done

start=$(date +%s)
# The game plays on for one more interval, so that the runner's memory can
# still be read when the last dump appears.
"$runner" --dir "$game" --frames "$((frames + every))" --input "$work/input.txt" "${states[@]}" \
    2> "$work/stderr.txt" &
pid=$!

# The runner writes each dump after its frame; memory and log size are read
# when the dump appears (within a fifth of a second).
declare -A rss_at hwm_at log_at time_at
next=$every
rss_start=
while kill -0 "$pid" 2> /dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
    [ -z "$rss_start" ] && [ -n "$rss" ] && rss_start=$rss
    while [ "$next" -le "$frames" ] && [ -e "$work/state-$next.txt" ]; do
        rss_at[$next]=$rss
        hwm_at[$next]=$hwm
        log_at[$next]=$(stat -c %s "$game/Protokoll.txt" 2> /dev/null || echo 0)
        time_at[$next]=$(($(date +%s) - start))
        next=$((next + every))
    done
    sleep 0.2
done
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - start))

value() { awk -v key="$1" '$1 == key {print $2; exit}' "$2"; }

echo "soak: $frames frames in ${elapsed} s, runner status $status, RSS at start-up ${rss_start:-?} KB"
printf '%9s %8s %9s %9s %7s %9s %5s %6s %11s\n' frame seconds rss_kb peak_kb shots particles level rockets log_bytes
for ((n = every; n <= frames; n += every)); do
    file="$work/state-$n.txt"
    [ -e "$file" ] || { printf '%9s  (not reached)\n' "$n"; continue; }
    printf '%9s %8s %9s %9s %7s %9s %5s %6s %11s\n' "$n" "${time_at[$n]:-?}" "${rss_at[$n]:-?}" "${hwm_at[$n]:-?}" \
        "$(value shot_count "$file")" "$(value particles "$file")" "$(value level_nr "$file")" \
        "$(value raketen "$file")" "${log_at[$n]:-?}"
done
echo "level loads: $(grep -c '^lade Level' "$game/Protokoll.txt" || true) switches," \
     "$(grep -c '^Level geladen' "$game/Protokoll.txt" || true) files loaded;" \
     "log $(stat -c %s "$game/Protokoll.txt") bytes, $(wc -l < "$game/Protokoll.txt") lines"
if [ -s "$work/stderr.txt" ]; then
    echo "runner's standard error (first lines):"
    head -5 "$work/stderr.txt"
fi
exit "$status"
