#!/bin/sh
# The game over the null backend starts, plays its frames and ends by itself:
# status 0, a protocol log that reaches its end, nothing on standard error.
# Usage: null_game.sh BIN_DIR
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "$bin"/*.bmp "$bin"/*.wav "$bin"/*.txt; do
    [ -f "$file" ] && [ "$(basename "$file")" != Protokoll.txt ] && cp "$file" "$work/"
done
cd "$work" || exit 1
timeout 60 "$bin/sternhatz-null" 2>stderr.txt
status=$?
fail=0
if [ $status -ne 0 ]; then
    echo "sternhatz-null ended with status $status"
    fail=1
fi
if [ -s stderr.txt ]; then
    echo "sternhatz-null wrote to standard error:"
    cat stderr.txt
    fail=1
fi
if [ ! -s Protokoll.txt ]; then
    echo "sternhatz-null wrote no protocol log"
    fail=1
fi
[ $fail -eq 0 ] || { echo "--- Protokoll.txt"; cat Protokoll.txt 2>/dev/null; }
exit $fail
