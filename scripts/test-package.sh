#!/usr/bin/env bash
# Tests the game as players get it (tests/package/package_test.py): makes the
# Debian package and the portable archive (scripts/package.sh), installs the
# package with apt into a clean Debian 12 root and plays it there under an X
# server of the test, then plays the archive unpacked into a path with spaces.
# Builds fail on a warning when STERNHATZ_WERROR=1 (as in CI).
#
# The root is a minimal Debian 12 (scripts/debian-root.sh: mmdebstrap,
# variant apt) kept as a tarball in STERNHATZ_ROOT_CACHE (default
# ~/.cache/sternhatz-2d) and made again when it is missing or older than a
# week; apt pulls the package's dependencies
# from the package registry on every run. Needs root (mmdebstrap, chroot).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=STERNHATZ_ROOT_CACHE,STERNHATZ_WERROR,JOBS "$0" "$@"; fi
scripts/install-deps.sh --with-tests --package-tests

scripts/package.sh

root_tar=$(scripts/debian-root.sh)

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
