#!/usr/bin/env bash
# Builds the game for players and packs it twice into build-package/:
#   sternhatz-2d_VERSION_amd64.deb      the Debian package (launcher /usr/games/sternhatz-2d,
#                                       data in /usr/share/games/sternhatz-2d/, menu entry,
#                                       icons, AppStream metadata, man page; Depends computed
#                                       by dpkg-shlibdeps)
#   sternhatz-2d-VERSION-linux-x86_64.tar.gz   the same game, launcher and data in one folder,
#                                       runnable from wherever it is unpacked (it needs SDL 2)
# and checks the package with desktop-file-validate, appstreamcli and lintian,
# failing on any error they report and on any warning of appstreamcli's but
# the one named below. The version is CMake's project version.
#
# The AppStream metadata names its screenshot by URL: SCREENSHOT_URL sets it
# (the release puts screenshot.png beside the packages, see scripts/release.sh).
# Without it the address is a placeholder, which --release refuses.
#
# With --arch arm64 the game is cross-compiled for 64-bit ARM
# (cmake/aarch64-linux-gnu.cmake) into build-package-arm64/:
# sternhatz-2d_VERSION_arm64.deb, whose Depends dpkg-shlibdeps takes from the
# arm64 libraries multiarch installs, and sternhatz-2d-VERSION-linux-aarch64.tar.gz.
set -euo pipefail
cd "$(dirname "$0")/.."
release=false
target=native
while [ $# -gt 0 ]; do
    case "$1" in
        --release) release=true ;;
        --arch)
            [ "${2:-}" = arm64 ] || { echo "package.sh: --arch knows only arm64" >&2; exit 2; }
            target=arm64
            shift
            ;;
        *) echo "usage: $0 [--release] [--arch arm64]" >&2; exit 2 ;;
    esac
    shift
done
scripts/install-deps.sh --package

out=build-package
cross=()
strip=strip
machine=$(uname -m)
label=x86-64
if [ "$target" = arm64 ]; then
    scripts/install-deps.sh --arm64
    out=build-package-arm64
    cross=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
    strip=aarch64-linux-gnu-strip
    machine=aarch64
    label=arm64
    # dpkg-buildflags, dpkg-shlibdeps and the package name the arm64 host.
    eval "$(dpkg-architecture -a arm64 -s 2> /dev/null)"
fi

# Debian's hardening flags (stack protector, fortified calls, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$out/cmake" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release -DSTERNHATZ_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build "$out/cmake" -j"${JOBS:-$(nproc)}" --target sternhatz
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/cmake/CMakeCache.txt")
[ -n "$version" ] || { echo "package.sh: no project version in the CMake cache" >&2; exit 1; }
arch=$(dpkg-architecture -q DEB_HOST_ARCH 2> /dev/null)
# The date of the last commit, so the same sources give the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
placeholder=https://sternhatz-2d.example/releases/$version/screenshot.png
screenshot_url=${SCREENSHOT_URL:-$placeholder}
case $screenshot_url in
    https://*) ;;
    *) echo "package.sh: SCREENSHOT_URL must be an https address, not '$screenshot_url'" >&2; exit 1 ;;
esac
if [ "$release" = true ] && [ "$screenshot_url" = "$placeholder" ]; then
    echo "package.sh: a release needs SCREENSHOT_URL, the address where screenshot.png is published" >&2
    exit 1
fi

# The notes of this version in NEWS.md: its "- " items, each on one line.
news_items() {
    awk -v version="$version" '
        /^## / { inside = ($2 == version); next }
        !inside { next }
        /^- / { if (item != "") print item; item = substr($0, 3); next }
        /^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
        { if (item != "") print item; item = "" }
        END { if (item != "") print item }' NEWS.md
}
[ -n "$(news_items)" ] || { echo "package.sh: NEWS.md has no notes for $version" >&2; exit 1; }

# fill TEMPLATE OUTPUT KEY=VALUE...: @KEY@ replaced by VALUE.
fill() {
    local template=$1 output=$2
    shift 2
    local args=()
    for pair in "$@"; do args+=(-e "s|@${pair%%=*}@|${pair#*=}|g"); done
    sed "${args[@]}" "$template" > "$output"
}

# The game without its debugging symbols and the compiler's notes.
put_game() {
    install -D -m 0755 "$out/cmake/bin/sternhatz" "$1"
    "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$1"
}
put_data() { install -d -m 0755 "$1" && install -m 0644 data/* "$1"; }

# ---- the Debian package ------------------------------------------------------
name=sternhatz-2d
# Laid out as a Debian source tree expects it, for dpkg-shlibdeps.
tree="$out/deb"
root="$tree/debian/$name"
rm -rf "$tree"
put_game "$root/usr/lib/games/$name/sternhatz"
put_data "$root/usr/share/games/$name"
install -d -m 0755 "$root/usr/games"
fill packaging/sternhatz-2d.in "$root/usr/games/$name" \
    GAME=../lib/games/$name/sternhatz DATA=../share/games/$name
chmod 0755 "$root/usr/games/$name"
install -D -m 0644 packaging/sternhatz-2d.desktop "$root/usr/share/applications/$name.desktop"
install -d -m 0755 "$root/usr/share/metainfo"
fill packaging/sternhatz-2d.metainfo.xml "$root/usr/share/metainfo/$name.metainfo.xml" \
    VERSION="$version" DATE="$date" SCREENSHOT_URL="$screenshot_url"
# The icons are the player's ship (Bild1.bmp, 32 x 32) on a transparent
# ground: 8 and 4 times its size pixel for pixel, and 48 px filtered down.
for size in 256 128 48; do
    install -d -m 0755 "$root/usr/share/icons/hicolor/${size}x$size/apps"
    icon="$root/usr/share/icons/hicolor/${size}x$size/apps/$name.png"
    if [ "$size" -ge 128 ]; then
        convert data/Bild1.bmp -transparent black -filter point -resize "${size}x$size" -strip "$icon"
    else
        convert "$root/usr/share/icons/hicolor/256x256/apps/$name.png" -filter Lanczos \
            -resize "${size}x$size" -strip "$icon"
    fi
    chmod 0644 "$icon"
done
install -d -m 0755 "$root/usr/share/man/man6" "$root/usr/share/doc/$name"
fill packaging/sternhatz-2d.6 "$root/usr/share/man/man6/$name.6" VERSION="$version" DATE="$date"
gzip -9n "$root/usr/share/man/man6/$name.6"
install -m 0644 packaging/copyright "$root/usr/share/doc/$name/copyright"
# What a player reads: the README, the level format and the release notes.
for doc in README.md docs/levels.md NEWS.md; do
    gzip -9nc "$doc" > "$root/usr/share/doc/$name/${doc##*/}.gz"
    chmod 0644 "$root/usr/share/doc/$name/${doc##*/}.gz"
