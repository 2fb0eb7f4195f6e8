#!/bin/sh
# SDL2 stays inside the SDL2 backend: no other platform code includes it, and
# the programs over the headless backend do not load it.
# Usage: sdl_free.sh SOURCE_DIR PROGRAM...
set -u
source_dir=$1
shift
status=0
found=$(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]SDL' "$source_dir/platform" "$source_dir/tools" \
    | grep -v '/sdl/')
if [ -n "$found" ]; then
    echo "SDL2 included outside platform/*/sdl/:"
    echo "$found"
    status=1
fi
for program in "$@"; do
    # ldd reads only this machine's own programs; another architecture's (run
    # through binfmt_misc) lists its libraries when its own loader is asked to.
    if ! libraries=$(ldd "$program" 2> /dev/null) &&
        ! { readelf -d "$program" 2> /dev/null | grep -q NEEDED &&
            libraries=$(LD_TRACE_LOADED_OBJECTS=1 "$program"); }; then
        echo "ldd cannot read $program"
        status=1
    elif echo "$libraries" | grep -qi 'libSDL'; then
        echo "$program loads SDL2:"
        echo "$libraries" | grep -i 'libSDL'
        status=1
    fi
done
exit $status
