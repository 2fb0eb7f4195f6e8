#!/usr/bin/env bash
# Builds the game for the browser: installs Emscripten when it is missing
# (apt-get, with sudo when not root), compiles the game over the browser
# backend and writes the page into build-web/ (index.html beside game.js,
# game.wasm and game.data, the game's files, and game-nosimd.* for browsers
# without wasm SIMD). With --bench it also builds the
# render benchmark of bench/ for the browser (bench.html beside the page).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --web

# Emscripten's JavaScript tools need Debian's node modules (acorn and friends).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
bench=OFF
[ "${1:-}" = "--bench" ] && bench=ON
emcmake cmake -S web -B build-web/cmake -DCMAKE_BUILD_TYPE=Release -DPAGE_DIR="$PWD/build-web" \
    -DSTERNHATZ_WEB_BENCH=$bench > /dev/null
cmake --build build-web/cmake -j"${WEB_JOBS:-2}"

cat <<EOT

The page is in build-web/. Serve it from there and open it in a browser:
    cd build-web && python3 -m http.server 8000 --bind 127.0.0.1
    then http://127.0.0.1:8000/
(Opened as a file, the page cannot load game.wasm: it needs a web server.)
EOT
