#!/usr/bin/env bash
# The game and velmora-prefs on saves that fight back: damaged, in use by another copy, and
# the command-line mistakes that used to slip through.
set -u
GAME=$1
PREFS=$2
DIR=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$DIR"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
fails=0
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
code() { "$@" >/dev/null 2>&1; echo $?; }

# A damaged save: said on stderr (once), the run fails, the file stays byte for byte.
printf 'click Spin Button\nidle\nwait 1\n' >"$DIR/spin.txt"
"$GAME" --headless --script "$DIR/spin.txt" --data-dir "$DIR/d" >/dev/null 2>&1
check "a save is made" 0 $?
python3 - "$DIR/d/prefs.db" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("PRAGMA wal_checkpoint(TRUNCATE)")
page = c.execute("SELECT rootpage FROM sqlite_master WHERE name='prefs'").fetchone()[0]
c.execute("PRAGMA journal_mode=DELETE")
c.close()
with open(sys.argv[1], "r+b") as f:
    f.seek((page - 1) * 4096)
    f.write(b"\xff")
PY
before=$(md5sum <"$DIR/d/prefs.db")
"$GAME" --headless --script "$DIR/spin.txt" --data-dir "$DIR/d" >/dev/null 2>"$DIR/err"
check "damaged save: exit" 1 $?
check "damaged save: said once" 1 "$(grep -c 'is left as it is: the save is damaged' "$DIR/err")"
check "damaged save: byte-identical" "$before" "$(md5sum <"$DIR/d/prefs.db")"
check "damaged save: velmora-prefs list" 1 "$(code "$PREFS" --data-dir "$DIR/d" list)"
"$PREFS" --data-dir "$DIR/d" list 2>&1 | grep -q damaged
check "damaged save: velmora-prefs says why" 0 $?

# Two copies on one save: the second says so and exits 1; velmora-prefs reads but may not write.
printf 'wait 1000000\n' >"$DIR/long.txt"
"$GAME" --headless --script "$DIR/long.txt" --data-dir "$DIR/two" 2>"$DIR/first.err" &
first=$!
for _ in $(seq 100); do [ -e "$DIR/two/prefs.db" ] && break; sleep 0.05; done
sleep 0.3
"$GAME" --headless --frames 2 --data-dir "$DIR/two" >/dev/null 2>"$DIR/second.err"
check "second copy: exit" 1 $?
grep -q "in use" "$DIR/second.err"
check "second copy: says the save is in use" 0 $?
check "prefs reads while the game runs" 0 "$(code "$PREFS" --data-dir "$DIR/two" list)"
check "prefs refuses to write while the game runs" 1 "$(code "$PREFS" --data-dir "$DIR/two" set Credit 5)"
# SIGTERM during a long wait ends the script at once, with its own exit code.
kill -TERM $first
t0=$(date +%s)
wait $first
check "SIGTERM: interrupted exit code" 4 $?
check "SIGTERM: ends the wait" 1 $(( $(date +%s) - t0 < 10 ))
check "after the game, prefs writes" 0 "$(code "$PREFS" --data-dir "$DIR/two" set Credit 5)"

