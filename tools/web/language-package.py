#!/usr/bin/env python3
"""One language's package for the page: its compiled catalog, its script's face (the desktop's
subset, when the build has one, in TrueType outlines) and, when the catalog shows characters of
the text font that the page's English cut lacks (and the script's face does not draw), the text
font cut to the English texts' characters and the catalog's, in place of the English cut; and the
pictures another language's first screen draws that English's does not (PICTURES.txt, one asset
path a line, taken as the page's copy of the assets has them in PACKED_DIR: a WebP beside its
PNG's head, or the PNG). The page fetches it before the first frame of that language's players
only (web/shell.html).

usage: language-package.py OUT.data OUT.json CODE CATALOG.mo CATALOG.po ENGLISH_CHARS.txt TEXT_FONT.ttf
       PICTURES.txt PACKED_DIR [FACE.otf]
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def truetype(src, out):
    """The face with quadratic (TrueType) outlines: the page's FreeType has the TrueType driver
    alone, and the CJK faces come with cubic (CFF) ones. Within a unit of the em's thousand."""
    from fontTools.pens.cu2quPen import Cu2QuPen
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib import TTFont, newTable

    font = TTFont(src)
    if "CFF " not in font:
        shutil.copyfile(src, out)
        return
    order = font.getGlyphOrder()
    glyphs = font.getGlyphSet()
    font["loca"] = newTable("loca")
    font["glyf"] = glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyphs)
        glyphs[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    glyf.compile(font)
    for name, g in glyf.glyphs.items():
        if hasattr(g, "xMin"):
            font["hmtx"][name] = (font["hmtx"][name][0], g.xMin)
    maxp = font["maxp"] = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.maxZones = 1
    for field in ("maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs", "maxStackElements",
                  "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, field, 0)
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order
    font.sfntVersion = "\0\1\0\0"
    font.save(out)


def main(data, index, code, mo, po, english_chars, text_font, pictures, packed, face=None):
    from fontTools.ttLib import TTFont

    subset_font = load("subset_font", os.path.join(HERE, "..", "subset-font.py"))
    package = load("package", os.path.join(HERE, "package.py"))
    with open(english_chars, encoding="utf-8") as f:
        english = set(f.read().rstrip("\n"))
    have = TTFont(text_font).getBestCmap()
    shown = {c for c in subset_font.catalog_text(po) if c.isprintable()}
    # What the script's face draws (its whole script's runs, for Arabic) is not the text font's.
    theirs = set(TTFont(face).getBestCmap()) if face else set()
    extra = {c for c in shown - english if ord(c) in have and ord(c) not in theirs}
    with tempfile.TemporaryDirectory() as tmp:
        messages = os.path.join(tmp, "locale", code, "LC_MESSAGES")
        os.makedirs(messages)
        shutil.copyfile(mo, os.path.join(messages, "velmora.mo"))
        fonts = os.path.join(tmp, "assets", "Fonts")
        os.makedirs(fonts)
        if face:
            truetype(face, os.path.join(fonts, os.path.basename(face)))
        if extra:
            chars = os.path.join(tmp, "chars.txt")
            with open(chars, "w", encoding="utf-8") as f:
                f.write("".join(sorted(english | extra)) + "\n")
            # Cut as tools/web/pack-assets.sh cuts the English one: the same glyphs draw the same.
            subprocess.run([sys.executable, "-m", "fontTools.subset", text_font, "--text-file=" + chars,
                            "--output-file=" + os.path.join(fonts, os.path.basename(text_font)),
                            "--layout-features=*", "--name-IDs=*", "--name-languages=*", "--notdef-outline",
                            "--drop-tables+=FFTM"], check=True)
            os.remove(chars)
        with open(pictures, encoding="utf-8") as f:
            wanted = [l.strip() for l in f if l.strip() and not l.startswith("#")]
        for name in wanted:
            found = [v for v in (name, name + ".webp") if os.path.isfile(os.path.join(packed, v))]
            if not found:
                sys.exit(f"language-package: {name} is not in {packed}")
            for v in found:
                os.makedirs(os.path.join(tmp, "assets", os.path.dirname(v)), exist_ok=True)
                shutil.copyfile(os.path.join(packed, v), os.path.join(tmp, "assets", v))
        package.main(tmp, data, index, "")


if __name__ == "__main__":
    if len(sys.argv) not in (10, 11):
        sys.exit(__doc__)
    main(*sys.argv[1:])
