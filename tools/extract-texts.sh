#!/bin/sh
# The texts the game can draw, as a gettext template on stdout: every literal handed to Tr, TrC
# (context first) or N_ in the sources po/POTFILES names, and the page's own words (PT or N_ in
# web/shell.html's scripts).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=$(grep -v '^#' po/POTFILES | while read -r pattern; do ls $pattern; done | sort -u)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=Tr --keyword=TrC:1c,2 --keyword=N_ \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file --package-name=velmora -o "$tmp/game.pot" $files
# The page's HTML around its scripts reads to the JavaScript lexer as stray words; only the calls count.
xgettext --language=JavaScript --from-code=UTF-8 --keyword --keyword=PT --keyword=N_ \
    --add-location=file --package-name=velmora -o "$tmp/page.pot" web/shell.html 2>/dev/null
msgcat --use-first -o - "$tmp/game.pot" "$tmp/page.pot"
