#!/usr/bin/env bash
# The game program end to end: device screenshots, a scripted session, and its failures.
set -u
GAME=$1
PREFS=$2
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$DIR/config"  # the player's own settings file stays out of these checks
fails=0
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
pngsize() { python3 -c 'import struct,sys; b=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", b[16:24]))' "$1"; }

# Every device preset gives a screenshot of exactly its pixel size.
for d in reference:640x1136 phone:1080x1920 notch:1125x2436 wide:1080x1600; do
    name=${d%%:*}
    "$GAME" --headless --device "$name" --frames 2 --screenshot "$DIR/$name.png" --data-dir "$DIR/data-$name"
    check "screenshot $name" "${d#*:}" "$(pngsize "$DIR/$name.png")"
done
"$GAME" --headless --screen 720x1280 --safe-area 0,40,720,1200 --dpi 300 --frames 1 --screenshot "$DIR/custom.png" --data-dir "$DIR/data-c"
check "custom screen" 720x1280 "$(pngsize "$DIR/custom.png")"

# Wrong usage: a clear message and exit code 2.
for args in "--device toaster" "--screen 12" "--frames 0" "--safe-area 0,0,700,1136" "--bogus" "--seed" "--sim nope=1" "--sim ads.fill=2"; do
    "$GAME" --headless $args >/dev/null 2>&1
    check "usage $args" 2 $?
done

# Sessions in German and in Japanese: consent, spins, free credits, information, rules, sound;
# the dump names the language, from --lang (the test languages too) or from the system's (LANG), and --lang refuses others.
lang_script="$DIR/lang.txt"
printf 'wait 2\nclick Consent Accept Button\nwait 1\nclick Spin Button\nidle\nclick Free Credit Button\nwait 1\nclick Close\nwait 8\nclick Settings Button\nwait 1\nclick Rules Button\nwait 1\nkey M\ndump %s/lang.json\n' "$DIR" >"$lang_script"
for l in de ja ar th en-XA ar-XB; do
    "$GAME" --headless --lang "$l" --sim ads.fill=0 --sim video.fill=0 --script "$lang_script" --data-dir "$DIR/data-lang-$l"
    check "session in $l" "0 $l 1" "$? $(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["lang"], d["spinCount"])' "$DIR/lang.json")"
done
rm -f "$DIR/lang.json"
LANG=ja_JP.UTF-8 LC_ALL= LC_MESSAGES= "$GAME" --headless --sim ads.fill=0 --sim video.fill=0 --script "$lang_script" --data-dir "$DIR/data-lang-sys" >/dev/null 2>&1
check "the system's language" ja "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["lang"])' "$DIR/lang.json")"
"$GAME" --headless --lang xx >/dev/null 2>&1
check "usage --lang xx" 2 $?

# A scripted session of 60 spins, dumping after each.
script="$DIR/session.txt"
: >"$script"
for i in $(seq 1 60); do
    printf 'click Spin Button\nidle\ndump %s/dump%03d.json\n' "$DIR" "$i" >>"$script"
done
start=$(date +%s.%N)
"$GAME" --headless --script "$script" --seed 99 --data-dir "$DIR/session" --sim consent=not-required
check "session exit" 0 $?
end=$(date +%s.%N)
python3 - "$DIR" "$PREFS" <<'PY' || fails=$((fails + 1))
import json, subprocess, sys, glob
d, prefs = sys.argv[1], sys.argv[2]
strips = [[1,0,4,0,5,0,3,0,2,0,5,0,2,0,3,0,4,0,5,0,3,0,2,0,4,0],
          [1,0,5,0,3,0,4,0,2,0,4,0,5,0,3,0,2,0,4,0,2,0,3,0,5,0],
          [1,0,4,0,2,0,3,0,5,0,3,0,4,0,2,0,5,0,3,0,5,0,4,0,2,0]]
bets, spins, last, bad = 0, 0, 0, 0
game_time = 0.0
for f in sorted(glob.glob(d + "/dump*.json")):
    s = json.load(open(f))
    if s["spinCount"] > last:
        bets += s["bet"]
        last = s["spinCount"]
    window = [[st[(i + 25) % 26], st[i], st[(i + 1) % 26]] for st, i in zip(strips, s["reelIndex"])]
    if s["reels"] != window or s["isSpinning"]:
        print("FAIL reels of", f, s["reels"], "expected", window); bad += 1
    if s["finishedSpins"] != s["spinCount"]:
        print("FAIL count-up finished", s["finishedSpins"], "times for", s["spinCount"], "spins"); bad += 1
vals = dict(l.split("\t") for l in subprocess.check_output([prefs, "--data-dir", d + "/session", "list"], text=True).splitlines() if "\t" in l)
if int(vals["Credit"]) != 700 - bets + int(vals["WinAll"]):
    print("FAIL stored credit", vals["Credit"], "!= 700 -", bets, "+", vals["WinAll"]); bad += 1
if vals["Reel"] != "|".join(map(str, s["reelIndex"])):
    print("FAIL stored reel", vals["Reel"], s["reelIndex"]); bad += 1
print("session: %d spins, %d bet, credit %s" % (last, bets, vals["Credit"]))
sys.exit(1 if bad else 0)
PY
echo "session wall time: $(python3 -c "print(round($end - $start, 2))") s for 60 spins (about 150 s of game time)"

# A click on something missing or covered fails the script with exit code 3.
printf 'click No Such Button\n' >"$DIR/missing.txt"
"$GAME" --headless --script "$DIR/missing.txt" --data-dir "$DIR/m" 2>/dev/null
check "missing object" 3 $?
printf 'click Reel_0\n' >"$DIR/covered.txt"
"$GAME" --headless --script "$DIR/covered.txt" --data-dir "$DIR/m" 2>/dev/null
check "covered object" 3 $?
printf 'frobnicate\n' >"$DIR/unknown.txt"
"$GAME" --headless --script "$DIR/unknown.txt" --data-dir "$DIR/m" 2>/dev/null
check "unknown command" 3 $?

