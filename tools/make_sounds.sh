#!/usr/bin/env bash
# Synthesises Velmora's sound effects with sox into assets/Sounds/.
#
# All sounds are made here from sine tones and filtered noise: WAV, 44.1 kHz,
# 16-bit mono, peaks normalised to -6 dBFS so that several can overlap
# without clipping.  One-shots get short fades against clicks; the reel loops
# are built to wrap seamlessly (whole cycles of every periodic part, and a
# crossfaded noise bed).  The WAVs are committed: the game never needs sox.
# Usage: tools/make_sounds.sh [--check]   (--check only verifies the outputs)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$ROOT/assets/Sounds"
RATE=44100
NAMES="button stop win adjust credit reel_0 reel_1 reel_2 reel_3"

die() { echo "make_sounds: $*" >&2; exit 1; }

check() {
    python3 - "$OUT" $NAMES <<'PY'
import sys, wave, os, struct
out, names = sys.argv[1], sys.argv[2:]
bad = []
limits = {"button": (.03, .12), "stop": (.1, .25), "win": (.9, 1.6), "adjust": (.02, .1), "credit": (.03, .08)}
for n in names:
    p = os.path.join(out, n + ".wav")
    try:
        w = wave.open(p, "rb")
    except Exception as e:  # missing or unreadable
        bad.append(f"{p}: {e}")
        continue
    rate, width, frames = w.getframerate(), w.getsampwidth(), w.getnframes()
    data = w.readframes(frames)
    w.close()
    if rate != 44100 or width != 2:
        bad.append(f"{n}.wav is {rate} Hz / {8 * width}-bit, expected 44100 Hz / 16-bit")
        continue
    dur = frames / rate
    lo, hi = limits.get(n, (1.0, 2.0))
    if not lo <= dur <= hi:
        bad.append(f"{n}.wav lasts {dur:.3f} s, expected {lo}..{hi} s")
    samples = struct.unpack(f"<{len(data) // 2}h", data)
    peak = max(abs(s) for s in samples) / 32768
    if not 0.3 <= peak <= 0.6:
        bad.append(f"{n}.wav peaks at {peak:.2f} full scale, expected about 0.5 (-6 dBFS)")
print(f"make_sounds: checked {len(names)} sounds" if not bad else "make_sounds: FAILED\n  " + "\n  ".join(bad),
      file=sys.stderr if bad else sys.stdout)
sys.exit(1 if bad else 0)
PY
}

if [[ "${1:-}" == "--check" ]]; then check; exit; fi

command -v sox >/dev/null || die "sox missing (apt-get install sox)"
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Intermediate files are 32-bit float; mixes average their inputs, and every
# result is brought to its final level at the end.
F32=(-e floating-point -b 32)
# gen FILE EFFECTS...: synthesise mono audio (repeatable noise)
gen() { local f="$1"; shift; sox -R -r $RATE -c 1 -n "${F32[@]}" "$f" "$@"; }
# mixv OUT IN...: mix inputs (averaged, so the sum cannot clip)
mixv() { local o="$1"; shift; sox -R -m "$@" "${F32[@]}" "$o"; }
# xmix OUT A B: plain sum of two crossfading parts
xmix() { sox -R -m -v 1 "$2" -v 1 "$3" "${F32[@]}" "$1"; }
# fx IN OUT EFFECTS...: apply effects, staying in float
fx() { local i="$1" o="$2"; shift 2; sox -R "$i" "${F32[@]}" "$o" "$@"; }
# finish IN OUT: final fades and -6 dBFS peak
finish() { sox -R "$1" -r $RATE -c 1 -e signed-integer -b 16 "$2" fade q 0.002 -0 0.004 gain -n -6; }

# ---- button: short bright click with a little body (~60 ms)
gen "$TMP/b1.wav" synth 0.06 sine 2300 fade l 0 -0 0.058
gen "$TMP/b2.wav" synth 0.06 sine 1150 fade l 0 -0 0.05 vol 0.6
gen "$TMP/b3.wav" synth 0.012 whitenoise vol 0.4 highpass 2500 fade l 0 -0 0.011 pad 0 0.048
mixv "$TMP/b.wav" "$TMP/b1.wav" "$TMP/b2.wav" "$TMP/b3.wav"
finish "$TMP/b.wav" "$OUT/button.wav"

