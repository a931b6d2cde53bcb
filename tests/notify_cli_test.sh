#!/usr/bin/env bash
# The notification schedule end to end: a first start and its listing, delivery while the game
# runs and by --notify-due, time zones, and a damaged schedule file.
set -u
GAME=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
fails=0
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
# A stand-in for the desktop's notify-send: records each post's arguments as one JSON line.
mkdir -p "$DIR/bin" "$DIR/empty"
cat >"$DIR/bin/notify-send" <<EOS
#!/usr/bin/env python3
import json, sys
open("$DIR/posted", "a", encoding="utf-8").write(json.dumps(sys.argv[1:], ensure_ascii=False) + "\n")
EOS
chmod +x "$DIR/bin/notify-send"
export PATH="$DIR/bin:$PATH"
: >"$DIR/posted"
printf 'wait 0.1\nquit\n' >"$DIR/start.txt"
list() { "$GAME" --notifications --json "$@"; }

# A first start from an empty store, in a zone with summer time.
D="$DIR/first"
"$GAME" --headless --script "$DIR/start.txt" --tz Europe/Berlin --data-dir "$D"
check "first start" 0 $?
list --tz Europe/Berlin --data-dir "$D" >"$DIR/first.json"
check "listing" 0 $?
python3 - "$DIR/first.json" <<'PY' || fails=$((fails + 1))
import json, sys, datetime, zoneinfo
rows = json.load(open(sys.argv[1], encoding="utf-8"))
bad = 0
def fail(*a):
    global bad
    print("FAIL", *a); bad += 1
berlin = zoneinfo.ZoneInfo("Europe/Berlin")
now = datetime.datetime.now(berlin)
by = {r["id"]: r for r in rows}
want = {101, 102, 201, 202, 203, 204, 205, 206, 1001, 1002, 1003, 1004, 1005, 1006, 1007}
if set(by) != want: fail("ids", sorted(by))
keys = ["id", "status", "fireTime", "title", "text", "channel", "smallIcon", "largeIcon"]
for r in rows:
    if list(r) != keys: fail("keys", list(r))
    if r["status"] != "pending" or r["channel"] != "default_channel" or r["smallIcon"] != "icon_0" or r["largeIcon"] != "icon_1":
        fail("fields", r)
    t = datetime.datetime.fromisoformat(r["fireTime"])
    if t.utcoffset() != t.astimezone(berlin).utcoffset(): fail("offset of", r["id"], r["fireTime"])
    r["t"] = t
for i, md in zip(range(1001, 1008), ["01-01", "02-14", "03-17", "07-04", "10-31", "12-24", "12-25"]):
    t = by[i]["t"].astimezone(berlin)
    if t.strftime("%m-%d") != md or not 12 <= t.hour <= 20 or t.minute or t.second: fail("yearly", i, by[i]["fireTime"])
    if not now.date() <= t.date() < now.date().replace(year=now.year + 1): fail("not the next", md, by[i]["fireTime"])
for i, days in zip(range(201, 207), [3, 7, 15, 30, 60, 90]):
    off = (by[i]["t"] - now).total_seconds() - days * 86400
    if abs(off) > 300: fail("re-engagement", i, by[i]["fireTime"])
for i, secs in ((101, 600), (102, 3600)):
    if abs((by[i]["t"] - now).total_seconds() - secs) > 300: fail("bonus", i, by[i]["fireTime"])
if by[1007]["text"] != "We hope your Christmas🎁 be lucky with 🔆VELMORA! ": fail("text 1007", repr(by[1007]["text"]))
if by[1001]["title"] != "Lucky New Year🎉" or by[204]["title"] != "🔆VELMORA is waiting for your BIG WIN💰💰!!":
    fail("titles", by[1001]["title"], by[204]["title"])
sys.exit(1 if bad else 0)
PY
check "nothing posted at start" 0 "$(wc -l <"$DIR/posted")"

# Past the first re-engagement reminder while running: delivered and posted once; leaving
# schedules it anew from the moment the player left, and a restart posts nothing again.
printf 'wait 0.1\nclock 259300\nwait 0.1\nquit\n' >"$DIR/later.txt"
"$GAME" --headless --script "$DIR/later.txt" --tz Europe/Berlin --data-dir "$D"
check "run past a fire time" 0 $?
list --data-dir "$D" >"$DIR/later.json"
sleep 1.1  # fire times are listed to the second: the restart must start in a later one
"$GAME" --headless --script "$DIR/start.txt" --tz Europe/Berlin --data-dir "$D"
list --data-dir "$D" >"$DIR/restart.json"
python3 - "$DIR/later.json" "$DIR/restart.json" "$DIR/posted" "$DIR" <<'PY' || fails=$((fails + 1))
import json, sys, collections, datetime
later = {r["id"]: r for r in json.load(open(sys.argv[1], encoding="utf-8"))}
restart = {r["id"]: r for r in json.load(open(sys.argv[2], encoding="utf-8"))}
posts = [json.loads(l) for l in open(sys.argv[3], encoding="utf-8") if l.strip()]
bad = 0
def fail(*a):
    global bad
    print("FAIL", *a); bad += 1
if later[201]["status"] != "pending": fail("201 not scheduled anew on leaving", later[201])
for i, days in ((201, 3), (202, 7)):
    # 259300 s on the session's clock before it quit, then the reminder's own days from there.
    ahead = (datetime.datetime.fromisoformat(later[i]["fireTime"]) - datetime.datetime.now(datetime.timezone.utc)).total_seconds()
    if abs(ahead - 259300 - days * 86400) > 300: fail(i, "not counted from the quit", later[i]["fireTime"], ahead)