# An entry that fails its digest: it reads as its default, but it is named on stderr and kept
# aside before the game's next write replaces it; velmora-prefs lists what was kept.
check "set Credit 975" 0 "$(code "$PREFS" --data-dir "$DIR/e" set Credit 975)"
key=$("$PREFS" encode Credit 975 | cut -f1)
python3 - "$DIR/e/prefs.db" "$key" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE prefs SET value = substr(value, 1, length(value) - 8) || 'AAAAAAA=' WHERE key = ?", (sys.argv[2],))
c.commit()
PY
stored=$(python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT value FROM prefs WHERE key=?',(sys.argv[2],)).fetchone()[0])" "$DIR/e/prefs.db" "$key")
"$GAME" --headless --script "$DIR/spin.txt" --data-dir "$DIR/e" --sim consent=not-required >/dev/null 2>"$DIR/err"
check "bad entry: the run" 0 $?
check "bad entry: one line naming it" 1 "$(grep -c 'the saved Credit fails its digest' "$DIR/err")"
check "bad entry: kept aside" 1 "$(grep -c -F "$stored" "$DIR/e/prefs-unreadable.txt")"
"$PREFS" --data-dir "$DIR/e" list >"$DIR/list" 2>&1
check "bad entry: listed as kept aside" 1 "$(grep -c -F "Credit	$stored" "$DIR/list")"
"$GAME" --headless --frames 2 --data-dir "$DIR/e" --verbose >/dev/null 2>"$DIR/err"
check "bad entry: rewritten, no more word" 0 "$(grep -c 'fails its digest' "$DIR/err")"
check "bad entry: kept once" 1 "$(grep -c -F "$stored" "$DIR/e/prefs-unreadable.txt")"

# Something that is not a file where the programs read one: a FIFO with no writer, a device, a
# directory, a file without end. Each is refused within a second, never waited on: exit 2 for an
# option or a script, the documented fallback for a data file (the settings file, the services'
# files: said and started without; the save: left as it is, exit 1).
put() {  # KIND PATH
    rm -rf "$2"
    case $1 in
    fifo) mkfifo "$2" ;;
    device) mknod "$2" c 1 3 2>/dev/null || ln -s /dev/null "$2" ;;
    dir) mkdir -p "$2" ;;
    endless) mknod "$2" c 1 5 2>/dev/null || ln -s /dev/zero "$2" ;;
    esac
}
timed() {  # EXPECTED-CODE WHAT COMMAND...: the exit code, and that it came within a few seconds
    local want=$1 what=$2
    shift 2
    local t0 t1
    t0=$(date +%s%N)
    timeout -s KILL 20 "$@" >/dev/null 2>"$DIR/kind.err"
    local rc=$?
    t1=$(date +%s%N)
    check "$what: exit" "$want" "$rc"
    check "$what: at once" 1 $(( (t1 - t0) / 1000000 < 3000 ))
}
printf 'wait 0.5\n' >"$DIR/short.txt"
for kind in fifo device dir endless; do
    put $kind "$DIR/thing"
    timed 2 "--script $kind" "$GAME" --headless --script "$DIR/thing" --data-dir "$DIR/k"
    timed 2 "--ca-file $kind" "$GAME" --headless --frames 2 --ca-file "$DIR/thing" --data-dir "$DIR/k"
    mkdir -p "$DIR/conf/velmora"
    put $kind "$DIR/conf/velmora/velmora.conf"
    XDG_CONFIG_HOME="$DIR/conf" timed 0 "velmora.conf $kind" "$GAME" --headless --frames 2 --data-dir "$DIR/k"
    grep -q "velmora.conf" "$DIR/kind.err"
    check "velmora.conf $kind: said" 0 $?
    XDG_CONFIG_HOME="$DIR/conf" timed 0 "velmora-prefs, velmora.conf $kind" "$PREFS" --data-dir "$DIR/k" list
    rm -rf "$DIR/conf"
    for file in ads-consent.txt gameservice.txt notifications.txt; do
        rm -rf "$DIR/svc"
        mkdir -p "$DIR/svc"
        put $kind "$DIR/svc/$file"
        timed 0 "$file $kind" "$GAME" --headless --script "$DIR/spin.txt" --data-dir "$DIR/svc" --sim consent=not-required
    done
    # The game replaced what it could not read; the tools find it again and say so.
    put $kind "$DIR/svc/notifications.txt"
    timed 1 "--notify-due, notifications.txt $kind" "$GAME" --notify-due --data-dir "$DIR/svc"
    grep -q "cannot read" "$DIR/kind.err"
    check "--notify-due, notifications.txt $kind: said" 0 $?
    timed 0 "--notifications, notifications.txt $kind" "$GAME" --notifications --data-dir "$DIR/svc"
    for file in prefs.db prefs.db-wal; do
        rm -rf "$DIR/sv"
        mkdir -p "$DIR/sv"
        put $kind "$DIR/sv/$file"
        timed 1 "$file $kind" "$GAME" --headless --script "$DIR/spin.txt" --data-dir "$DIR/sv" --sim consent=not-required
        grep -q "$file is a" "$DIR/kind.err"
        check "$file $kind: said what it is" 0 $?
        timed 1 "velmora-prefs, $file $kind" "$PREFS" --data-dir "$DIR/sv" list
    done
done
# Words for the remaining mistakes.
check "--script ''" 2 "$(code "$GAME" --headless --script '' --data-dir "$DIR/k")"
printf 'not a certificate\n' >"$DIR/notpem"
check "--ca-file without a certificate" 2 "$(code "$GAME" --headless --frames 1 --ca-file "$DIR/notpem" --data-dir "$DIR/k")"
check "--ca-file missing" 2 "$(code "$GAME" --headless --frames 1 --ca-file "$DIR/missing.pem" --data-dir "$DIR/k")"
"$GAME" --help | grep -q "4 a script interrupted"
check "--help names exit code 4" 0 $?
head -c 17000000 /dev/zero >"$DIR/huge.txt" 2>/dev/null
check "a script over its bound" 2 "$(code "$GAME" --headless --script "$DIR/huge.txt" --data-dir "$DIR/k")"
rm -f "$DIR/huge.txt"

# Mistakes on the command line.
check "--data-dir ''" 2 "$(code "$GAME" --headless --frames 1 --data-dir '')"
check "list of a missing directory" 1 "$(code "$PREFS" --data-dir "$DIR/missing/deeper" list)"
check "list creates nothing" 1 "$([ -e "$DIR/missing" ]; echo $?)"
check "screen too large" 2 "$(code "$GAME" --headless --screen 5000x5000 --frames 1 --data-dir "$DIR/s")"
check "screenshot of an unknown kind" 2 "$(code "$GAME" --headless --frames 1 --screenshot "$DIR/x.gif" --data-dir "$DIR/s")"
"$GAME" --headless --frames 1 --screenshot "$DIR/x.jpg" --data-dir "$DIR/s"
check "JPEG screenshot" "ffd8ff" "$(head -c 3 "$DIR/x.jpg" | od -An -tx1 | tr -d ' \n')"
printf 'screenshot %s/y.bmp\n' "$DIR" >"$DIR/shot.txt"
check "script screenshot of an unknown kind" 3 "$(code "$GAME" --headless --script "$DIR/shot.txt" --data-dir "$DIR/s")"

exit $((fails > 0))
