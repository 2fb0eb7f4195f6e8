#!/usr/bin/env bash
# Formats every C++ file the repository tracks with .clang-format.
# With --check nothing is rewritten: the files that differ are listed and the
# script fails when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    differ=()
    for f in "${files[@]}"; do
        clang-format --style=file "$f" | cmp -s - "$f" || differ+=("$f")
    done
    if [ ${#differ[@]} -ne 0 ]; then
        echo "format.sh: these files differ from .clang-format (scripts/format.sh rewrites them):" >&2
        printf '  %s\n' "${differ[@]}" >&2
        exit 1
    fi
    echo "format.sh: all ${#files[@]} files follow .clang-format"
else
    clang-format --style=file -i "${files[@]}"
fi
