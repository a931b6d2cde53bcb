#!/bin/sh
# The texts the game can draw, as a gettext template on stdout: every literal handed to Tr, TrC
# (context first) or N_ in the sources po/POTFILES names.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=$(grep -v '^#' po/POTFILES | while read -r pattern; do ls $pattern; done | sort -u)
exec xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=Tr --keyword=TrC:1c,2 --keyword=N_ \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file --package-name=velmora -o - $files