# Advertising: a first start asks for consent, the banner takes the room kept for it, a second
# start does not ask again; with no consent required the network starts once.
jget() { python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); [d:=d[k] for k in sys.argv[2].split(".")]; print(d)' "$1" "$2"; }
printf 'wait 1.5\ndump %s/c1.json\nclick Consent Accept Button\nwait 2\ndump %s/c2.json\n' "$DIR" "$DIR" >"$DIR/consent.txt"
"$GAME" --headless --device notch --script "$DIR/consent.txt" --data-dir "$DIR/ads"
check "consent session" 0 $?
check "first start shows the form" consent "$(jget "$DIR/c1.json" overlay)"
check "form answered" "" "$(jget "$DIR/c2.json" overlay)"
check "second start of the network" 2 "$(jget "$DIR/c2.json" ads.sdkInits)"
check "second banner" 2 "$(jget "$DIR/c2.json" ads.bannerRequests)"
check "height handler once" 1 "$(jget "$DIR/c2.json" ads.bannerHeightCalls)"
# 61 dp of 393 at 458 dpi is 174.6 px of 2436, in a layout 2436 * 640 / 1125 units tall.
check "banner height in layout units" 99.3 "$(python3 -c "import json; print(round(json.load(open('$DIR/c2.json'))['bannerHeight'], 1))")"
printf 'wait 3\ndump %s/c3.json\n' "$DIR" >"$DIR/again.txt"
"$GAME" --headless --device notch --script "$DIR/again.txt" --data-dir "$DIR/ads"
check "second start: no form" "" "$(jget "$DIR/c3.json" overlay)"
check "second start: one network start" 1 "$(jget "$DIR/c3.json" ads.sdkInits)"
"$GAME" --headless --script "$DIR/again.txt" --data-dir "$DIR/ads-nr" --sim consent=not-required
check "not required: no form" "" "$(jget "$DIR/c3.json" overlay)"
check "not required: one network start" 1 "$(jget "$DIR/c3.json" ads.sdkInits)"
"$GAME" --headless --sim ads.show=maybe --frames 1 2>"$DIR/err.txt" >/dev/null
check "bad sim value" 2 $?
grep -q 'ads.show' "$DIR/err.txt" || { echo "FAIL the usage error does not name ads.show"; fails=$((fails + 1)); }

# Desktop keys: Space and Enter spin as a press of "Spin Button" does, M turns the sound off and on.
printf 'key Space\nidle\nkey Return\nidle\nkey M\ndump %s/keys.json\n' "$DIR" >"$DIR/keys.txt"
"$GAME" --headless --script "$DIR/keys.txt" --seed 5 --data-dir "$DIR/k" --sim consent=not-required
check "keys exit" 0 $?
check "keys spin" 2 "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["spinCount"])' "$DIR/keys.json")"
check "M stores the sound off" False "$("$PREFS" --data-dir "$DIR/k" get isSound)"
printf 'key M\n' >"$DIR/m.txt"
"$GAME" --headless --script "$DIR/m.txt" --data-dir "$DIR/k" --sim consent=not-required
check "M again stores it on" True "$("$PREFS" --data-dir "$DIR/k" get isSound)"

# No display and no driver asked for: one line naming --headless, exit 1, at once. (Where a DRM
# device exists SDL may take over the console instead: not checked there.)
if [ ! -e /dev/dri ]; then
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR timeout 20 "$GAME" --frames 100000 --data-dir "$DIR/nd" 2>&1)
    check "no display exit" 1 $?
    check "no display: one line" 1 "$(printf '%s\n' "$out" | wc -l)"
    case "$out" in *--headless*) ;; *) check "no display names --headless" "--headless" "$out" ;; esac
fi

# The first frame maps only what it needs: the sound and network libraries are loaded later
# (the sound device at the second frame).
libs() { LD_DEBUG=files "$GAME" --headless --frames "$1" --data-dir "$DIR/data-libs$1" 2>&1 >/dev/null |
         grep -oE 'file=[^ ]*(SDL2_mixer|libcurl)[^ ]*' | sed 's|file=.*/|file=|' | sort -u | tr '\n' ' '; }
check "libraries at start" "" "$(libs 1)"
check "sound library after the first frame" "file=libSDL2_mixer-2.0.so.0 " "$(libs 2)"

# The rules screen over the information popup, closed by its own Close; then the sound button
# turns the sound off, as M does, and the save remembers it.
printf 'click Settings Button\nclick Rules Button\ndump %s/rules1.json\nclick Close\nclick Sound Button\ndump %s/rules2.json\n' \
    "$DIR" "$DIR" >"$DIR/rules.txt"
"$GAME" --headless --script "$DIR/rules.txt" --data-dir "$DIR/rules" --sim consent=not-required
check "rules session exit" 0 $?
check "rules open" '["Info Popup", "Rules Popup"] true' "$(python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); print(json.dumps(s["popups"]), json.dumps(s["isSound"]))' "$DIR/rules1.json")"
check "rules closed, sound off" '["Info Popup"] false' "$(python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); print(json.dumps(s["popups"]), json.dumps(s["isSound"]))' "$DIR/rules2.json")"
check "sound stored" "False" "$("$PREFS" --data-dir "$DIR/rules" get isSound)"

[ $fails -eq 0 ] && echo "game: all checks passed"
exit $((fails > 0))
