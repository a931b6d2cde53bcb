#!/usr/bin/env bash
# The installed game: install into a DESTDIR, play from outside the source tree in the XDG places,
# the settings file, the command-line conventions, and a moved install tree.
# Usage: install_test.sh BUILD_DIR INSTALL_PREFIX VERSION
set -u
BUILD=$1
PREFIX=$2
VERSION=$3
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fails=0
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fails=$((fails + 1))
    fi
}
has() {  # has NAME TEXT WANTED
    case "$2" in *"$3"*) ;; *) echo "FAIL $1: [$3] not in [$2]"; fails=$((fails + 1)) ;; esac
}
pngsize() { python3 -c 'import struct,sys; b=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", b[16:24]))' "$1"; }

DESTDIR="$T/root" cmake --install "$BUILD" >"$T/install.log" 2>&1 || { cat "$T/install.log"; exit 1; }
R="$T/root$PREFIX"
for f in bin/velmora bin/velmora-prefs bin/velmora-math share/velmora/Images/bg.png \
         share/velmora/Fonts/Rambla-Bold.ttf \
         share/velmora/Sounds/win.wav share/velmora/LICENSES.md share/doc/velmora/copyright \
         share/applications/velmora.desktop share/icons/hicolor/scalable/apps/velmora.svg \
         share/man/man6/velmora.6.gz share/man/man1/velmora-prefs.1.gz share/man/man1/velmora-math.1.gz; do
    [ -f "$R/$f" ] || { echo "FAIL not installed: $f"; fails=$((fails + 1)); }
done
for s in 16 24 32 48 64 128 256; do
    check "icon ${s}x$s" "${s}x$s" "$(pngsize "$R/share/icons/hicolor/${s}x$s/apps/velmora.png")"
done
grep -q '^Exec=velmora$' "$R/share/applications/velmora.desktop" || { echo "FAIL desktop entry Exec"; fails=$((fails + 1)); }
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$R/share/applications/velmora.desktop" || fails=$((fails + 1))
fi
for m in "$R"/share/man/man*/*.gz; do
    gzip -t "$m" || { echo "FAIL man page $m"; fails=$((fails + 1)); }
    zcat "$m" | grep -q "$VERSION" || { echo "FAIL man page $m names no version"; fails=$((fails + 1)); }
done

# Play from a folder of its own, with only HOME given: the save goes to ~/.local/share/velmora.
cd "$T"
export HOME="$T/home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME VELMORA_DATA_DIR VELMORA_ASSETS
mkdir -p "$HOME"
GAME="$R/bin/velmora" PREFS="$R/bin/velmora-prefs" MATH="$R/bin/velmora-math"
playcount() { "$PREFS" "$@" list | awk -F'\t' '$1 == "PlayCount" { print $2 }'; }
"$GAME" --headless --frames 5 --seed 1
check "installed game runs" 0 $?
[ -f "$HOME/.local/share/velmora/prefs.db" ] || { echo "FAIL no save in ~/.local/share/velmora"; fails=$((fails + 1)); }
check "installed prefs reads the save" 1 "$(playcount)"
printf 'click Spin Button\nidle\nquit\n' >"$T/spin.txt"
"$GAME" --headless --script "$T/spin.txt" --seed 7
check "installed game plays" 0 $?
check "save kept across restarts" 2 "$(playcount)"
check "the spin is in the save" 1 "$("$PREFS" list | awk -F'\t' '$1 == "SpinCount" { print $2 }')"
export XDG_DATA_HOME="$T/xdg-data"
"$GAME" --headless --frames 3
check "save under XDG_DATA_HOME" 1 "$(playcount --data-dir "$XDG_DATA_HOME/velmora")"
check "prefs follows XDG_DATA_HOME" 1 "$(playcount)"

# --help and --version answer on standard output; wrong usage goes to standard error with exit 2.
for p in "$GAME" "$PREFS" "$MATH" "$MATH simulate"; do
    out=$($p --help 2>"$T/err"); rc=$?
    check "$p --help exit" 0 $rc
    has "$p --help" "$out" "usage"
    has "$p --help exit codes" "$(tr 'E' 'e' <<<"$out")" "exit codes"
    check "$p --help quiet on stderr" "" "$(cat "$T/err")"
    check "$p --version" "$(basename "${p%% *}") $VERSION" "$($p --version)"
    out=$($p --no-such-option 2>"$T/err"); rc=$?
    check "$p wrong usage exit" 2 $rc
    check "$p wrong usage stdout" "" "$out"
    has "$p wrong usage stderr" "$(cat "$T/err")" "no-such-option"
done
has "simulate --help" "$("$MATH" simulate --help)" "--spins"
for o in --device --screen --safe-area --dpi --headless --frames --screenshot --script --seed --data-dir --assets --sim --verbose; do
    has "velmora --help lists $o" "$("$GAME" --help)" "$o"
done

# The settings file gives defaults; the command line wins; a broken file is named and ignored.
export XDG_CONFIG_HOME="$T/config"
mkdir -p "$XDG_CONFIG_HOME/velmora"
CONF="$XDG_CONFIG_HOME/velmora/velmora.conf"
printf '# test settings\ndevice = notch\nsim = ads.fill=0\nheadless\n' >"$CONF"
"$GAME" --frames 2 --screenshot "$T/notch.png"
check "settings device" 1125x2436 "$(pngsize "$T/notch.png")"
"$GAME" --frames 2 --device phone --screenshot "$T/phone.png"
check "command line wins" 1080x1920 "$(pngsize "$T/phone.png")"
printf 'device = notch\ndevice = toaster\n' >"$CONF"
"$GAME" --headless --frames 2 --screenshot "$T/default.png" 2>"$T/err"
check "broken settings still plays" 0 $?
check "broken settings: defaults" 640x1136 "$(pngsize "$T/default.png")"
check "broken settings: one error" 1 "$(wc -l <"$T/err")"
has "broken settings: file and line" "$(cat "$T/err")" "$CONF line 2"
printf 'data-dir = %s\n' "$T/conf-data" >"$CONF"
"$GAME" --headless --frames 2
check "settings data-dir" 1 "$(playcount --data-dir "$T/conf-data")"
check "prefs follows the settings data-dir" 1 "$(playcount)"
rm -f "$CONF"

# A moved install tree finds its assets next to the program; without them it says where it looked.
mv "$R" "$T/moved"
"$T/moved/bin/velmora" --headless --frames 2 --data-dir "$T/moved-data"
check "moved tree runs" 0 $?
mv "$T/moved/share/velmora" "$T/moved/share/elsewhere"
"$T/moved/bin/velmora" --headless --frames 2 --data-dir "$T/moved-data" 2>"$T/err"
check "missing assets exit" 1 $?
has "missing assets names the folder" "$(cat "$T/err")" "$T/moved/share/velmora"
"$T/moved/bin/velmora" --headless --frames 2 --data-dir "$T/moved-data" --assets "$T/moved/share/elsewhere"
check "--assets names the folder" 0 $?

[ $fails -eq 0 ] && echo "install: all checks passed"
exit $((fails > 0))
