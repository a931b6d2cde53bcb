#!/bin/sh
# Runs a command on an Xvfb of its own, once that server takes connections.
#   -displayfd  the server writes its number only when it is ready: no waiting on a signal or
#               a sleep;
#   -nopn       it gives up on a number unless every socket of it is its own (the abstract one
#               is shared with other mount namespaces on the machine), and the next is tried;
#   -noreset    it stays as it is when its last client leaves: a reset drops a client that is
#               connecting at that moment, the next window of a test opening one after another.
# Numbers from 200 up: :0 to :9 are where desktops sit and where programs look for displays of
# their own accord (the hardware discovery of every MPI process opens them). Spread by process
# id, so that runs side by side seldom try the same one.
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

cookie=$(mcookie) && : >"$dir/auth" && mkfifo "$dir/ready" || exit 1
first=$((200 + $$ % 3000))
n=$first
while :; do
    xauth -q -f "$dir/auth" add ":$n" . "$cookie" || exit 1
    Xvfb ":$n" -displayfd 3 -nopn -noreset -auth "$dir/auth" -screen 0 1280x1024x24 3>"$dir/ready" >"$dir/log" 2>&1 &
    server=$!
    ready=
    read -r ready <"$dir/ready"
    [ -n "$ready" ] && break
    wait "$server"
    server=
    if [ "$n" -ge $((first + 50)) ]; then
        echo "Xvfb did not start on :$first to :$n; the last said:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    n=$((n + 1))
done
DISPLAY=":$n" XAUTHORITY="$dir/auth" "$@"
