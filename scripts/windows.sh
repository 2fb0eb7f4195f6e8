#!/usr/bin/env bash
# Builds the game for 64-bit Windows: installs MinGW-w64 when it is missing
# (apt-get, with sudo when not root), cross-compiles the game over the Windows
# backends of platform/ and the headless runner into build-win/, and packs
# build-win/Sternhatz-2D-windows.zip: sternhatz.exe, the game's data files and
# a short LIESMICH.txt / README.txt, and the licence, LICENSE.txt. Runs on a
# plain Windows 7 or later; no runtime to install.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" > /dev/null
cmake --build build-win -j"${WIN_JOBS:-2}"

# The zip unpacks into one folder: the game, its files, and how to play.
stage=build-win/zip/Sternhatz-2D
rm -rf build-win/zip build-win/Sternhatz-2D-windows.zip
mkdir -p "$stage"
cp build-win/bin/sternhatz.exe "$stage/"
cp data/* "$stage/"
cp docs/windows/LIESMICH.txt docs/windows/README.txt "$stage/"
cp LICENSE "$stage/LICENSE.txt"
# Windows' own editor wants CR LF line ends.
sed -i 's/$/\r/' "$stage/LIESMICH.txt" "$stage/README.txt" "$stage/LICENSE.txt"
(cd build-win/zip && zip -q -X -r ../Sternhatz-2D-windows.zip Sternhatz-2D)

echo "build-win/Sternhatz-2D-windows.zip: unpack it and start Sternhatz-2D\\sternhatz.exe"
