#!/usr/bin/env bash
# End-to-end checks of velmora-prefs and velmora-math.
set -u
PREFS=$1
MATH=$2
HERE=$(cd "$(dirname "$0")" && pwd)
PY=python3
[ -x /usr/bin/python3 ] && PY=/usr/bin/python3
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fails=0
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
code() { "$@" >/dev/null 2>&1; echo $?; }

# Encoding, byte for byte against an independent computation.
for kv in "Credit|700" "Reel|3|17|25" "hourly|2026-12-22T23:22:46Z" "x|" "name|héllo ★"; do
    k=${kv%%|*}; v=${kv#*|}
    check "encode $k" "$($PY "$HERE/encode_check.py" "$k" "$v")" "$("$PREFS" encode "$k" "$v")"
done
empty=$("$PREFS" encode x "" | cut -f2)
check "empty value length" 64 ${#empty}
check "empty reads absent" 1 "$(code "$PREFS" decode "$empty")"

# Decode: round trip; any changed character reads as absent.
val=$("$PREFS" encode Credit 123456789012 | cut -f2)
check "decode" 123456789012 "$("$PREFS" decode "$val")"
bad=0
for i in $(seq 0 $((${#val} - 1))); do
    c=${val:$i:1}
    r=A; [ "$c" = A ] && r=B
    t="${val:0:$i}$r${val:$((i + 1))}"
    [ "$(code "$PREFS" decode "$t")" = 1 ] || bad=$((bad + 1))
done
check "every tampered character reads absent" 0 $bad
check "not base64" 1 "$(code "$PREFS" decode 'not*base64')"

# A save on disk.
check "set" 0 "$(code "$PREFS" --data-dir "$DIR" set Credit 5000)"
check "get" 5000 "$("$PREFS" --data-dir "$DIR" get Credit)"
"$PREFS" --data-dir "$DIR" set Bet 3
list=$("$PREFS" --data-dir "$DIR" list)
check "list" "$(printf 'Credit\t5000\nBet\t3\n0 other entries, 0 failing their digest')" "$list"
check "delete" 0 "$(code "$PREFS" --data-dir "$DIR" delete Credit)"
check "get deleted" 1 "$(code "$PREFS" --data-dir "$DIR" get Credit)"
check "no command" 2 "$(code "$PREFS" --data-dir "$DIR")"
check "unknown command" 2 "$(code "$PREFS" frobnicate)"
check "missing argument" 2 "$(code "$PREFS" set Credit)"

# Evaluation of one window.
check "eval 0 0 0 9" "win 2020" "$("$MATH" eval 0 0 0 9 | tail -n 1)"
check "eval 0 0 0 8" "win 5020" "$("$MATH" eval 0 0 0 8 | tail -n 1)"
check "eval 1 1 1 9" "win 2015" "$("$MATH" eval 1 1 1 9 | tail -n 1)"
json=$("$MATH" eval 1 1 1 9 --json)
check "eval json" "2015 [[1, 0, 4], [1, 0, 5], [1, 0, 4]]" \
    "$($PY -c 'import json,sys; d=json.loads(sys.argv[1]); print(d["win"], d["window"])' "$json")"
for a in "26 0 0 9" "0 0 0 10" "0 0 0 0" "-1 0 0 9" "a 0 0 9" "0 0 9"; do
    check "eval refuses $a" 2 "$(code "$MATH" eval $a)"
done

# The exact pay table and simulated sessions.
par=$("$MATH" par --json)
check "par json" "18 ok" "$($PY -c '
import json, sys
rows = json.loads(sys.argv[1])["rows"]
ok = all(abs(r["hit"] - sum(r["kinds"].values())) < 1e-9 and abs(r["rtp"] * r["bet"] - r["ev"]) < 1e-9 for r in rows)
ok = ok and sorted((r["bet"], r["spin"]) for r in rows) == sorted((b, s) for b in range(1, 10) for s in ("ordinary", "lucky"))
print(len(rows), "ok" if ok else "bad")' "$par")"
check "par refuses an argument" 2 "$(code "$MATH" par --spins 5)"
sim=$("$MATH" simulate --spins 20000 --seed 7 --max-bet --bonuses --json)
check "simulate json" "20000 max True" "$($PY -c '
import json, sys
d = json.loads(sys.argv[1])
print(d["spins"], d["bet"], d["ordinary"]["spins"] + d["lucky"]["spins"] == d["spins"] and d["ci99"][0] <= d["rtp"] <= d["ci99"][1])' "$sim")"
untimed() { sed 's/, "seconds".*//'; }
check "simulate repeats with its seed" "$(echo "$sim" | untimed)" \
    "$("$MATH" simulate --spins 20000 --seed 7 --max-bet --bonuses --json | untimed)"
# The figures as they were recorded: par's table, and simulate's single stream (--threads 1).
GOLDEN=$HERE/golden/math
check "par as recorded" "$(cat "$GOLDEN/par.txt")" "$("$MATH" par)"
check "par json as recorded" "$(cat "$GOLDEN/par.json")" "$("$MATH" par --json)"
while read -r args && read -r want; do
    check "simulate $args --threads 1 as recorded" "$want" \
        "$("$MATH" simulate $args --threads 1 --json | sed 's/, "seconds".*/}/')"
done <"$GOLDEN/simulate.txt"
text=$("$MATH" simulate --spins 200000 --seed 1 --bet 9 --threads 1)
check "simulate text as recorded" "$(sed -n 2p "$GOLDEN/simulate.txt" | $PY -c '
import json, sys
d = json.load(sys.stdin)
print(d["final_credits"], d["longest_losing_streak"])')" \
    "$(echo "$text" | sed -n 's/^final credits \([0-9]*\);.*/\1/p') $(echo "$text" | sed -n 's/.*longest losing streak \([0-9]*\)$/\1/p')"
check "simulate says its threads" 1 "$(echo "$text" | grep -c 'on 1 thread,')"
# Sessions on one thread and on four: the same figures.
one=$("$MATH" simulate --spins 30011 --seed 5 --max-bet --bonuses --threads 1 --chunk 4000 --json)
four=$("$MATH" simulate --spins 30011 --seed 5 --max-bet --bonuses --threads 4 --chunk 4000 --json)
check "sessions on 1 and 4 threads" "$(echo "$one" | untimed)" "$(echo "$four" | untimed)"
check "threads and sessions reported" "1 8 4000 / 4 8 4000" "$($PY -c '
import json, sys
a, b = (json.loads(x) for x in sys.argv[1:3])
print(a["threads"], a["sessions"], a["chunk"], "/", b["threads"], b["sessions"], b["chunk"])' "$one" "$four")"
for a in "" "--spins" "--spins 0" "--spins ten" "--spins 5 --bet 10" "--spins 5 --bet 2 --max-bet" "--spins 5 --seed -3" "--spins 5 --turbo" \
    "--spins 5 --threads 0" "--spins 5 --chunk 0" "--spins 5 --threads x"; do
    check "simulate refuses [$a]" 2 "$(code "$MATH" simulate $a)"
done

# The lab report, small: every section in the text, the same figures on any threads, the page
# standing on its own.
rep=$("$MATH" report --spins 200000 --chunk 100000 --seed 3 --threads 4 --html "$DIR/report.html")
check "report exit" 0 $?
for title in "RETURN TO PLAYER" "LUCKY RUNS" "HITS" "THE WIN AS A MULTIPLE OF THE BET, ordinary" \
    "THE WIN AS A MULTIPLE OF THE BET, in play" "THE ODDS OF EACH AWARD, lucky" "VOLATILITY" \
    "HOW FAR A SESSION'S RTP SPREADS" "THE BANKROLL A PLAYER NEEDS"; do
    check "report has $title" 1 "$(echo "$rep" | grep -c "^$title")"
done
json=$("$MATH" report --spins 200000 --chunk 100000 --seed 3 --threads 2 --json)
# The same figure from 4 threads' text and 2 threads' JSON: the long run at 9 lines, bonuses when short.
check "report on 2 and 4 threads" "$(echo "$rep" | sed -n '/^RETURN TO PLAYER/,/^$/p' | awk '$1 == 9 {print $4}')" \
    "$($PY -c 'import json, sys; print("%.3f%%" % (100 * json.loads(sys.argv[1])["bets"][8]["long_run_bonuses"]["rtp"]))' "$json")"
check "report json" "9 ok" "$($PY -c '
import json, sys
d = json.loads(sys.argv[1]); par = json.loads(sys.argv[2])["rows"]
ok = len(d["awards"]) == 16 and len(d["bands"]) == 9
for b in d["bets"]:
    for spin in ("ordinary", "lucky"):
        s = b[spin]
        row = [r for r in par if r["bet"] == b["bet"] and r["spin"] == spin][0]
        ok = ok and s["rtp"] == row["rtp"] and s["sd"] == row["sd"] and abs(sum(s["bands"]) - 1) < 1e-12
        ok = ok and abs(s["below_bet"] + s["at_or_above_bet"] - s["hit"]) < 1e-12
    for run in ("long_run_bonuses", "long_run_700_again"):
        r = b[run]
        ok = ok and r["ci99"][0] <= r["rtp"] <= r["ci99"][1] and r["sessions"] == 2
    ok = ok and all(p["p05"] < p["mean"] < p["p95"] for p in b["spread"])
    credits = [k["credits"] for k in b["bankroll"]]
    ok = ok and credits == sorted(credits, reverse=True) and all(k["p_broke"] < k["broke_below"] for k in b["bankroll"])
print(len(d["bets"]), "ok" if ok else "bad")' "$json" "$par")"
page=$DIR/report.html
check "report page" "<!DOCTYPE html> 3 0" "$(head -n 1 "$page") $(grep -c '<svg' "$page") $(grep -Eci '<script|<link|<img|<iframe|src=|href=|url\(|@import' "$page")"
check "report page's only address is SVG's namespace" "http://www.w3.org/2000/svg" "$(grep -Eo 'https?://[^" ]*' "$page" | sort -u)"
check "report page written where asked" 2 "$(code "$MATH" report --html)"

# The generator's raw words, byte for byte against an independent xoshiro256** (seed 1, stream 0).
check "stream words" "b3f2af6d 853b5596 92f89756 642e1c7b" "$("$MATH" stream --seed 1 --bytes 16 | od -An -tx4 | xargs)"
check "stream bytes" 1000 "$("$MATH" stream --seed 9 --bytes 1000 | wc -c)"
check "stream until the reader stops" "100000 0" "$("$MATH" stream --seed 2 | head -c 100000 | wc -c) ${PIPESTATUS[0]}"
check "streams of one seed differ" 1 "$( [ "$("$MATH" stream --seed 4 --bytes 64 | od -An -tx1)" != "$("$MATH" stream --seed 4 --stream 1 --bytes 64 | od -An -tx1)" ] && echo 1)"
check "stream refuses --bytes 0" 2 "$(code "$MATH" stream --bytes 0)"

# The check, the draws and the long-run table, small.
chk=$("$MATH" check --spins 3000000 --seed 5 --threads 4)
check "check passes" "0 check passed" "$? $(echo "$chk" | tail -n 1)"
draws=$("$MATH" draws --spins 200000 --seed 5 --threads 2 --json)
check "draws" "[0, 100) [0, 1000) [0, 26) [2, 25) [7, 12) ok" "$($PY -c '
import json, sys
d = json.loads(sys.argv[1])
print(" ".join(sorted("[%d, %d)" % (r["lo"], r["hi"]) for r in d["ranges"])), "ok" if all(r["p"] > 0.001 for r in d["ranges"]) else "bad")' "$draws")"
check "longrun json" 9 "$("$MATH" longrun --spins 1000000 --threads 2 --json | $PY -c 'import json, sys; print(len(json.load(sys.stdin)["bets"]))')"
if command -v c++ >/dev/null 2>&1; then
    check "longrun header compiles" 0 "$("$MATH" longrun --spins 400000 --chunk 100000 --threads 2 --header | c++ -std=c++20 -fsyntax-only -w -x c++ - >/dev/null 2>&1; echo $?)"
fi
for a in "report --spins 0" "report --bet 3" "check --html x" "draws --spins" "longrun --json --header" "longrun --header --spins 1000" "stream --spins 4"; do
    check "refuses [$a]" 2 "$(code "$MATH" $a)"
done

[ $fails -eq 0 ] && echo "tools: all checks passed"
exit $((fails > 0))
