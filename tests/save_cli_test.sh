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
