#!/usr/bin/env bash
# The game's whole `--frames 1` run in a real window against the trivial SDL2 program opening the
# same window and presenting one frame with the software renderer: wall time and peak resident
# memory of each, run in turn, medians and their ratio. Run it on a display, e.g.
#   xvfb-run -a -s '-screen 0 1280x2000x24' bench/startup/window_startup.sh build-bench 15
# Arguments: the build directory (velmora and velmora-trivial-window), the number of runs (11).
# DEVICE names the game's --device (reference, 640 x 1136, by default; phone: 1080 x 1920, a
# 1012 x 1800 window on that display); both programs get that device's size, fitted to the display
# alike, and the trivial program's window size is printed. GAME_ARGS adds options to the game's run; the
# environment goes to both (SDL_RENDER_DRIVER, ...).
# Each run of the game gets a fresh data directory, a first launch (KEEP_DATA=1: one kept from
# run to run, a returning player); the cache directory is kept across its runs (FRESH_CACHE=1: a
# fresh one every run, as on the machine's first launch).
set -euo pipefail
build=${1:?build directory}
runs=${2:-11}
game="$build/velmora"
trivial="$build/velmora-trivial-window"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cache"
device=${DEVICE:-reference}
case "$device" in
    reference) size="640 1136" ;;
    phone) size="1080 1920" ;;
    notch) size="1125 2436" ;;
    wide) size="1080 1600" ;;
    *) echo "unknown DEVICE $device" >&2; exit 2 ;;
esac

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

# One warm-up run of each, so both start from a warm page cache (and the game from its cache).
"$game" --frames 1 --device "$device" --data-dir "$work/data0" --cache-dir "$work/cache" ${GAME_ARGS:-} >/dev/null 2>&1
# shellcheck disable=SC2086
"$trivial" --verbose $size 2>"$work/size" >/dev/null
for i in $(seq "$runs"); do
    cache="$work/cache"
    if [ "${FRESH_CACHE:-0}" = 1 ]; then cache="$work/cache$i"; fi
    data="$work/data$i"
    if [ "${KEEP_DATA:-0}" = 1 ]; then data="$work/data0"; fi
    # Wall time in milliseconds from the shell's clock (time's own is in hundredths), peak RSS from time.
    s=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/gm" "$game" --frames 1 --device "$device" --data-dir "$data" --cache-dir "$cache" \
        ${GAME_ARGS:-} >/dev/null 2>&1
    e=$EPOCHREALTIME
    echo "$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.1f", 1000 * (e - s) }') $(cat "$work/gm")" >"$work/g$i"
    s=$EPOCHREALTIME
    # shellcheck disable=SC2086
    /usr/bin/time -f '%M' -o "$work/tm" "$trivial" $size >/dev/null 2>&1
    e=$EPOCHREALTIME
    echo "$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.1f", 1000 * (e - s) }') $(cat "$work/tm")" >"$work/t$i"
done
col() { for i in $(seq "$runs"); do awk -v c="$2" '{ print $c }' "$work/$1$i"; done; }
gt=$(col g 1 | median); tt=$(col t 1 | median)
gm=$(col g 2 | median); tm=$(col t 2 | median)
echo "nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg); $runs runs each, in turn; --device $device, $(grep -o 'window .*' "$work/size")"
echo "game    wall $(col g 1 | range) ms (median $gt), peak RSS $(col g 2 | range) KB (median $gm)"
echo "trivial wall $(col t 1 | range) ms (median $tt), peak RSS $(col t 2 | range) KB (median $tm)"
awk -v a="$gt" -v b="$tt" -v c="$gm" -v d="$tm" 'BEGIN { printf "ratio   wall %.2f, peak RSS %.2f\n", a / b, c / d }'
