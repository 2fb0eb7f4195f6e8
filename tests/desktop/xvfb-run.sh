#!/usr/bin/env bash
# Runs a command under an X server of its own (Xvfb) and stops the server
# afterwards; the command's exit status is the script's.
#
#   tests/desktop/xvfb-run.sh [--screen WxH]... -- COMMAND [ARG]...
#
# The server takes a free display number and COMMAND finds it in DISPLAY.
# --screen sets the screen's size (24-bit colour, default 1024x768); more than
# one give more X screens joined by Xinerama, though SDL, which asks RandR,
# still sees one display. The server has no window manager, no GPU and no
# vertical retrace.
set -euo pipefail

screens=()
while [ $# -gt 0 ]; do
    case "$1" in
        --screen) screens+=("$2"); shift 2 ;;
        --) shift; break ;;
        *) echo "usage: $0 [--screen WxH]... -- COMMAND [ARG]..." >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--screen WxH]... -- COMMAND [ARG]..." >&2; exit 2; }
[ ${#screens[@]} -gt 0 ] || screens=(1024x768)

args=(-nolisten tcp -noreset)
for i in "${!screens[@]}"; do args+=(-screen "$i" "${screens[$i]}x24"); done
[ ${#screens[@]} -gt 1 ] && args+=(+xinerama)

# Xvfb writes its display number to the pipe once it accepts clients.
dir=$(mktemp -d)
mkfifo "$dir/ready"
exec {ready}<>"$dir/ready"
Xvfb -displayfd "$ready" "${args[@]}" 2>"$dir/xvfb.log" &
server=$!
stop() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$dir"
}
trap stop EXIT
if ! read -r -t 20 -u "$ready" display; then
    echo "xvfb-run.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
exec {ready}>&-

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
