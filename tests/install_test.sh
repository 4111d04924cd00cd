#!/usr/bin/env bash
# Installs the built program into a scratch prefix and uses it as a desktop user would: the
# desktop entry and the metainfo validate, turret files get their own type, the program keeps its
# settings in the user's configuration folder (even run by a user who could write into the
# prefix) and reads them back at the next start, the help is found in the data folder, and the
# Debian package holds all of it, names what it depends on and passes lintian without an error or a warning.
#
# Usage: install_test.sh <build folder> <source folder> <tst_programfolders executable>
set -uo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
folders_test=$(realpath "$3")
app_id=io.github.korvane.Korvane

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { # check <description> <command>...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# --- Install -------------------------------------------------------------------------------------
prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install"
    finish
fi
pass "cmake --install"

installed=(
    bin/korvane
    share/korvane/Aide.rtf
    share/applications/$app_id.desktop
    share/metainfo/$app_id.metainfo.xml
    share/icons/hicolor/scalable/apps/korvane.svg
    share/mime/packages/$app_id.xml
    share/doc/korvane/copyright
    share/doc/korvane/changelog.gz
    share/man/man1/korvane.1.gz
)
for size in 16 32 48 64 128 256; do installed+=("share/icons/hicolor/${size}x${size}/apps/korvane.png"); done
for f in "${installed[@]}"; do check "installed $f" test -s "$prefix/$f"; done
check "bin/korvane is executable" test -x "$prefix/bin/korvane"
check "the installed help is the program's" cmp -s "$prefix/share/korvane/Aide.rtf" "$source/resources/Aide.rtf"
check "desktop-file-validate" desktop-file-validate "$prefix/share/applications/$app_id.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
check "the metainfo launches the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
    "$prefix/share/metainfo/$app_id.metainfo.xml"
check "the help is found in the data folder" \
    env KORVANE_INSTALLED_PREFIX="$prefix" QT_QPA_PLATFORM=offscreen "$folders_test" helpDocumentInInstalledTree
desktop=$prefix/share/applications/$app_id.desktop
check "the desktop entry passes the file to open" grep -qx 'Exec=korvane %f' "$desktop"
check "the desktop entry opens turret files" grep -qx 'MimeType=application/x-korvane-turret;' "$desktop"
main_categories=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
    grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility')
check "the desktop entry names one main category" test "$main_categories" -eq 1
check "the copyright file names the licence" \
    grep -q '^License: GPL-3.0-or-later' "$prefix/share/doc/korvane/copyright"
check "the copyright file points to the common licence text" \
    grep -q '/usr/share/common-licenses/GPL-3' "$prefix/share/doc/korvane/copyright"
check "the manual page reads without a formatting warning" \
    sh -c "gzip -dc '$prefix/share/man/man1/korvane.1.gz' | groff -man -Tutf8 -ww -z 2>&1 | (! grep .)"
check "the changelog is for this version" \
    sh -c "gzip -dc '$prefix/share/doc/korvane/changelog.gz' | head -n 1 | grep -q '^korvane (1.4.0) '"

# The desktop learns the turret files' type from the installed package definition.
if update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1; then
    printf '30\r\n20\r\n3\r\n' >"$work/tir.clc"
    type=$(cd "$work" && env XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/no-data-home" \
        xdg-mime query filetype tir.clc 2>&1)
    check "xdg-mime gives the turret files' type (got '$type')" test "$type" = application/x-korvane-turret
else
    cat "$work/mime.log"
    fail "update-mime-database"
fi

# --- Run by a user who may write into the prefix (root, for the packaged program) ----------------
# Installed, the program keeps its settings in that user's configuration folder all the same.
writer_home=$work/writer
mkdir -p "$writer_home/run"
touch "$work/before-writer"
chmod 700 "$writer_home/run"
env -i PATH=/usr/bin:/bin HOME="$writer_home" XDG_RUNTIME_DIR="$writer_home/run" QT_QPA_PLATFORM=offscreen \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    "$prefix/bin/korvane" >"$work/writer.log" 2>&1 &
writer=$!
pids+=("$writer")
for ((i = 0; i < 600; i++)); do
    [ -s "$writer_home/.config/Korvane/Korvane.ini" ] && break
    kill -0 "$writer" 2>/dev/null || break
    sleep 0.1
done
check "run by a user who may write there, the settings go to the configuration folder" \
    cmp -s "$writer_home/.config/Korvane/Korvane.ini" "$source/tests/data/first_start.ini"
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
check "run by a user who may write there, nothing is written into the prefix" \
    test -z "$(find "$prefix" -newer "$work/before-writer" -print -quit)"

# --- Run as a user who cannot write into the program's folder ------------------------------------
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
chmod -R a-w "$prefix"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    # Root may write anywhere: run as the unprivileged user nobody instead.
    chown -R nobody: "$home"
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
fi
run_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen
         LANG=C.UTF-8 LC_ALL=C.UTF-8 ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
start() { # start <log>: starts the installed program in the background, its id in $program
    "${as_user[@]}" "${run_env[@]}" "$prefix/bin/korvane" >"$1" 2>&1 &
    program=$!
    pids+=("$program")
}
stop() {
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
}
wait_for() { # wait_for <command>...: true once the command holds, false after 60 s or if the program ended
    local i
    for ((i = 0; i < 600; i++)); do
        "$@" && return 0
        kill -0 "$program" 2>/dev/null || { "$@"; return; }
        sleep 0.1
    done
    return 1
}
first_line_is() { [ "$(head -n 1 "$2" 2>/dev/null | tr -d '\r')" = "$1" ]; }

settings=$home/.config/Korvane/Korvane.ini
start "$work/first.log"
# The first start lays out the settings file, then waits at its first input box.
check "first start writes the settings in the configuration folder" \
    wait_for cmp -s "$settings" "$source/tests/data/first_start.ini"
check "first start is still running, waiting for an answer" kill -0 "$program"
stop
check "nothing was written beside the executable" test ! -e "$prefix/bin/Korvane.ini"

# The next start reads the settings back: it reloads the last turret file without asking and
# writes it back in the current layout.
turret=$home/legacy.clc
cp "$source/tests/data/legacy.clc" "$turret"
[ "$(id -u)" -eq 0 ] && chown nobody: "$turret"
sed -i "s|^Nom=\r\$|Nom=$turret\r|" "$settings"
check "the settings name the turret file" grep -q "^Nom=$turret" "$settings"
start "$work/second.log"
check "the next start reloads the last turret file and rewrites it" \
    wait_for first_line_is "droite => gauche" "$turret"
stop
for log in "$work/first.log" "$work/second.log"; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
done

# --- Debian package ------------------------------------------------------------------------------
packages=$work/packages
if ! (cd "$build" && cpack -G DEB -B "$packages") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB"
    finish
fi
deb=$packages/korvane_1.4.0_$(dpkg --print-architecture).deb
check "cpack builds $(basename "$deb")" test -s "$deb"
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for f in "${installed[@]}"; do
    check "the package holds /usr/$f" grep -qx "\./usr/$f" <<<"$contents"
done
info=$(dpkg-deb -I "$deb")
echo "$info"
depends=$(sed -n 's/^ Depends: //p' <<<"$info" | tr ',' '\n' | sed 's/^ *//; s/ .*//')
check "Package: korvane" grep -qx " Package: korvane" <<<"$info"
check "the package names a maintainer" grep -qE "^ Maintainer: .+ <.+@.+>$" <<<"$info"
check "Version: 1.4.0" grep -qx " Version: 1.4.0" <<<"$info"
for needed in fonts-liberation2 qt6-translations-l10n; do
    check "depends on $needed" grep -qx "$needed" <<<"$depends"
done
# Every library the program links to comes with a package the package depends on.
for lib in $(readelf -d "$prefix/bin/korvane" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib {print $NF; exit}')
    owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)
    check "depends on $owner for $lib" grep -qx "$owner" <<<"$depends"
done

# lintian: no error and no warning (notes are shown, not counted).
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
    lintian_status=$?
    cat "$work/lintian.log"
    check "lintian reports no error and no warning" \
        test "$lintian_status" -eq 0 -a -z "$(grep -E '^(E|W): ' "$work/lintian.log")"
else
    fail "lintian is not installed (bash scripts/setup.sh)"
fi

finish