# ---- stop: reel stop thunk (~150 ms): falling low tone, muffled knock, latch click
gen "$TMP/s1.wav" synth 0.15 sine 190-55 fade l 0 -0 0.14
gen "$TMP/s2.wav" synth 0.15 brownnoise vol 0.5 lowpass 700 fade l 0 -0 0.12
gen "$TMP/s3.wav" synth 0.008 whitenoise vol 0.4 bandpass 2600 600 fade l 0 -0 0.007 pad 0 0.142 vol 0.7
mixv "$TMP/s.wav" "$TMP/s1.wav" "$TMP/s2.wav" "$TMP/s3.wav"
finish "$TMP/s.wav" "$OUT/stop.wav"

# ---- win: bright rising arpeggio into a shimmering chord (~1.2 s)
calc() { python3 -c "print(round($1, 6))"; }
note() {  # note OUT START DURATION FREQ LEVEL
    local o="$1" st="$2" d="$3" fr="$4" lv="$5"
    gen "$TMP/n1.wav" synth "$d" sine "$fr" fade l 0.004 -0 "$(calc "$d*0.96")"
    gen "$TMP/n2.wav" synth "$d" sine "$(calc "$fr*2")" fade l 0.002 -0 "$(calc "$d*0.9")" vol 0.3
    gen "$TMP/n3.wav" synth "$d" sine "$(calc "$fr*3.01")" fade l 0.002 -0 "$(calc "$d*0.7")" vol 0.12
    mixv "$TMP/n.wav" "$TMP/n1.wav" "$TMP/n2.wav" "$TMP/n3.wav"
    fx "$TMP/n.wav" "$o" vol "$lv" pad "$st"
}
note "$TMP/w1.wav" 0.00 0.30 659.26 0.8
note "$TMP/w2.wav" 0.08 0.30 830.61 0.8
note "$TMP/w3.wav" 0.16 0.30 987.77 0.8
note "$TMP/w4.wav" 0.24 0.30 1318.51 0.85
note "$TMP/w5.wav" 0.32 0.30 1661.22 0.8
note "$TMP/w6.wav" 0.42 0.80 1318.51 0.7
note "$TMP/w7.wav" 0.42 0.80 1661.22 0.55
note "$TMP/w8.wav" 0.42 0.80 1975.53 0.55
note "$TMP/w9.wav" 0.42 0.80 659.26 0.5
gen "$TMP/wsh.wav" synth 0.7 whitenoise vol 0.4 highpass 6000 tremolo 18 90 fade q 0.05 -0 0.6 vol 0.12 pad 0.44
mixv "$TMP/w.wav" "$TMP"/w[1-9].wav "$TMP/wsh.wav"
fx "$TMP/w.wav" "$TMP/wr.wav" vol 0.5 reverb 25 50 40 fade q 0 1.2 0.2
finish "$TMP/wr.wav" "$OUT/win.wav"

# ---- adjust: soft rounded tick (~35 ms)
gen "$TMP/a1.wav" synth 0.035 sine 1250 fade l 0 -0 0.032
gen "$TMP/a2.wav" synth 0.01 pinknoise vol 0.5 lowpass 3000 fade l 0 -0 0.009 pad 0 0.025 vol 0.4
mixv "$TMP/a.wav" "$TMP/a1.wav" "$TMP/a2.wav"
fx "$TMP/a.wav" "$TMP/a3.wav" lowpass 4000
finish "$TMP/a3.wav" "$OUT/adjust.wav"

# ---- credit: little metallic coin ting (~50 ms), clean when repeated 10 times a second
gen "$TMP/c1.wav" synth 0.05 sine 2637 fade l 0 -0 0.048
gen "$TMP/c2.wav" synth 0.05 sine 3951 fade l 0 -0 0.04 vol 0.5
gen "$TMP/c3.wav" synth 0.05 sine 5274 fade l 0 -0 0.025 vol 0.25
gen "$TMP/c4.wav" synth 0.004 whitenoise vol 0.4 highpass 5000 fade l 0 -0 0.004 pad 0 0.046 vol 0.3
mixv "$TMP/c.wav" "$TMP/c1.wav" "$TMP/c2.wav" "$TMP/c3.wav" "$TMP/c4.wav"
finish "$TMP/c.wav" "$OUT/credit.wav"

