#!/bin/sh
# Runs a command on an Xvfb of its own, once that server takes connections.
#   -displayfd  the server picks a display number none holds (every socket of it, the abstract
#               one that other mount namespaces on the machine share too) and writes it only
#               when it is ready: no number guessed, no waiting on a signal or a sleep;
#   -noreset    the server stays as it is when its last client leaves: a reset drops a client
#               that is connecting at that moment, the next window of a test opening windows
#               one after another.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-xvfb.XXXXXX") || exit 1
server=
finish() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' HUP INT TERM

# The server takes every cookie in its file whatever display it names; the clients' entry
# names the display once its number is known.
cookie=$(mcookie) && : >"$dir/auth" && xauth -q -f "$dir/auth" add :0 . "$cookie" && mkfifo "$dir/number" || exit 1
Xvfb -displayfd 3 -noreset -auth "$dir/auth" -screen 0 1280x1024x24 3>"$dir/number" >"$dir/log" 2>&1 &
server=$!
number=
read -r number <"$dir/number"
if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
xauth -q -f "$dir/auth" add ":$number" . "$cookie" || exit 1
DISPLAY=":$number" XAUTHORITY="$dir/auth" "$@"
