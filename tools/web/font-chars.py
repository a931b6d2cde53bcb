#!/usr/bin/env python3
"""The characters the page's texts can show, for the font subset (tools/web/pack-assets.sh).

usage: font-chars.py FILE... > chars.txt

From C and C++ sources, the characters of their string literals (escapes decoded, as UTF-8);
from any other file (a catalog of texts), every character it holds. Printable ASCII is always
in: numbers, times and a server's texts are made while playing; so are the grouping separators a
number takes in the player's format (a right quote, a no-break and a narrow no-break space).
"""
import re
import sys

LITERAL = re.compile(r'(?:u8|L|u|U)?"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(rb'\\(x[0-9a-fA-F]+|[0-7]{1,3}|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|.)', re.S)
SEPARATORS = "\u2019\u00a0\u202f"
SIMPLE = {b"n": b"\n", b"t": b"\t", b"r": b"\r", b"0": b"\0", b"a": b"\a", b"b": b"\b", b"f": b"\f", b"v": b"\v"}


def unescape(body: bytes) -> bytes:
    def one(m):
        e = m.group(1)
        if e[:1] == b"x":
            return bytes([int(e[1:], 16) & 0xFF])
        if e[:1] in b"uU" and len(e) > 1:
            return chr(int(e[1:], 16)).encode("utf-8")
        if e[:1].isdigit():
            return bytes([int(e, 8) & 0xFF])
        return SIMPLE.get(e, e)
    return ESCAPE.sub(one, body)


def from_source(text: str) -> str:
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)  # comments say nothing on screen
    out = []
    for m in LITERAL.finditer(text):
        out.append(unescape(m.group(1).encode("utf-8")).decode("utf-8", "ignore"))
    return "".join(out)


def main(files):
    chars = {chr(c) for c in range(0x20, 0x7F)} | set(SEPARATORS)
    for name in files:
        with open(name, encoding="utf-8", errors="ignore") as f:
            text = f.read()
        chars |= set(from_source(text) if re.search(r"\.(c|cc|cpp|h|hpp)$", name) else text)
    shown = sorted(c for c in chars if c.isprintable() and not c.isspace() or c == " " or c in SEPARATORS)
    sys.stdout.write("".join(shown) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
