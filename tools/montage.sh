#!/usr/bin/env bash
# Every language's screens side by side, one picture per language: the consent form, the main
# view, the information popup, the rules, an interstitial, the free credits and a win's banner,
# each rendered headless by the game itself.
#
#   tools/montage.sh [BUILD_DIR [OUT_DIR [LANG...]]]
#
# BUILD_DIR defaults to build (its velmora and catalogs built), OUT_DIR to BUILD_DIR/montage;
# the languages to po/LINGUAS's and the test languages en-XA and ar-XB. Writes OUT_DIR/LANG.png.
# Needs python3-pil.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/montage}
shift $(($# < 2 ? $# : 2))
langs=("$@")
if [[ ${#langs[@]} -eq 0 ]]; then
    mapfile -t langs < <(grep -E '^[a-z]' "$root/po/LINGUAS")
    langs+=(en-XA ar-XB)
fi
[[ -x $build/velmora ]] || { echo "montage: no $build/velmora (build it first)" >&2; exit 1; }
/usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "montage: needs python3-pil" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The popups in turn; an interstitial follows the information popup as it does in play.
cat >"$work/popups.txt" <<EOF
wait 1.5
screenshot $work/1-consent.png
click Consent Accept Button
wait 1.5
screenshot $work/2-main.png
click Settings Button
wait 1
screenshot $work/3-info.png
click Rules Button
wait 1
screenshot $work/4-rules.png
click Close
wait 0.5
click Close
wait 1.5
screenshot $work/5-interstitial.png
wait 2
click Ad Close Button
wait 1
clock 7200
click Free Credit Button
wait 1.5
screenshot $work/6-free-credits.png
quit
EOF
# A win's banner as it holds, with no ads in the way.
cat >"$work/win.txt" <<EOF
wait 1
force 0 0 0
click Spin Button
wait 2.6
screenshot $work/7-win.png
quit
EOF

for lang in "${langs[@]}"; do
    rm -f "$work"/*.png
    for script in popups win; do
        rm -rf "$work/data"
        "$build/velmora" --headless --lang "$lang" --seed 1 --data-dir "$work/data" \
            --sim ads.duration=3 $([[ $script == win ]] && echo "--sim consent=not-required --sim ads.fill=0") \
            --script "$work/$script.txt" >"$work/$script.log" 2>&1 ||
            { echo "montage: $lang, $script:" >&2; cat "$work/$script.log" >&2; exit 1; }
    done
    /usr/bin/python3 - "$work" "$out/$lang.png" "$lang" <<'PY'
import sys
from pathlib import Path
from PIL import Image, ImageDraw
work, target, lang = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
shots = sorted(work.glob("[0-9]-*.png"))
w, h = 320, 568
sheet = Image.new("RGB", (w * 4, (h + 24) * ((len(shots) + 3) // 4)), "#101010")
draw = ImageDraw.Draw(sheet)
for i, shot in enumerate(shots):
    x, y = (i % 4) * w, (i // 4) * (h + 24)
    sheet.paste(Image.open(shot).convert("RGB").resize((w, h), Image.LANCZOS), (x, y + 24))
    draw.text((x + 6, y + 6), f"{lang}: {shot.stem[2:]}", fill="#e0e0e0")
sheet.save(target)
PY
    echo "$out/$lang.png"
done
