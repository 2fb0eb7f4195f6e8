#!/usr/bin/env bash
# Installs what is missing, builds the game and the headless runner and starts the game beside
# its data files.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTERNHATZ_BENCH=OFF > /dev/null
cmake --build build -j"$(nproc)" --target sternhatz sternhatz-headless game_data
cd build/bin
exec ./sternhatz