done
install -D -m 0644 packaging/lintian-overrides "$root/usr/share/lintian/overrides/$name"
cat > "$out/changelog" <<EOT
$name ($version) unstable; urgency=medium

$(news_items | while IFS= read -r item; do printf '%s\n' "$item" | fmt -w 74 | sed '1s/^/  * /; 2,$s/^/    /'; done)

 -- Sternhatz-2D developers <sternhatz-2d@users.noreply.invalid>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
EOT
gzip -9nc "$out/changelog" > "$root/usr/share/doc/$name/changelog.gz"
chmod 0644 "$root/usr/share/doc/$name/changelog.gz"

# Depends: the libraries the game links, as dpkg-shlibdeps names their packages.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" > "$tree/debian/control"
depends=$(cd "$tree" && dpkg-shlibdeps -O "debian/$name/usr/lib/games/$name/sternhatz" |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

install -d -m 0755 "$root/DEBIAN"
cat > "$root/DEBIAN/control" <<EOT
Package: $name
Version: $version
Architecture: $arch
Maintainer: Sternhatz-2D developers <sternhatz-2d@users.noreply.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: games
Priority: optional
Description: small top-down space shooter
 Your ship sits near the bottom of the screen and fires lasers and a limited
 stock of rockets up the screen; hunters, drifters, gunners and one boss per
 level come down from the top. Three levels, keyboard, mouse and gamepad,
 full screen or in a window.
 .
 The game runs in the player's own folder, ~/.local/share/sternhatz-2d,
 where a level or image file of the player's takes the place of the
 shipped one.
EOT
(cd "$root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb="$out/${name}_${version}_$arch.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null

# ---- the portable archive ----------------------------------------------------
folder="$name-$version-linux-$machine"
portable="$out/portable/$folder"
rm -rf "$out/portable"
put_game "$portable/lib/sternhatz"
put_data "$portable/data"
fill packaging/sternhatz-2d.in "$portable/$name" GAME=lib/sternhatz DATA=data
chmod 0755 "$portable/$name"
install -m 0644 "$root/usr/share/icons/hicolor/256x256/apps/$name.png" "$portable/$name.png"
install -m 0644 LICENSE "$portable/LICENSE"
install -d -m 0755 "$portable/doc"
install -m 0644 README.md docs/levels.md NEWS.md "$portable/doc/"
cat > "$portable/README.txt" <<EOT
Sternhatz-2D $version for Linux ($label)

Start the game with ./$name in this folder (or from anywhere with its full
path); ./$name --help lists the options. It needs SDL 2 (on Debian and
Ubuntu: apt install libsdl2-2.0-0).

The game runs in your own folder, \$XDG_DATA_HOME/sternhatz-2d (by default
~/.local/share/sternhatz-2d), where it writes its log, Protokoll.txt. A level,
image or sound file you put there under the name of one in data/ is used
instead of it, and is never overwritten. How to write a level: doc/levels.md;
the rest of the game's documentation: doc/README.md, this release: doc/NEWS.md.

Sternhatz-2D is free software under the MIT licence (see LICENSE).
EOT
tarball="$out/$folder.tar.gz"
tar -C "$out/portable" --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$folder" | gzip -9n > "$tarball"

# ---- the checks --------------------------------------------------------------
desktop-file-validate "$root/usr/share/applications/$name.desktop"
# Any error or warning of appstreamcli's stops the package, but one: the component's ID is
# the package's and the menu entry's name, sternhatz-2d, not a reverse domain name (there is
# no domain of the game's to take one from, and a new ID would be a new application to
# software centres).
appstream=$(appstreamcli validate --no-net --no-color "$root/usr/share/metainfo/$name.metainfo.xml" || true)
if grep '^[EW]:' <<< "$appstream" | grep -qv '^W: [^ ]* cid-desktopapp-is-not-rdns '; then
    echo "$appstream" >&2
    echo "package.sh: appstreamcli reports errors or warnings" >&2
    exit 1
fi
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null || true)
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -q '^E:' <<< "$lintian_out"; then echo "package.sh: lintian reports errors" >&2; exit 1; fi

echo "$deb ($(du -k "$deb" | cut -f1) KB)"
echo "$tarball ($(du -k "$tarball" | cut -f1) KB)"
