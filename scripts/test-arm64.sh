#!/usr/bin/env bash
# Tests the arm64 build under emulation: builds it (scripts/arm64.sh), lets
# this machine run arm64 programs through binfmt_misc and qemu-aarch64-static
# (registered for the run and taken away again), then runs
# - every test of the arm64 build but the desktop suite, through ctest under
#   qemu: the unit tests, the golden replay, the runner's tests and the
#   kernel-level autopilot test at NEON and with the plain loops;
# - replays recorded on one architecture and played on the other
#   (tests/arm64/replays_across.sh; the x86-64 build comes from build/,
#   made by scripts/test.sh when it is missing);
# - the arm64 package installed with apt into a clean arm64 Debian 12 root
#   run whole under emulation and played there under an X server, and the
#   portable archive (tests/package/package_test.py, as scripts/test-package.sh
#   does for amd64).
# Needs root (binfmt_misc, mmdebstrap, chroot).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=STERNHATZ_ROOT_CACHE,STERNHATZ_WERROR,JOBS,ARM64_JOBS "$0" "$@"; fi
scripts/install-deps.sh --arm64 --with-tests --package-tests --arm64-tests

scripts/arm64.sh
if [ ! -x build/bin/sternhatz-headless ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
    cmake --build build -j"${JOBS:-$(nproc)}" --target sternhatz-headless
fi

# ---- arm64 programs through binfmt_misc -----------------------------------------
binfmt=/proc/sys/fs/binfmt_misc
mounted=0
registered=0
cleanup() {
    [ "$registered" -eq 1 ] && echo -1 > "$binfmt/qemu-aarch64"
    [ "$mounted" -eq 1 ] && umount "$binfmt"
    return 0
}
trap cleanup EXIT
if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
    mounted=1
fi
if [ ! -e "$binfmt/qemu-aarch64" ]; then
    # Debian's registration of qemu-aarch64-static (F: the interpreter is
    # opened now, so it also runs the programs of a chroot).
    cat /usr/lib/binfmt.d/qemu-aarch64.conf > "$binfmt/register"
    registered=1
fi

failed=()
step() {
    local name=$1
    shift
    local start
    start=$(date +%s)
    if "$@"; then
        echo "== $name: passed in $(($(date +%s) - start)) s"
    else
        echo "== $name: FAILED after $(($(date +%s) - start)) s"
        failed+=("$name")
    fi
}
step "arm64 tests under qemu" \
    sh -c "cd build-arm64 && ctest --output-on-failure -LE desktop -j${ARM64_JOBS:-2} --timeout 900"
step "replays across the architectures" tests/arm64/replays_across.sh build/bin build-arm64/bin

# ---- the arm64 package ------------------------------------------------------------
scripts/package.sh --arch arm64
root_tar=$(scripts/debian-root.sh arm64)
for case in installed portable; do
    step "arm64 package: $case" python3 tests/package/package_test.py \
        --packages build-package-arm64 --root-tar "$root_tar" "$case"
done

if [ ${#failed[@]} -ne 0 ]; then
    printf 'test-arm64.sh: failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "test-arm64.sh: all passed"
