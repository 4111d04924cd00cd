#!/usr/bin/env bash
# Compiles the locales the tests run under into a folder of the build's own, so that no root
# access and no system-wide locale generation is needed: point LOCPATH at the folder and the C
# library finds them. A locale that can't be made fails the build: a test asking for a missing
# locale would silently run under "C" instead.
#   make-locales.sh <folder> <locale>...      (e.g. fr_FR.UTF-8)
set -euo pipefail
folder="$1"
shift
mkdir -p "$folder"
for name in "$@"; do
    [ -f "$folder/$name/LC_NUMERIC" ] && continue
    # localedef exits 1 for mere warnings about the source; the check below decides.
    localedef -i "${name%%.*}" -f "${name#*.}" "$folder/$name" 2>/dev/null || true
    if [ ! -f "$folder/$name/LC_NUMERIC" ]; then
        echo "make-locales.sh: could not compile $name (is the 'locales' package installed?)" >&2
        exit 1
    fi
done