# ---- reel loops: motor hum + whirring noise bed + ratchet clicks.
# reel_loop NAME SAMPLES TICK_SAMPLES PATTERN HUM_HZ NOISE_HZ TREMOLO_HZ CLICK_HZ
# SAMPLES is a whole number of ticks, hum cycles and tremolo cycles, so it wraps.
reel_loop() {
    local name="$1" n="$2" p="$3" pat="$4" hum="$5" band="$6" trem="$7" click="$8"
    local x=4410  # crossfade of the noise bed (0.1 s)
    (( n % (p * ${#pat}) == 0 )) || die "$name: ticks do not fill the loop"
    # hum: fundamental and second harmonic, whole cycles in the loop
    gen "$TMP/h1.wav" synth "${n}s" sine "$hum" vol 0.22
    gen "$TMP/h2.wav" synth "${n}s" sine "$(( hum * 2 ))" vol 0.08
    # noise bed, made seamless by crossfading its tail over its head
    gen "$TMP/nz.wav" synth "$(( n + x ))s" pinknoise bandpass "$band" "$(( band / 2 ))" vol 0.3
    fx "$TMP/nz.wav" "$TMP/nA.wav" trim 0 "${x}s" fade q "${x}s"
    fx "$TMP/nz.wav" "$TMP/nB.wav" trim "${x}s" "$(( n - x ))s"
    fx "$TMP/nz.wav" "$TMP/nC.wav" trim "${n}s" "${x}s" fade q 0 "${x}s" "${x}s"
    xmix "$TMP/nM.wav" "$TMP/nA.wav" "$TMP/nC.wav"
    sox "$TMP/nB.wav" "$TMP/nM.wav" "${F32[@]}" "$TMP/nL.wav"
    fx "$TMP/nL.wav" "$TMP/nT.wav" tremolo "$trem" 55
    # ratchet clicks: loud (L), soft (s) or none (-) per tick
    local cl=441  # 10 ms click
    gen "$TMP/k1.wav" synth "${cl}s" whitenoise vol 0.4 bandpass "$click" "$(( click / 3 ))" vol 2.2 fade l 0 -0 0.0095
    gen "$TMP/k2.wav" synth "${cl}s" sine "$(( click / 2 ))" fade l 0 -0 0.009 vol 0.5
    mixv "$TMP/k.wav" "$TMP/k1.wav" "$TMP/k2.wav"
    fx "$TMP/k.wav" "$TMP/tL.wav" pad 0 "$(( p - cl ))s"
    fx "$TMP/tL.wav" "$TMP/ts.wav" vol 0.45
    gen "$TMP/t-.wav" synth "${p}s" sine 100 vol 0
    local parts=() i c
    for (( i = 0; i < n / p; i++ )); do
        c="${pat:$(( i % ${#pat} )):1}"
        parts+=("$TMP/t$c.wav")
    done
    sox "${parts[@]}" "${F32[@]}" "$TMP/tr.wav"
    mixv "$TMP/mx.wav" "$TMP/h1.wav" "$TMP/h2.wav" "$TMP/nT.wav" "$TMP/tr.wav"
    local got; got="$(soxi -s "$TMP/mx.wav")"
    [[ "$got" == "$n" ]] || die "$name: loop has $got samples, expected $n"
    sox -R "$TMP/mx.wav" -e signed-integer -b 16 "$OUT/$name.wav" gain -n -6
}
#          name   samples tick  pattern   hum noise trem click
reel_loop reel_0 52920 2940 "Lss" 110 900 10 2600
reel_loop reel_1 66150 3675 "Ls" 80 1400 8 3300
reel_loop reel_2 44100 2205 "Lsss" 130 650 12 1900
reel_loop reel_3 70560 2940 "Ls-sL-s-" 95 1900 7.5 2900

check
