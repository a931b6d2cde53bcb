#!/usr/bin/env bash
# The page's copy of the assets, lighter to download: each PNG recompressed without any change to
# its pixels or its format (optipng with no reductions), each WAV as OGG where that is smaller
# (the page's mixer decodes it with stb_vorbis), each font cut down to the characters the texts
# can show (tools/web/font-chars.py over TEXT files; fontTools' subsetter, outlines and kerning as
# they are), each picture as lossless WebP beside its PNG's head where that is smaller (cwebp).
# A tool that is missing leaves its files as they are.
# With FIRST_LIST (one asset path a line, '#' comments), the copy is split in two: OUT_DIR/first,
# the package the first frame waits for, holding the listed files and, for every other file,
# a stand-in (a PNG's head: its size, read when the game loads it), and OUT_DIR/later, the rest.
# usage: tools/web/pack-assets.sh ASSETS_DIR OUT_DIR [FIRST_LIST [TEXT...]]
set -euo pipefail
SRC=$(realpath "$1")
OUT=$(realpath -m "$2")
LIST=${3:+$(realpath "$3")}
TEXTS=()
for t in "${@:4}"; do TEXTS+=("$(realpath "$t")"); done
HERE=$(dirname "$(realpath "$0")")
rm -rf "$OUT.tmp"
mkdir -p "$OUT.tmp/all"
cp -r "$SRC"/. "$OUT.tmp/all"/
cd "$OUT.tmp/all"
if command -v optipng >/dev/null; then
    find . -name '*.png' -print0 | xargs -0 -n 8 -P "${JOBS:-4}" optipng -quiet -o2 -nx -strip all
else
    echo "pack-assets: no optipng; the pictures go as they are" >&2
fi
# Pictures as lossless WebP where that is smaller, every pixel as it was (-exact keeps the colour
# of transparent ones too); the page decodes them with the browser's own decoder, off its main
# thread, and the PNG's head stays for the picture's size.
if command -v cwebp >/dev/null; then
    find . -name '*.png' -print0 | xargs -0 -n 1 -P "${JOBS:-4}" sh -c '
        cwebp -quiet -lossless -z 9 -exact -metadata none "$0" -o "$0.webp" 2>/dev/null || { rm -f "$0.webp"; exit 0; }
        if [ "$(stat -c %s "$0.webp")" -lt "$(stat -c %s "$0")" ]; then
            head -c 33 "$0" >"$0.head" && mv "$0.head" "$0"
        else
            rm "$0.webp"
        fi'
else
    echo "pack-assets: no cwebp; the pictures go as PNG" >&2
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
# Debian's own Python, where fontTools is installed (another python3 may come first on the path).
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
if [ ${#TEXTS[@]} -gt 0 ] && "$PY" -c 'import fontTools.subset' 2>/dev/null; then
    "$PY" "$HERE/font-chars.py" "${TEXTS[@]}" >"$OUT.tmp/chars.txt"
    for ttf in $(find . -name '*.ttf'); do
        # Everything but the glyphs no text uses: hinting, kerning and names stay.
        "$PY" -m fontTools.subset "$ttf" --text-file="$OUT.tmp/chars.txt" --output-file="$ttf.sub" \
            --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline --drop-tables+=FFTM
        mv "$ttf.sub" "$ttf"
    done
elif [ ${#TEXTS[@]} -gt 0 ]; then
    echo "pack-assets: no fontTools; the fonts go whole" >&2
fi
cd "$OUT.tmp"
if [ -n "$LIST" ]; then
    mkdir -p first later
    (cd all && find . -type f | sed 's|^\./||') | while read -r f; do
        if grep -v '^#' "$LIST" | grep -qxF "${f%.webp}"; then
            mkdir -p "first/$(dirname "$f")" && mv "all/$f" "first/$f"
        else
            mkdir -p "later/$(dirname "$f")" "first/$(dirname "$f")"
            # In its place until it comes: a PNG's signature and IHDR chunk (its size, without its
            # pixels), any other file empty; a WebP picture is the page's to decode, not a file.
            case $f in *.webp) ;; *.png) head -c 33 "all/$f" >"first/$f" ;; *) : >"first/$f" ;; esac
            mv "all/$f" "later/$f"
        fi
    done
    rm -rf all
fi
rm -rf "$OUT"
mv "$OUT.tmp" "$OUT"
