#!/usr/bin/python3
"""Subsets a face to the characters a catalog draws that the game's text font lacks (or, with
--script-range, all of the catalog's characters in that range), keeping the layout tables the
shaper needs (joining, marks).

Usage: tools/subset-font.py OUT SOURCE[#INDEX] TEXT_FONT CATALOG.po [--script-range LO-HI ...]
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def catalog_text(po):
    # Every msgstr (and its continuation lines) of the catalog, unescaped.
    text, inside = [], False
    for line in open(po, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("msgstr "):
            inside, line = True, line[7:]
        elif not line.startswith('"'):
            inside = False
        if inside and line.startswith('"'):
            text.append(line[1:-1].encode("latin-1", "backslashreplace").decode("unicode_escape")
                        if "\\" in line else line[1:-1])
    return "".join(text)


def main():
    out, source, text_font, po, *rest = sys.argv[1:]
    ranges = []
    while rest:
        flag, value, *rest = rest
        assert flag == "--script-range"
        lo, hi = (int(v, 16) for v in value.split("-"))
        ranges.append((lo, hi))
    path, _, index = source.partition("#")
    face = TTFont(path, fontNumber=int(index or 0), lazy=False)
    have = face.getBestCmap()
    primary = TTFont(text_font).getBestCmap()
    chars = {ord(c) for c in catalog_text(po) if ord(c) >= 0x20}
    wanted = sorted(c for c in chars if c in have and (c not in primary or any(lo <= c <= hi for lo, hi in ranges)))
    # The shaper draws Thai SARA AM as NIKHAHIT and SARA AA: without their glyphs it is a box.
    if 0x0E33 in wanted:
        wanted += [c for c in (0x0E4D, 0x0E32) if c in have and c not in wanted]
    # Spaces and punctuation stay in the run of the script around them: the face draws them too.
    wanted += [ord(c) for c in " !?.,:;'\"()-\u060c\u061f" if ord(c) in have and ord(c) not in wanted]
    options = subset.Options()
    options.layout_features = ["*"]
    options.hinting = False
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.notdef_outline = True
    options.recalc_timestamp = False
    sub = subset.Subsetter(options)
    sub.populate(unicodes=wanted + [0x20])
    sub.subset(face)
    face.save(out)
    print(f"{out}: {len(wanted)} characters")


if __name__ == "__main__":
    main()
