#!/usr/bin/env python3
"""A pseudo-language's catalog made from the English one, to see at a glance what does not fit or
does not run right to left:

  en-XA  every letter accented, each line some 40 % longer, the text in brackets:
         "Spin" -> "[Šþîñ one]"
  ar-XB  every word mirrored: each in RLO ... PDF after an RLM, so the words read right to left
         and run from the right, as an Arabic text would

{0}-style placeholders and the game's <tags> are kept as they are (a number stays a number).

Usage: pseudo-po.py en-XA|ar-XB po/en.po out.po
"""
import gettext
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ACCENTS = dict(zip(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "áƀçðéƒĝĥîĵķļɱñöþǫŕšţûṽŵẋýžÅƁÇÐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴẊÝŽ"))
FILLER = "one two three four five six seven eight nine ten".split()
# What stays untouched: placeholders and markup.
KEPT = re.compile(r"(\{\d+\}|<[^<>]*>)")
RLM, RLO, PDF = "\u200f", "\u202e", "\u202c"


def pieces(line):
    """(text, kept) pieces of a line: kept ones are placeholders and tags."""
    return [(p, bool(KEPT.fullmatch(p))) for p in KEPT.split(line) if p]


def accented(line):
    body = "".join(p if kept else "".join(ACCENTS.get(c, c) for c in p) for p, kept in pieces(line))
    letters = sum(len(p) for p, kept in pieces(line) if not kept)
    # Some 40 % more, in whole words (at least one for a line with letters).
    extra, words = 0, []
    while letters and extra < max(1, round(letters * 0.4)):
        w = FILLER[len(words) % len(FILLER)]
        words.append(w)
        extra += len(w) + 1
    return body + (" " + " ".join(words) if words else "")


def en_xa(text):
    lines = [accented(l) if l.strip() else l for l in text.split("\n")]
    joined = "\n".join(lines)
    lead = len(joined) - len(joined.lstrip())
    trail = len(joined) - len(joined.rstrip())
    core = joined[lead:len(joined) - trail]
    return joined[:lead] + "[" + core + "]" + joined[len(joined) - trail:] if core else joined


def ar_xb(text):
    def line(l):
        out = []
        for p, kept in pieces(l):
            if kept:
                out.append(p)
                continue
            # Each word overridden right to left; the spaces between stay plain.
            out.append(re.sub(r"[^ ]+", lambda m: RLO + m.group(0) + PDF, p))
        return RLM + "".join(out) if l.strip() else l
    return "\n".join(line(l) for l in text.split("\n"))


def po_string(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    parts = s.split("\n")
    if len(parts) == 1:
        return f'"{s}"'
    lines = [p + "\\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    return '""\n' + "\n".join(f'"{l}"' for l in lines)


def main():
    lang, source, out = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    make = {"en-XA": en_xa, "ar-XB": ar_xb}[lang]
    with tempfile.TemporaryDirectory() as tmp:
        mo = Path(tmp) / "en.mo"
        subprocess.run(["msgfmt", "-o", str(mo), str(source)], check=True)
        with open(mo, "rb") as f:
            catalog = gettext.GNUTranslations(f)._catalog
    header = ('msgid ""\nmsgstr ""\n"Project-Id-Version: velmora\\n"\n"Language: ' + lang + '\\n"\n'
              '"PO-Revision-Date: 2027-01-03 18:00+0000\\n"\n"Last-Translator: tools/pseudo-po.py\\n"\n'
              '"Language-Team: none\\n"\n"MIME-Version: 1.0\\n"\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
              '"Content-Transfer-Encoding: 8bit\\n"\n\n')
    entries = []
    for key in sorted(k for k in catalog if k):
        context, _, msgid = key.rpartition("\x04")
        entry = f"msgctxt {po_string(context)}\n" if "\x04" in key else ""
        entries.append(f"{entry}msgid {po_string(msgid)}\nmsgstr {po_string(make(msgid))}\n")
    out.write_text(f"# {lang}: made from {source.name} by tools/pseudo-po.py\n" + header + "\n".join(entries),
                   encoding="utf-8")


if __name__ == "__main__":
    main()
