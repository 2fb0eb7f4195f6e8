#!/usr/bin/env bash
# Replays cross between the architectures: a game recorded on arm64 plays on
# x86-64 and the other way round, with the same pictures and states.
# Usage: replays_across.sh X86_64_BIN ARM64_BIN
# Each BIN is a build's bin/ (runner, tests, data files); the arm64 programs
# run through binfmt_misc (qemu-aarch64).
#
# 1. The autopilot's whole game through all three levels is recorded on both
#    architectures: the recordings are the same bytes (so the arm64 one plays
#    wherever the x86-64 one does: in the browser and on Windows too), and
#    each architecture's runner plays the other's to its end. (The golden
#    replay, recorded on x86-64, is played by the arm64 build's own tests.)
# 2. A scripted game with keys, mouse and a controller is recorded on each
#    architecture and played on the other: both recordings are the same
#    bytes, and each playback writes the recording game's states and
#    screenshots.
set -euo pipefail
x86=$(cd "$1" && pwd)
arm=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# A fresh game folder with the build's data files.
game_dir() { rm -rf "$work/$1" && mkdir -p "$work/$1" && cp "$source_dir"/data/* "$work/$1/"; }

# ---- 1. the autopilot's game --------------------------------------------------
runner_of() { if [ "$1" = arm ]; then echo "$arm/sternhatz-headless"; else echo "$x86/sternhatz-headless"; fi; }
for arch in x86 arm; do
    bin=$x86
    [ "$arch" = arm ] && bin=$arm
    game_dir "autopilot_$arch"
    (cd "$work/autopilot_$arch" &&
        STERNHATZ_RECORD="$work/$arch-autopilot.replay" "$bin/test_autopilot" \
            --gtest_filter=Autopilot.WinsAllThreeLevels > "$work/autopilot.log" 2>&1) ||
        { cat "$work/autopilot.log"; fail "the autopilot's game on $arch"; }
done
cmp -s "$work/x86-autopilot.replay" "$work/arm-autopilot.replay" ||
    fail "the autopilot's game recorded on arm64 differs from the one recorded on x86-64"
for pair in "x86 arm" "arm x86"; do
    read -r from on <<< "$pair"
    game_dir "play_autopilot_$on"
    "$(runner_of "$on")" --dir "$work/play_autopilot_$on" --replay "$work/$from-autopilot.replay" ||
        fail "the $on runner did not play the autopilot's game recorded on $from to its end"
done

# ---- 2. a scripted game each way ----------------------------------------------
printf '%s\n' "1 TAB" "10 SPACE RIGHT MOUSE_LEFT" "40 JOY_X=600 JOY_B0" "60" "70 SPACE LEFT" \
    "200 RETURN JOY_Y=-1000" "230" > "$work/in.txt"
outputs() { echo --state "120:$1_120.txt" --state "400:$1_400.txt" --screenshot "300:$1_300.bmp"; }
for arch in x86 arm; do
    game_dir "rec_$arch"
    # shellcheck disable=SC2046
    "$(runner_of "$arch")" --dir "$work/rec_$arch" --frames 400 --joystick --input "$work/in.txt" \
        --record "$work/$arch.replay" $(outputs "$work/rec_$arch/out") ||
        fail "recording on $arch (status $?)"
done
cmp -s "$work/x86.replay" "$work/arm.replay" || fail "the recordings of the two architectures differ"
for pair in "x86 arm" "arm x86"; do
    read -r from on <<< "$pair"
    game_dir "play_$on"
    # shellcheck disable=SC2046
    "$(runner_of "$on")" --dir "$work/play_$on" --replay "$work/$from.replay" $(outputs "$work/play_$on/out") ||
        fail "playing the $from recording on $on (status $?)"
    for f in out_120.txt out_400.txt out_300.bmp; do
        cmp -s "$work/rec_$from/$f" "$work/play_$on/$f" ||
            fail "$f of the $from recording played on $on differs from the recording game's"
    done
done

[ "$failed" -eq 0 ] && echo "replays_across: arm64 and x86-64 recordings play on each other"
exit "$failed"
