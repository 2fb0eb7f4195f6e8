#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and be tested,
# skipping what is already there.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libgtest-dev libbenchmark-dev)
# The desktop tests run the real game under an X server of its own: Xvfb, input
# through xdotool, window lists from x11-utils, screenshots with ImageMagick,
# the X core fonts for SDL's message boxes, and Python for the suite itself.
packages+=(xvfb xauth xdotool x11-utils imagemagick xfonts-base python3)
if [ "${1:-}" = "--with-tools" ]; then
    # For the content check and listening to sounds.
    packages+=(sox)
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
