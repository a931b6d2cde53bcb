#!/usr/bin/python3
"""Makes the meters' seven-segment face, assets/Fonts/Digital-7MonoA.ttf.

The meters draw a dim row of eights ("888,888,888" in a 210-unit box, "8,888" in 100, "8" in 40,
all at font size 45) with the lit value over it, right-aligned. Both are best-fit labels, so the
row must fit its box at 45 or it is drawn smaller than the value. This face is DSEG7 Classic Bold
(digits) with the comma of DSEG14 Classic Bold, narrowed so that nine digits and two commas fit
4.6 em, its digits 0.72 em tall and sitting 0.11 em low in the line (the meters' labels stand
5 units above the centre of their LCD windows), and the comma a cell of its own 0.22 em wide.
Every digit has the same advance, so a right-aligned value puts each digit over an eight.
The other grouping separators of the game's languages take the comma's cell too, so a value
grouped the player's way still sits over the row of eights grouped the same way: the period
(DSEG's point, centred), the apostrophe and right single quote (the comma raised to the top),
the no-break and narrow no-break spaces (blank). The meters show Latin digits in every language.

Needs python3-fonttools and fonts-dseg. The result is committed; the game never runs this.
Usage: tools/make_meter_font.py [OUT.ttf]
"""
import os
import sys

from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

DSEG = "/usr/share/fonts/truetype/dseg"
SX = 0.55           # horizontal scale of every glyph
SY = 0.72           # vertical scale (digits 1 em tall in DSEG)
LOW = 0.11          # how far below the line's centre the digits' centre sits, in em
COMMA_ADVANCE = 0.22
FAMILY = "Velmora Meter"  # DSEG is a reserved font name: a modified face must not carry it


def redraw(font, name, dx, dy):
    glyphs = font.getGlyphSet()
    pen = TTGlyphPen(glyphs)
    upm = font["head"].unitsPerEm
    glyphs[name].draw(TransformPen(pen, (SX, 0, 0, SY, dx * upm, dy * upm)))
    return pen.glyph()


def redraw_cell(font, name, g, glyf, dy):
    """A redrawn glyph moved to the middle of the comma's cell."""
    upm = font["head"].unitsPerEm
    pen = TTGlyphPen(font.getGlyphSet())
    dx = COMMA_ADVANCE * upm / 2 - (g.xMin + g.xMax) / 2
    g.draw(TransformPen(pen, (1, 0, 0, 1, dx, dy * upm)), glyf)
    out = pen.glyph()
    out.recalcBounds(glyf)
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "Fonts",
                                                             "Digital-7MonoA.ttf")
    font = TTFont(os.path.join(DSEG, "DSEG7Classic-Bold.ttf"))
    comma_src = TTFont(os.path.join(DSEG, "DSEG14Classic-Bold.ttf"))
    upm = font["head"].unitsPerEm
    assert comma_src["head"].unitsPerEm == upm
    ty = 0.5 - SY / 2 - LOW  # the digits span [0, 1] em; the line box too (ascent 1, descent 0)

    glyf, hmtx = font["glyf"], font["hmtx"]
    for name in font.getGlyphOrder():
        adv, _ = hmtx[name]
        g = redraw(font, name, 0, ty)
        glyf[name] = g
        g.recalcBounds(glyf)
        hmtx[name] = (round(adv * SX), getattr(g, "xMin", 0))

    # The comma: DSEG14's, scaled the same and centred in its own narrow cell.
    cname = comma_src.getBestCmap()[ord(",")]
    cg = comma_src["glyf"][cname]
    cx = (cg.xMin + cg.xMax) / 2 / upm * SX
    g = redraw(comma_src, cname, COMMA_ADVANCE / 2 - cx, ty)
    g.recalcBounds(glyf)
    font.setGlyphOrder(font.getGlyphOrder() + ["comma"])
    glyf["comma"] = g
    hmtx["comma"] = (round(COMMA_ADVANCE * upm), g.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[ord(",")] = "comma"
    # The other separators in the comma's cell.
    pname = font.getBestCmap()[ord(".")]
    pg = font["glyf"][pname]  # already redrawn above
    period = redraw_cell(font, pname, pg, glyf, 0)
    raised = redraw(comma_src, cname, COMMA_ADVANCE / 2 - cx, ty + SY * 0.78)
    raised.recalcBounds(glyf)
    blank = TTGlyphPen(font.getGlyphSet()).glyph()
    extra = {"period": (period, "."), "quoteright": (raised, "'\u2019"), "nbspace": (blank, "\u00a0\u202f")}
    font.setGlyphOrder(font.getGlyphOrder() + [n for n in extra if n not in font.getGlyphOrder()])
    for name, (g, chars) in extra.items():
        glyf[name] = g
        hmtx[name] = (round(COMMA_ADVANCE * upm), getattr(g, "xMin", 0))
        for table in font["cmap"].tables:
            if table.isUnicode():
                for ch in chars:
                    table.cmap[ord(ch)] = name
    font["maxp"].numGlyphs = len(font.getGlyphOrder())
    if "post" in font and hasattr(font["post"], "extraNames"):
        font["post"].formatType = 3.0  # glyph names are not needed

    hhea = font["hhea"]
    hhea.advanceWidthMax = max(a for a, _ in hmtx.metrics.values())
    for rec in font["name"].names:
        if rec.nameID in (1, 4, 16, 21):
            rec.string = FAMILY if rec.nameID != 4 else FAMILY + " Bold"
        elif rec.nameID == 6:
            rec.string = "VelmoraMeter-Bold"
        elif rec.nameID == 3:
            rec.string = "VelmoraMeter-Bold (from DSEG7 Classic Bold)"
        elif rec.nameID == 5:
            rec.string = str(rec.toUnicode()) + "; narrowed for Velmora's meters"
    font["OS/2"].xAvgCharWidth = round(font["OS/2"].xAvgCharWidth * SX)
    font.recalcTimestamp = False  # the same bytes on every run
    font.save(out)
    print("wrote", out)


if __name__ == "__main__":
    main()
