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
# The input goes on as long as the runner does (one interval past the last
# checkpoint), so the last checkpoint gets its Tab frame like every other.
awk -v frames="$((frames + every))" 'BEGIN {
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

value() { awk -v key="$1" '$1 == key {print $2; exit}' "$2"; }

# One row a checkpoint, printed as the run goes: memory, log size and time
# are read when the dump appears (within a fifth of a second), the dump itself
# a turn later, when it is surely complete.
row() {
    printf '%9s %8s %9s %9s %7s %9s %5s %6s %11s\n' "$@"
}
echo "soak: $frames frames, a checkpoint every $every; folder $work"
row frame seconds rss_kb peak_kb shots particles level rockets log_bytes
next=$every
noticed=()
rss_start=
print_noticed() {
    local entry
    for entry in "${noticed[@]}"; do
        set -- $entry
        row "$1" "$2" "$3" "$4" "$(value shot_count "$work/state-$1.txt")" \
            "$(value particles "$work/state-$1.txt")" "$(value level_nr "$work/state-$1.txt")" \
            "$(value raketen "$work/state-$1.txt")" "$5"
    done
    noticed=()
}
while kill -0 "$pid" 2> /dev/null; do
    print_noticed
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
    [ -z "$rss_start" ] && [ -n "$rss" ] && rss_start=$rss
    while [ "$next" -le "$frames" ] && [ -e "$work/state-$next.txt" ]; do
        noticed+=("$next $(($(date +%s) - start)) ${rss:-?} ${hwm:-?} $(stat -c %s "$game/Protokoll.txt" 2> /dev/null || echo 0)")
        next=$((next + every))
    done
    sleep 0.2
done
print_noticed
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - start))
for ((; next <= frames; next += every)); do printf '%9s  (not reached)\n' "$next"; done

echo "soak: $frames frames (and $every more) in ${elapsed} s, runner status $status," \
     "RSS at start-up ${rss_start:-?} KB"
echo "level loads: $(grep -c '^lade Level' "$game/Protokoll.txt" || true) switches," \
     "$(grep -c '^Level geladen' "$game/Protokoll.txt" || true) files loaded;" \
     "log $(stat -c %s "$game/Protokoll.txt") bytes, $(wc -l < "$game/Protokoll.txt") lines"
if [ -s "$work/stderr.txt" ]; then
    echo "runner's standard error (first lines):"
    head -5 "$work/stderr.txt"
fi
exit "$status"
