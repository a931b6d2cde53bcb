#!/usr/bin/env bash
# The game's share of a core idling in a real window with the FREE button's glow pulsing: its
# user + system time from /proc/PID/stat over SECONDS, after WARMUP seconds of start. Run it on a
# display tall enough for the window, e.g.
#   xvfb-run -a -s '-screen 0 1400x2200x24' bench/startup/idle_cpu.sh build/velmora
#   xvfb-run -a -s '-screen 0 1400x2200x24' bench/startup/idle_cpu.sh old/velmora new/velmora 2
# With two programs they run in turn A B B A, ROUNDS times (3), so a drift of the machine's speed
# falls on both. Each run is a first launch (a fresh data directory: the video bonus is ready, so
# the glow pulses) with the consent popup answered beforehand; the cache directory is kept.
# STILL=1: the loop alone, every bonus due a day later (written with velmora-prefs from beside
# each program), so the glow stays off. DEVICE (phone), SECONDS_MEASURED (20), WARMUP (6) and
# GAME_ARGS change the run.
set -euo pipefail
a=${1:?the game program}
b=${2:-}
rounds=${3:-3}
device=${DEVICE:-phone}
seconds=${SECONDS_MEASURED:-20}
warmup=${WARMUP:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # utime + stime, every thread's

# Prints the share of one core, in per cent, of one run of program $1.
run() {
    local data
    data=$(mktemp -d -p "$work")
    if [ "${STILL:-0}" = 1 ]; then
        local later
        later=$(date -u -d '+1 day' +%Y-%m-%dT%H:%M:%SZ)
        for key in hourly daily video; do "$(dirname "$1")/velmora-prefs" --data-dir "$data" set "$key" "$later"; done
    fi
    "$1" --device "$device" --sim consent=not-required --data-dir "$data" --cache-dir "$work/cache-$2" \
        ${GAME_ARGS:-} >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    local t0 s0 t1 s1
    t0=$(ticks "$pid")
    s0=$EPOCHREALTIME
    sleep "$seconds"
    t1=$(ticks "$pid")
    s1=$EPOCHREALTIME
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v d="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.2f\n", 100 * d / hz / (s1 - s0) }'
}

range() { sort -g | awk 'NR == 1 { lo = $1 } { v[NR] = $1; hi = $1 } END { printf "%s-%s (median %s)", lo, hi, v[int((NR + 1) / 2)] }'; }

echo "nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg), $device, ${seconds} s after ${warmup} s$([ "${STILL:-0}" = 1 ] && echo ', still')"
for i in $(seq "$rounds"); do
    if [ -z "$b" ]; then
        run "$a" a | tee -a "$work/a"
    else
        echo "A $(run "$a" a | tee -a "$work/a")  B $(run "$b" b | tee -a "$work/b")  B $(run "$b" b | tee -a "$work/b")  A $(run "$a" a | tee -a "$work/a")"
    fi
done
echo "A: $(range <"$work/a") % of a core"
[ -z "$b" ] || echo "B: $(range <"$work/b") % of a core"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
