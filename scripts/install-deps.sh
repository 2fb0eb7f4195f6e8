#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and be tested,
# skipping what is already there.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libgtest-dev libbenchmark-dev)
if [ "${1:-}" = "--with-tools" ]; then
    # For the content check and looking at screenshots and sounds.
    packages+=(imagemagick sox xvfb xauth)
elif [ "${1:-}" = "--web" ]; then
    # The browser build alone (scripts/web.sh).
    packages=(emscripten cmake make)
elif [ "${1:-}" = "--web-tests" ]; then
    # The browser build and its tests in headless Chromium (scripts/test-web.sh).
    packages+=(emscripten chromium)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
