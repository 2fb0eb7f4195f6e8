#!/usr/bin/env bash
# The browser tests: builds the page (scripts/web.sh) and the headless runner
# it is compared with, installs Chromium and the test's node packages when
# they are missing, and runs tests/web in headless Chromium. It builds the
# browser's render benchmark too (scripts/web.sh --bench), without running it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --web-tests
# The page, and the render benchmark with it, so that CI sees it build.
scripts/web.sh --bench > /dev/null

# The headless runner of the same sources, for the frame comparison.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target sternhatz-headless game_data

cd tests/web
npm ci --no-audit --no-fund --loglevel=error
WEB_DIR="$PWD/../../build-web" RUNNER="$PWD/../../build/bin/sternhatz-headless" \
    DATA_DIR="$PWD/../../build/bin" npm test
