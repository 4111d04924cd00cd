#!/bin/sh
# Runs a test program under an X server, a session bus and an accessibility bus of its own. The
# accessibility bus puts its socket in the user's runtime folder, so each run gets a fresh one:
# two runs at once would otherwise share, and then lose, the same socket.
set -eu
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
dbus-run-session -- xvfb-run -a "$@"
