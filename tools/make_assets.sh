#!/usr/bin/env bash
# Renders Velmora's pictures and installs its fonts.
#
#   art/gen_svg.py      -> art/*.svg           (vector sources, committed)
#   art/*.svg           -> assets/Images/*.png (rsvg-convert, exact pixel sizes; then
#                          tools/repack_png.py: unfiltered rows at level 1, quick to decode)
#   slice borders       -> assets/Images/slices.txt
#   system fonts        -> assets/Fonts/*.ttf (the meters' one made by tools/make_meter_font.py)
#
# The rendered files are committed, so building or running the game never
# needs this script (nor rsvg-convert, nor the fonts packages).
# Needs: python3, rsvg-convert (librsvg2-bin), fonts-dejavu-core, fonts-dseg, python3-fonttools.
# Usage: tools/make_assets.sh [--check]   (--check only verifies the outputs)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ART="$ROOT/art"
IMG="$ROOT/assets/Images"
FONTS="$ROOT/assets/Fonts"
CHECK_ONLY=0
[[ "${1:-}" == "--check" ]] && CHECK_ONLY=1

die() { echo "make_assets: $*" >&2; exit 1; }

# Every picture the game loads, with its exact pixel size.
EXPECTED="
pattern 128 128
bg 642 1136
bt_setting 64 64
bt_rules 64 64
bt_sound_on 64 64
bt_sound_off 64 64
reel 184 236
reel_cover 204 256
reel_cover_on 128 170
item_0 150 70
item_1 150 70
item_2 150 70
item_3 150 70
item_4 150 70
item_5 150 70
item_0_on 150 70
item_1_on 150 70
item_2_on 150 70
item_3_on 150 70
item_4_on 150 70
item_5_on 150 70
line_1 600 240
line_2 600 240
line_3 600 240
line_4 600 240
line_5 600 240
line_6 600 240
line_7 600 240
line_8 600 240
line_9 600 240
number_bg_s 64 56
bt_spin 120 104
bt_spin_on 120 104
bt_betmax 104 80
bt_betmax_on 104 80
bt_betone 104 80
bt_betone_on 104 80
bt_leader 104 80
bt_leader_on 104 80
bt_free 104 80
bt_free_on 104 80
bt_free_fire 124 100
popup_empty 200 200
bt_close 64 64
bt_blue 120 70
bt_green 120 70
bt_gray 120 70
star 56 56
txt_free_credits 420 90
title_super 480 170
title_triple 480 170
title_awesome 480 170
bt_spin_plain 120 104
bt_spin_on_plain 120 104
bt_betmax_plain 104 80
bt_betmax_on_plain 104 80
bt_betone_plain 104 80
bt_betone_on_plain 104 80
bt_free_plain 104 80
bt_free_on_plain 104 80
plaque_plain 334 56
title_super_plain 480 170
title_triple_plain 480 170
title_awesome_plain 480 170
icon_0 96 96
icon_1 96 96
app_icon 256 256
"

# Nine-slice borders: NAME LEFT BOTTOM RIGHT TOP (pixels).
# The cabinet (bg) is drawn exactly 642 wide, so only its height stretches: its 500 px top
# border holds the header scene and ends above the reel windows on every screen shape.
SLICES="# Velmora nine-slice borders: NAME LEFT BOTTOM RIGHT TOP (pixels)
# Written by tools/make_assets.sh. Centre regions stretch; corners keep their size.
bg 72 72 72 500
reel_cover_on 48 48 48 48
number_bg_s 16 16 16 16
popup_empty 64 64 64 64
bt_blue 30 30 30 30
bt_green 30 30 30 30
bt_gray 30 30 30 30"

