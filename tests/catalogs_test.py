#!/usr/bin/env python3
"""Every text the game can draw (extracted from the sources) is in every language's catalog,
translated (no fuzzy or empty entry), with its placeholders and numbers kept; English is the
source word for word."""
import gettext
import re
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(sys.argv[1])
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}{': ' + detail if detail else ''}")


def compiled(po, out):
    """The catalog compiled with msgfmt's checks; its statistics line."""
    r = subprocess.run(["msgfmt", "--check", "--statistics", "-o", str(out), str(po)],
                       capture_output=True, text=True, env={"LC_ALL": "C"})
    return r.returncode, r.stderr.strip()


def entries(mo):
    with open(mo, "rb") as f:
        cat = gettext.GNUTranslations(f)._catalog
    return {k: v for k, v in cat.items() if k != ""}


with tempfile.TemporaryDirectory() as tmp:
    tmp = Path(tmp)
    pot = tmp / "velmora.pot"
    with open(pot, "w") as out:
        subprocess.run([str(root / "tools/extract-texts.sh")], stdout=out, stderr=subprocess.DEVNULL, check=True)
    # The template's texts, each standing for itself.
    subprocess.run(["msgen", "-o", str(tmp / "source.po"), str(pot)], check=True)
    rc, _ = compiled(tmp / "source.po", tmp / "source.mo")
    source = entries(tmp / "source.mo")
    check("texts extracted from the sources", rc == 0 and len(source) > 100, f"{len(source)} texts")

    langs = [l.strip() for l in (root / "po/LINGUAS").read_text().splitlines() if l.strip() and not l.startswith("#")]
    check("LINGUAS names the sixteen languages", sorted(langs) == sorted(
        "ar zh tw fr de id it ja ko pt ru es th tr vi en".split()), " ".join(langs))
    for lang in langs:
        po = root / "po" / f"{lang}.po"
        rc, stats = compiled(po, tmp / f"{lang}.mo")
        check(f"{lang}: msgfmt --check", rc == 0, stats)
        if rc != 0:
            continue
        check(f"{lang}: every entry translated, none fuzzy", re.fullmatch(r"\d+ translated messages?\.", stats), stats)
        got = entries(tmp / f"{lang}.mo")
        missing = sorted(set(source) - set(got))
        stale = sorted(set(got) - set(source))
        check(f"{lang}: texts the game draws missing from the catalog", not missing, repr(missing[:5]))
        check(f"{lang}: entries the game no longer draws", not stale, repr(stale[:5]))
        for key, text in got.items():
            msgid = key.split("\x04")[-1]
            if lang == "en":
                check(f"en: the English text itself", text == msgid, repr(msgid))
                continue
            marks = sorted(re.findall(r"\{\d+\}", msgid))
            check(f"{lang}: placeholders of {msgid!r}", sorted(re.findall(r"\{\d+\}", text)) == marks, repr(text))
            for number in re.findall(r"\d+", re.sub(r"\{\d+\}", "", msgid)):
                check(f"{lang}: the number {number} of {msgid!r}", number in re.sub(r"\{\d+\}", "", text), repr(text))

for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
