#!/usr/bin/env python3
"""A package of the page's assets: the files of a folder one after another, and their places in
it, for the page to put under its assets folder (web/shell.html) once the package has arrived.

usage: package.py DIR OUT.data OUT.json [MOUNT]

OUT.json lists [{"name": MOUNT/path, "start": offset, "end": offset}].
"""
import json
import os
import sys


def main(folder, data, index, mount="/assets"):
    files = []
    for top, dirs, names in os.walk(folder):
        dirs.sort()
        for n in sorted(names):
            files.append(os.path.join(top, n))
    entries, at = [], 0
    with open(data + ".tmp", "wb") as out:
        for f in files:
            with open(f, "rb") as src:
                b = src.read()
            out.write(b)
            rel = os.path.relpath(f, folder).replace(os.sep, "/")
            entries.append({"name": mount + "/" + rel, "start": at, "end": at + len(b)})
            at += len(b)
    os.replace(data + ".tmp", data)
    with open(index, "w") as out:
        json.dump(entries, out, indent=0)
        out.write("\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
