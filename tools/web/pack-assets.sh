#!/usr/bin/env bash
# The page's copy of the assets, lighter to download: each PNG recompressed without any change to
# its pixels or its format (optipng with no reductions), each WAV as OGG where that is smaller
# (the page's mixer decodes it with stb_vorbis). A tool that is missing leaves its files as they are.
# usage: tools/web/pack-assets.sh ASSETS_DIR OUT_DIR
set -euo pipefail
SRC=$(realpath "$1")
OUT=$(realpath -m "$2")
rm -rf "$OUT.tmp"
mkdir -p "$OUT.tmp"
cp -r "$SRC"/. "$OUT.tmp"/
cd "$OUT.tmp"
if command -v optipng >/dev/null; then
    find . -name '*.png' -print0 | xargs -0 -n 8 -P "${JOBS:-4}" optipng -quiet -o2 -nx -strip all
else
    echo "pack-assets: no optipng; the pictures go as they are" >&2
fi
if command -v oggenc >/dev/null; then
    for wav in $(find . -name '*.wav'); do
        ogg=${wav%.wav}.ogg
        oggenc -Q -q 4 -o "$ogg" "$wav"
        if [ "$(stat -c %s "$ogg")" -lt "$(stat -c %s "$wav")" ]; then rm "$wav"; else rm "$ogg"; fi
    done
else
    echo "pack-assets: no oggenc; the sounds go as WAV" >&2
fi
rm -rf "$OUT"
mv "$OUT.tmp" "$OUT"