if [[ $CHECK_ONLY -eq 0 ]]; then
    command -v rsvg-convert >/dev/null || die "rsvg-convert missing (apt-get install librsvg2-bin)"
    command -v python3 >/dev/null || die "python3 missing"
    mkdir -p "$IMG" "$FONTS"
    python3 "$ART/gen_svg.py"
    while read -r name w h; do
        [[ -z "$name" ]] && continue
        [[ -f "$ART/$name.svg" ]] || die "no source art/$name.svg"
        rsvg-convert --format=png --width="$w" --height="$h" --keep-aspect-ratio \
            "$ART/$name.svg" --output="$IMG/$name.png"
    done <<<"$EXPECTED"
    # Written again to decode in half the time (the game decodes them at start).
    python3 "$ROOT/tools/repack_png.py" "$IMG"/*.png
    printf '%s\n' "$SLICES" >"$IMG/slices.txt"

    # Fonts, under the logical names the game asks for.
    DEJAVU=/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf
    DSEG=/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf
    [[ -f "$DEJAVU" ]] || die "missing $DEJAVU (apt-get install fonts-dejavu-core)"
    [[ -f "$DSEG" ]] || die "missing $DSEG (apt-get install fonts-dseg)"
    /usr/bin/python3 -c "import fontTools" 2>/dev/null || die "missing fontTools (apt-get install python3-fonttools)"
    cp "$DEJAVU" "$FONTS/Rambla-Bold.ttf"
    # The meters' face: DSEG's digits narrowed so the row of eights fits its boxes.
    /usr/bin/python3 "$ROOT/tools/make_meter_font.py" "$FONTS/Digital-7MonoA.ttf" >/dev/null
fi

# ---- checks: every picture present at its exact size, fonts carry the glyphs
python3 - "$IMG" "$FONTS" "$EXPECTED" "$SLICES" "$ART/sizes.txt" <<'PY'
import struct, sys, os
img, fonts, expected, slices, drawn = sys.argv[1:6]
bad = []
sizes = {}
for line in expected.split("\n"):
    if not line.strip():
        continue
    name, w, h = line.split()
    sizes[name] = (int(w), int(h))
    p = os.path.join(img, name + ".png")
    try:
        with open(p, "rb") as fh:
            head = fh.read(33)
    except OSError:
        bad.append(f"missing {p}")
        continue
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        bad.append(f"not a PNG: {p}")
        continue
    pw, ph, depth, ctype = struct.unpack(">IIBB", head[16:26])
    if (pw, ph) != (int(w), int(h)):
        bad.append(f"{name}.png is {pw}x{ph}, expected {w}x{h}")
    if ctype not in (4, 6) and name != "pattern":  # the tiled background is opaque
        bad.append(f"{name}.png has no alpha channel (colour type {ctype})")
# the sizes the SVG sources are drawn at must be the sizes rendered here
if os.path.isfile(drawn):
    for line in open(drawn, encoding="utf-8"):
        line = line.split("#")[0].split()
        if len(line) == 3 and sizes.get(line[0]) != (int(line[1]), int(line[2])):
            bad.append(f"art/sizes.txt draws {line[0]} at {line[1]}x{line[2]}, rendered at {sizes.get(line[0])}")
sl = os.path.join(img, "slices.txt")
if not os.path.isfile(sl):
    bad.append("missing slices.txt")
else:
    for line in open(sl, encoding="utf-8"):
        line = line.split("#")[0].split()
        if not line:
            continue
        if len(line) != 5 or line[0] not in sizes:
            bad.append(f"bad slices.txt line: {' '.join(line)}")
            continue
        l, b, r, t = map(float, line[1:])
        w, h = sizes[line[0]]
        if l + r >= w or b + t >= h:
            bad.append(f"slices for {line[0]} leave no centre")


def cmap(path):
    """Unicode code points of a TrueType font (format 4 and 12 cmaps)."""
    data = open(path, "rb").read()
    num = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(num):
        tag, _, off, ln = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = off
    off = tables[b"cmap"]
    n = struct.unpack(">H", data[off + 2:off + 4])[0]
    cps = set()
    for i in range(n):
        pid, eid, so = struct.unpack(">HHI", data[off + 4 + 8 * i:off + 12 + 8 * i])
        st = off + so
        fmt = struct.unpack(">H", data[st:st + 2])[0]
        if fmt == 4:
            segx2 = struct.unpack(">H", data[st + 6:st + 8])[0]
            seg = segx2 // 2
            ends = struct.unpack(f">{seg}H", data[st + 14:st + 14 + segx2])
            starts = struct.unpack(f">{seg}H", data[st + 16 + segx2:st + 16 + 2 * segx2])
            deltas = struct.unpack(f">{seg}h", data[st + 16 + 2 * segx2:st + 16 + 3 * segx2])
            roff_at = st + 16 + 3 * segx2
            roffs = struct.unpack(f">{seg}H", data[roff_at:roff_at + segx2])
            for k in range(seg):
                for c in range(starts[k], ends[k] + 1):
                    if c == 0xFFFF:
                        continue
                    if roffs[k] == 0:
                        g = (c + deltas[k]) & 0xFFFF
                    else:
                        ga = roff_at + 2 * k + roffs[k] + 2 * (c - starts[k])
                        g = struct.unpack(">H", data[ga:ga + 2])[0]
                        if g:
                            g = (g + deltas[k]) & 0xFFFF
                    if g:
                        cps.add(c)
        elif fmt == 12:
            ng = struct.unpack(">I", data[st + 12:st + 16])[0]
            for k in range(ng):
                a, b, g = struct.unpack(">III", data[st + 16 + 12 * k:st + 28 + 12 * k])
                cps.update(range(a, b + 1))
    return cps


for fname, need in [("Rambla-Bold.ttf", "0123456789,.:+-!×★ ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                    ("Digital-7MonoA.ttf", "0123456789,.")]:
    p = os.path.join(fonts, fname)
    if not os.path.isfile(p):
        bad.append(f"missing font {p}")
        continue
    have = cmap(p)
    missing = [c for c in need if ord(c) not in have]
    if missing:
        bad.append(f"{fname} lacks {''.join(missing)!r}")
if bad:
    print("make_assets: FAILED\n  " + "\n  ".join(bad), file=sys.stderr)
    sys.exit(1)
print(f"make_assets: {len(sizes)} pictures at their sizes, slices.txt and 2 fonts OK")
PY
