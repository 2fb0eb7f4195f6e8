#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and be tested,
# skipping what is already there.
set -euo pipefail

packages=(g++ cmake make pkg-config libsdl2-dev libgtest-dev libbenchmark-dev)
video=(libavformat-dev libavcodec-dev libswscale-dev libswresample-dev)
for option in "$@"; do
    case "$option" in
        # For the tests: the desktop suite runs the real game under an X server of
        # its own (Xvfb, input through xdotool, window lists from x11-utils,
        # screenshots with ImageMagick, the X core fonts for SDL's message boxes,
        # Python for the suite itself); the video tests make videos with the
        # runner and read them with ffprobe and ffmpeg.
        --with-tests) packages+=(xvfb xauth xdotool x11-utils imagemagick xfonts-base python3
                                 "${video[@]}" ffmpeg) ;;
        # The headless runner's videos (--video): FFmpeg's libraries.
        --with-video) packages+=("${video[@]}") ;;
        # For the content check and listening to sounds.
        --with-tools) packages+=(sox) ;;
        # For the libFuzzer targets: clang with its sanitizer and fuzzer runtimes.
        --with-fuzz) packages+=(clang libclang-rt-dev) ;;
        # For the format check (scripts/format.sh).
        --with-format) packages+=(clang-format) ;;
        # The Debian package and the portable archive (scripts/package.sh): dpkg-shlibdeps,
        # ImageMagick for the icons, and the checkers of the package and its metadata.
        --package) packages+=(dpkg-dev imagemagick lintian desktop-file-utils appstream) ;;
        # The package's own test (scripts/test-package.sh): a clean Debian root made with
        # mmdebstrap, and the X server, xdotool and window lists the play under it needs.
        --package-tests) packages+=(mmdebstrap xvfb xauth xdotool x11-utils xfonts-base python3) ;;
        # A release (scripts/release.sh): the browser build and the Windows build go into zips.
        --release) packages+=(zip) ;;
        # The browser build alone (scripts/web.sh).
        --web) packages=(emscripten cmake make) ;;
        # The browser build and its tests in headless Chromium (scripts/test-web.sh).
        --web-tests) packages+=(emscripten chromium) ;;
        # The Windows build alone (scripts/windows.sh): MinGW-w64 with posix threads.
        --windows) packages=(g++-mingw-w64-x86-64-posix cmake make zip) ;;
        # The Windows build's tests under Wine (scripts/test-windows.sh): Wine, an X
        # server with Mesa's software GL for Direct3D, xdotool and ImageMagick.
        --windows-tests) packages+=(wine wine64 fonts-wine xvfb xauth xdotool x11-utils
                                    imagemagick libgl1-mesa-dri python3) ;;
        # The arm64 build (scripts/arm64.sh): the cross compiler, Debian's arm64 SDL2 and
        # GoogleTest beside the amd64 ones (multiarch), and qemu to run the tests.
        --arm64) packages=(g++-aarch64-linux-gnu cmake make pkg-config libsdl2-dev:arm64
                           libgtest-dev:arm64 qemu-user) ;;
        # The arm64 build's benchmarks, for counting instructions under qemu
        # (scripts/count-arm64.sh).
        --arm64-bench) packages+=(libbenchmark-dev:arm64 qemu-user) ;;
        # The arm64 build's tests (scripts/test-arm64.sh): the package tools, and an arm64
        # Debian root run whole under emulation (qemu-user-static through binfmt_misc).
        --arm64-tests) packages+=(qemu-user-static mmdebstrap arch-test dpkg-dev xvfb xauth xdotool
                                  x11-utils xfonts-base python3) ;;
        *) echo "install-deps.sh: unknown option '$option'" >&2; exit 2 ;;
    esac
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# Packages of another architecture (name:arch) need it known to dpkg first.
for p in "${packages[@]}"; do
    case "$p" in
        *:*)
            arch=${p#*:}
            if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
                echo "Adding the architecture $arch to dpkg"
                "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
            fi
            ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
