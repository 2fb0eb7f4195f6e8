#!/usr/bin/env bash
# Makes a clean minimal Debian 12 root (mmdebstrap, variant apt) for the
# package tests, kept as a tarball in STERNHATZ_ROOT_CACHE (default
# ~/.cache/sternhatz-2d) and made again when it is missing or older than a
# week, and prints the tarball's path. Needs root.
# Usage: debian-root.sh [ARCH]   this machine's architecture, or another one
#                                 whose programs binfmt_misc runs (arm64)
set -euo pipefail
arch=${1:-}
cache=${STERNHATZ_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sternhatz-2d}
root_tar="$cache/debian12${arch:+-$arch}-apt-root.tar"
mkdir -p "$cache"
if [ -z "$(find "$root_tar" -mtime -7 2>/dev/null)" ]; then
    echo "Making a clean ${arch:+$arch }Debian 12 root (mmdebstrap, variant apt) in $root_tar" >&2
    start=$(date +%s)
    # mmdebstrap tells the format from the name's ending.
    mmdebstrap --quiet --variant=apt --mode=root ${arch:+--arch="$arch"} bookworm \
        "$cache/new${arch:+-$arch}-root.tar" >&2
    mv "$cache/new${arch:+-$arch}-root.tar" "$root_tar"
    echo "The root took $(($(date +%s) - start)) s ($(du -m "$root_tar" | cut -f1) MB)" >&2
fi
echo "$root_tar"
