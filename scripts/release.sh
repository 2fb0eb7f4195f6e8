#!/usr/bin/env bash
# Writes everything a release holds into dist/, all named with the game's
# version (CMake's project version):
#   sternhatz-2d_VERSION_amd64.deb                the Debian package        (scripts/package.sh)
#   sternhatz-2d-VERSION-linux-x86_64.tar.gz      the portable Linux game   (scripts/package.sh)
#   sternhatz-2d_VERSION_arm64.deb                the same two for 64-bit ARM
#   sternhatz-2d-VERSION-linux-aarch64.tar.gz     (scripts/package.sh --arch arm64)
#   sternhatz-2d-VERSION-web.zip                  the browser build, static files (scripts/web.sh)
#   sternhatz-2d-VERSION-windows.zip              the Windows build         (scripts/windows.sh)
#   screenshot.png                                the picture the AppStream metadata names
#   SHA256SUMS                                    sha256sum's list of all of them
# Each build installs what it is missing. SCREENSHOT_URL must say where
# screenshot.png will be published: the AppStream metadata names it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --release

scripts/package.sh --release
scripts/package.sh --release --arch arm64
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/cmake/CMakeCache.txt)
scripts/web.sh
scripts/windows.sh

rm -rf dist
mkdir -p dist
for packages in build-package build-package-arm64; do
    cp "$packages"/sternhatz-2d_"$version"_*.deb "$packages"/sternhatz-2d-"$version"-linux-*.tar.gz dist/
done
cp docs/screenshot.png dist/

# The page as it is served: its static files in one folder, nothing of the build (cmake/) and
# no benchmark page; beside them README.txt and LIESMICH.txt say how to serve it.
web="sternhatz-2d-$version-web"
rm -rf build-web/release && mkdir -p "build-web/release/$web"
find build-web -maxdepth 1 -type f ! -name 'bench*' -exec cp -t "build-web/release/$web/" {} +
cp LICENSE "build-web/release/$web/LICENSE.txt"
cp web/README.txt web/LIESMICH.txt "build-web/release/$web/"
[ -f "build-web/release/$web/index.html" ] || { echo "release.sh: no page in build-web/" >&2; exit 1; }
(cd build-web/release && zip -q -X -r "../../dist/$web.zip" "$web")

if [ -f build-win/Sternhatz-2D-windows.zip ]; then
    cp build-win/Sternhatz-2D-windows.zip "dist/sternhatz-2d-$version-windows.zip"
fi

(cd dist && sha256sum -- * > SHA256SUMS)
echo "dist/:"
(cd dist && ls -l --block-size=K -- *)
