#!/usr/bin/env bash
# The way back when the credits run out, end to end: Spin opens the free credits, a watched video
# and the hourly bonus pay and are stored, the reminder is scheduled, and the game plays on.
set -u
GAME=$1
PREFS=$2
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TZ=UTC
fails=0
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
field() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2], {}, {"d": d}))' "$1" "$2"; }
SIM=(--sim consent=not-required --sim ads.duration=3)

# A player who has spent the credits: a fresh save, then what is left is below the bet.
"$GAME" --headless --frames 2 "${SIM[@]}" --data-dir "$DIR/save" || fails=$((fails + 1))
"$PREFS" --data-dir "$DIR/save" set Credit 5

cat >"$DIR/session.txt" <<EOF
wait 1
click Spin Button
wait 1
dump $DIR/open.json
click Video Button
wait 3.5
click Ad Close Button
wait 0.2
dump $DIR/paid.json
click Ok Button
wait 2
dump $DIR/collected.json
click Close
wait 0.2
dump $DIR/closed.json
clock 600
click Free Credit Button
wait 0.5
click Hourly Button
wait 2
dump $DIR/hourly.json
click Close
wait 1.5
click Ad Close Button
wait 0.2
click Spin Button
idle
dump $DIR/played.json
EOF
"$GAME" --headless "${SIM[@]}" --script "$DIR/session.txt" --data-dir "$DIR/save"
check "session" 0 $?
check "Spin opens the popup" "5 ['FreeCredit Popup']" "$(field "$DIR/open.json" 'd["credit"], d["popups"]' | tr -d '(),')"
check "video paid before COLLECT" "55 ['FreeCredit Popup' 'Alert Popup']" \
    "$(field "$DIR/paid.json" 'd["credit"], d["popups"]' | tr -d '(),')"
check "no interstitial after a video" "[] ''" "$(field "$DIR/closed.json" 'd["popups"], d["overlay"]' | tr -d '(),')"
check "hourly paid" 155 "$(field "$DIR/hourly.json" 'd["credit"]')"
check "plays on" "1 []" "$(field "$DIR/played.json" 'd["spinCount"], d["popups"]' | tr -d '(),')"
played=$(field "$DIR/played.json" 'd["credit"]')
check "stored credits" "$played" "$("$PREFS" --data-dir "$DIR/save" get Credit)"

# The hourly reminder fires when the hourly bonus comes back, about 70 minutes from now (the
# session moved its clock by 10 of them).
hourly=$("$PREFS" --data-dir "$DIR/save" get hourly)
"$GAME" --notifications --json --data-dir "$DIR/save" >"$DIR/notes.json"
check "reminder 101 at the hourly time" ok "$(python3 - "$DIR/notes.json" "$hourly" <<'PY'
import json, sys, datetime as dt
notes = {n["id"]: n for n in json.load(open(sys.argv[1]))}
def t(s): return dt.datetime.fromisoformat(s.rstrip("Z")[:26].split("+")[0])
due = t(sys.argv[2])
n = notes.get(101)
ahead = (due - dt.datetime.utcnow()).total_seconds()
print("ok" if n and abs((t(n["fireTime"]) - due).total_seconds()) < 2 and 3600 < ahead < 4300 else (n, sys.argv[2], ahead))
PY
)"

# A video closed early pays nothing; the popup stays usable and closes as usual.
rm -rf "$DIR/save2"
"$GAME" --headless --frames 2 "${SIM[@]}" --data-dir "$DIR/save2"
cat >"$DIR/closed.txt" <<EOF
wait 1
click Free Credit Button
wait 1
click Video Button
wait 0.5
click Ad Close Button
wait 0.5
dump $DIR/unpaid.json
click Video Button
wait 0.5
click Ad Close Button
wait 0.5
click Close
wait 1.5
click Ad Close Button
wait 0.2
dump $DIR/unpaid_closed.json
EOF
"$GAME" --headless "${SIM[@]}" --sim rewarded.result=closed --script "$DIR/closed.txt" --data-dir "$DIR/save2"
check "closed session" 0 $?
check "closed video pays nothing" "700 ['FreeCredit Popup']" "$(field "$DIR/unpaid.json" 'd["credit"], d["popups"]' | tr -d '(),')"
check "closed video, popup closes" "[]" "$(field "$DIR/unpaid_closed.json" 'd["popups"]')"
check "closed video, nothing stored" absent "$("$PREFS" --data-dir "$DIR/save2" get Credit 2>/dev/null || echo absent)"

[ $fails -eq 0 ] && echo "free credits end to end: ok"
exit $((fails > 0))
