#!/usr/bin/env bash
# Renders the desktop icon sizes from art/app_icon.svg into dist/icons/ (needs librsvg2-bin).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || { echo "make_icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
mkdir -p "$ROOT/dist/icons"
for s in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$s" -h "$s" "$ROOT/art/app_icon.svg" -o "$ROOT/dist/icons/velmora-$s.png"
done
echo "make_icons: 7 sizes in dist/icons"
