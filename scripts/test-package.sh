#!/usr/bin/env bash
# Tests the game as players get it (tests/package/package_test.py): makes the
# Debian package and the portable archive (scripts/package.sh), installs the
# package with apt into a clean Debian 12 root and plays it there under an X
# server of the test, then plays the archive unpacked into a path with spaces.
#
# The root is a minimal Debian 12 (mmdebstrap, variant apt) kept as a tarball
# in STERNHATZ_ROOT_CACHE (default ~/.cache/sternhatz-2d) and made again when
# it is missing or older than a week; apt pulls the package's dependencies
# from the package registry on every run. Needs root (mmdebstrap, chroot).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=STERNHATZ_ROOT_CACHE,STERNHATZ_WERROR,JOBS "$0" "$@"; fi
scripts/install-deps.sh --with-tests --package-tests

scripts/package.sh

cache=${STERNHATZ_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sternhatz-2d}
root_tar="$cache/debian12-apt-root.tar"
mkdir -p "$cache"
if [ -z "$(find "$root_tar" -mtime -7 2>/dev/null)" ]; then
    echo "Making a clean Debian 12 root (mmdebstrap, variant apt) in $root_tar"
    start=$(date +%s)
    # mmdebstrap tells the format from the name's ending.
    mmdebstrap --quiet --variant=apt --mode=root bookworm "$cache/new-root.tar"
    mv "$cache/new-root.tar" "$root_tar"
    echo "The root took $(($(date +%s) - start)) s ($(du -m "$root_tar" | cut -f1) MB)"
fi

passed=0
failed=0
for case in installed portable; do
    if python3 tests/package/package_test.py --packages build-package --root-tar "$root_tar" "$case"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
