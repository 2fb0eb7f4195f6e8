#!/usr/bin/env bash
# Builds the game for 64-bit ARM Linux (Raspberry Pi 4 and 5, ARM laptops,
# ARM servers): installs the cross compiler, Debian's arm64 SDL2 and
# GoogleTest (multiarch, beside the amd64 ones) and qemu when they are
# missing (apt-get, with sudo when not root), and cross-compiles the game over
# SDL2, the headless runner and the tests into build-arm64/. The programs in
# build-arm64/bin/ run on an arm64 Debian 12 with libsdl2-2.0-0, or here
# under qemu-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --arm64

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DSTERNHATZ_BENCH=OFF "${launcher[@]}" > /dev/null
cmake --build build-arm64 -j"${ARM64_JOBS:-2}"

echo "build-arm64/bin/sternhatz: the game for arm64 (here: qemu-aarch64 build-arm64/bin/sternhatz)"
