#!/usr/bin/env bash
# The Windows build's tests: builds it (scripts/windows.sh) and the Linux
# headless runner when missing, makes a fresh Wine prefix for this run only
# (no dialogs, Direct3D's threaded command stream off, one Mesa thread, sound
# through a private ALSA null device), and runs every case of
# tests/windows/windows_test.py under Wine on an X server of its own.
#   scripts/test-windows.sh [CASE]...
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows-tests
scripts/windows.sh > /dev/null
if [ ! -x build/bin/sternhatz-headless ]; then
    cmake -S . -B build -DSTERNHATZ_BENCH=OFF > /dev/null
    cmake --build build --target sternhatz-headless -j"${WIN_JOBS:-2}"
fi

find_program() {
    for name in "$@"; do
        command -v "$name" 2> /dev/null && return 0
        [ -x "$name" ] && { echo "$name"; return 0; }
    done
    echo "none of $* is installed" >&2
    return 1
}
wine=$(find_program wine wine-stable /usr/lib/wine/wine64)
wineserver=$(find_program wineserver wineserver-stable /usr/lib/wine/wineserver64)

work=$(mktemp -d /tmp/sternhatz-wine-XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LP_NUM_THREADS=1
cleanup() {
    "$wineserver" -k 2> /dev/null || true
    [ ! -d "$work/prefix-golden" ] || WINEPREFIX=$work/prefix-golden "$wineserver" -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
echo 'pcm.!default { type null }' > "$work/home/.asoundrc"

started=$(date +%s)
HOME=$work/home tests/desktop/xvfb-run.sh -- sh -c "
    '$wine' wineboot -i > /dev/null 2>&1
    '$wine' reg add 'HKCU\\Software\\Wine\\Direct3D' /v csmt /t REG_DWORD /d 0 /f > /dev/null 2>&1
    '$wineserver' -w"
echo "Wine prefix made in $(($(date +%s) - started)) s"

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(imports golden play taps missing_file window audio picture)
failed=()
run_case() {
    local case=$1 started
    started=$(date +%s)
    if python3 tests/windows/windows_test.py --bin build-win/bin --linux-bin build/bin "$case" > "$work/$case.txt" 2>&1; then
        echo "windows.$case: ok ($(($(date +%s) - started)) s)"
    else
        echo "windows.$case: FAILED ($(($(date +%s) - started)) s)"
        cat "$work/$case.txt"
        return 1
    fi
}

# The golden replay takes the game minutes to play: it plays in a prefix of
# its own (a copy: each case ends its prefix's Wine server) while the other
# cases run one after the other.
golden=
others=()
for case in "${cases[@]}"; do
    if [ "$case" = golden ] && [ ${#cases[@]} -gt 1 ]; then golden=yes; else others+=("$case"); fi
done
if [ -n "$golden" ]; then
    cp -a "$work/prefix" "$work/prefix-golden"
    WINEPREFIX=$work/prefix-golden run_case golden > "$work/golden-result.txt" &
    golden_pid=$!
fi
for case in "${others[@]}"; do
    run_case "$case" || failed+=("$case")
done
if [ -n "$golden" ]; then
    wait "$golden_pid" || failed+=(golden)
    cat "$work/golden-result.txt"
fi
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
echo "all ${#cases[@]} Windows cases passed"
