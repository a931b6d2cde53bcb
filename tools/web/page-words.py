#!/usr/bin/env python3
"""The page's own words (PT and N_ in web/shell.html's scripts) in every language, from the
compiled catalogs, as one JSON object {code: {English: translation}} for the page's head; a
language whose catalog lacks a word leaves it out (the page shows the English).
usage: page-words.py OUT.json SHELL.html CODE=CATALOG.mo ..."""
import gettext
import json
import re
import sys

out, shell, *catalogs = sys.argv[1:]
words = sorted(set(re.findall(r'\b(?:PT|N_)\("((?:[^"\\]|\\.)*)"\)', open(shell, encoding="utf-8").read())))
table = {}
for arg in catalogs:
    code, mo = arg.split("=", 1)
    with open(mo, "rb") as f:
        cat = gettext.GNUTranslations(f)
    said = {w: cat.gettext(w) for w in words if cat.gettext(w) != w}
    if said:
        table[code] = said
# Kept on one line, and safe inside the page's script: no "</" can end it early.
text = json.dumps(table, ensure_ascii=False, sort_keys=True, separators=(",", ":")).replace("</", "<\\/")
with open(out, "w", encoding="utf-8") as f:
    f.write(text)
