#!/usr/bin/env python3
"""The nine paylines told apart by colour, as drawn in art/line_N.svg: the smallest CIEDE2000
difference between two lines' colours, to normal vision and under full protanopia, deuteranopia
and tritanopia (the simulation of Machado, Oliveira and Fernandes 2009)."""
import itertools
import pathlib
import re
import sys

import numpy as np
from colorspacious import cspace_convert
from colormath.color_diff_matrix import delta_e_cie2000

ART = pathlib.Path(__file__).resolve().parent.parent / "art"
# The least difference each eye is given, and the names colorspacious knows them by.
NEEDED = {"normal": 17, "protanomaly": 10, "deuteranomaly": 10, "tritanomaly": 10}


def line_colour(n):
    """The colour of line n: the stroke of its main path (the one 5.5 wide)."""
    svg = (ART / f"line_{n}.svg").read_text()
    found = re.findall(r'stroke="(#[0-9a-fA-F]{6})" stroke-width="5.5"', svg)
    if len(found) != 1:
        sys.exit(f"line_{n}.svg: {len(found)} main strokes, wanted one")
    h = found[0]
    return np.array([int(h[i:i + 2], 16) / 255 for i in (1, 3, 5)])


def seen(rgb, eye):
    if eye != "normal":
        rgb = np.clip(cspace_convert(rgb, {"name": "sRGB1+CVD", "cvd_type": eye, "severity": 100}, "sRGB1"), 0, 1)
    return cspace_convert(rgb, "sRGB1", "CIELab")


def smallest(colours, eye):
    lab = {n: seen(c, eye) for n, c in colours.items()}
    return min((float(delta_e_cie2000(lab[a], np.array([lab[b]]))[0]), a, b)
               for a, b in itertools.combinations(sorted(lab), 2))


def main():
    # The formula against the published test pairs (Sharma, Wu and Dalal 2005), so a wrong
    # library call cannot pass the figure below.
    for lab1, lab2, want in [((50, 2.6772, -79.7751), (50, 0, -82.7485), 2.0425),
                             ((50, -1.3802, -84.2814), (50, 0, -82.7485), 1.0000),
                             ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644)]:
        got = float(delta_e_cie2000(np.array(lab1), np.array([lab2]))[0])
        if abs(got - want) > 1e-3:
            sys.exit(f"CIEDE2000 of {lab1} and {lab2} is {got:.4f}, not {want}")
    colours = {n: line_colour(n) for n in range(1, 10)}
    failed = False
    for eye, needed in NEEDED.items():
        d, a, b = smallest(colours, eye)
        ok = d >= needed
        failed |= not ok
        print(f"{'ok  ' if ok else 'FAIL'} {eye}: lines {a} and {b} differ by {d:.2f} (at least {needed})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