titles = collections.Counter((p[-2], p[-1]) for p in posts)
if titles[(later[201]["title"], later[201]["text"])] != 1: fail("201 posted", titles, "times")
for p in posts:
    if p[-3] != "--" or not any(a.startswith("--icon=") and a.endswith("/Images/icon_1.png") for a in p) or "--app-name=VELMORA" not in p:
        fail("post arguments", p)
    if not any(r["title"] == p[-2] and r["text"] == p[-1] for r in later.values()):
        fail("posted something not in the schedule", p)
if max(titles.values()) != 1: fail("something posted twice", titles)
p201 = [p for p in posts if p[-2] == later[201]["title"]][0]
if p201[-1] != "Tap to play 🔆VELMORA!": fail("text posted", p201[-1])
if restart[201]["status"] != "pending" or restart[201]["fireTime"] == later[201]["fireTime"]: fail("restart", restart[201])
sys.exit(1 if bad else 0)
PY
posted_before=$(wc -l <"$DIR/posted")

# --notify-due: posts what is due and exits; again, nothing more; without a desktop, nothing
# fails. What is more than a day overdue is recorded delivered without being posted: after an
# absence, no burst of stale reminders.
N="$DIR/due"
mkdir -p "$N"
HOUR_AGO=$(date -u -d '1 hour ago' +%Y-%m-%dT%H:%M:%SZ)
printf 'velmora-notifications 1\nchannel\tdefault_channel\tDefault Channel\tdefault\tGeneric notifications\nnotification\t201\tpending\t0\t%s\tdefault_channel\ticon_0\ticon_1\tCome back to 🔆VELMORA!\tTap to play 🔆VELMORA!\nnotification\t202\tpending\t0\t9000-01-01T10:00:00Z\tdefault_channel\ticon_0\ticon_1\tLater\tLater\nnotification\t203\tpending\t0\t2020-01-01T10:00:00Z\tdefault_channel\ticon_0\ticon_1\tStale\tStale\nnotification\t1001\tpending\t0\t%s\tdefault_channel\ticon_0\ticon_1\tYesterday\tYesterday\n' "$HOUR_AGO" "$(date -u -d '25 hours ago' +%Y-%m-%dT%H:%M:%SZ)" >"$N/notifications.txt"
"$GAME" --notify-due --data-dir "$N"
check "notify-due" 0 $?
"$GAME" --notify-due --data-dir "$N"
check "notify-due again" 0 $?
check "posted once by notify-due" $((posted_before + 1)) "$(wc -l <"$DIR/posted")"
check "what notify-due posted" '"Come back to 🔆VELMORA!", "Tap to play 🔆VELMORA!"]' "$(tail -1 "$DIR/posted" | sed 's/.*"--", //')"
check "listed after notify-due" "delivered pending delivered delivered" "$(list --data-dir "$N" | python3 -c 'import json,sys; print(" ".join(r["status"] for r in json.load(sys.stdin)))')"
check "stale ones recorded unposted" "0 0" "$(awk -F'\t' '$2 == 203 || $2 == 1001 { printf "%s%s", sep, $4; sep = " " }' "$N/notifications.txt")"
sed -i "s/\t9000-01-01T10:00:00Z/\t$HOUR_AGO/" "$N/notifications.txt"
PATH="$DIR/empty" "$GAME" --notify-due --data-dir "$N"
check "notify-due without a desktop" 0 $?
check "nothing posted without a desktop" $((posted_before + 1)) "$(wc -l <"$DIR/posted")"
check "delivered anyway" "delivered delivered delivered delivered" "$(list --data-dir "$N" | python3 -c 'import json,sys; print(" ".join(r["status"] for r in json.load(sys.stdin)))')"
"$GAME" --notifications --data-dir "$N" | grep -q "^   203  delivered  2020-01-01T" 
check "plain listing" 0 $?

# The script's timezone command moves the local clock; the listing reads in the zone asked for.
T="$DIR/tokyo"
printf 'timezone Asia/Tokyo\npause\nquit\n' >"$DIR/tokyo.txt"
"$GAME" --headless --script "$DIR/tokyo.txt" --data-dir "$T"
check "timezone command" 0 $?
check "yearly rows at Tokyo's 12 to 20" "ok" "$(list --tz Asia/Tokyo --data-dir "$T" | python3 -c '
import json, sys
rows = [r for r in json.load(sys.stdin) if r["id"] > 1000]
print("ok" if len(rows) == 7 and all(r["fireTime"].endswith("+09:00") and 12 <= int(r["fireTime"][11:13]) <= 20 for r in rows) else rows)')"
printf 'timezone ../../etc/passwd\n' >"$DIR/badzone.txt"
"$GAME" --headless --script "$DIR/badzone.txt" --data-dir "$T" 2>/dev/null
check "bad timezone command" 3 $?
for args in "--tz Nowhere/Zone --notifications" "--tz" "--json" "--notify-due --notifications"; do
    "$GAME" $args >/dev/null 2>&1
    check "usage $args" 2 $?
done

# A damaged schedule: listed as far as it reads, the rest kept aside.
B="$DIR/bad"
mkdir -p "$B"
printf 'velmora-notifications 1\nnotification\t7\tpending\t0\t2030-01-01T10:00:00Z\tc\ti\ti\tT\tX\nnotif\xff\n' >"$B/notifications.txt"
check "damaged listing" "7" "$(list --data-dir "$B" 2>/dev/null | python3 -c 'import json,sys; print(" ".join(str(r["id"]) for r in json.load(sys.stdin)))')"
[ -s "$B/notifications.txt.bad" ]
check "damaged file kept" 0 $?

[ $fails -eq 0 ] && echo "notifications: all checks passed"
exit $((fails > 0))
