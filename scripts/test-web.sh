#!/usr/bin/env bash
# The browser tests: builds the page (scripts/web.sh) and the headless runner
# it is compared with, installs Chromium and the test's node packages when
# they are missing, and runs tests/web in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --web-tests
scripts/web.sh > /dev/null

# The headless runner of the same sources, for the frame comparison.
# The headless runner of the same sources, for the frame comparison.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target sternhatz-headless game_data

cd tests/web
npm ci --no-audit --no-fund --loglevel=error
WEB_DIR="$PWD/../../build-web" RUNNER="$PWD/../../build/bin/sternhatz-headless" \
    DATA_DIR="$PWD/../../build/bin" npm test
