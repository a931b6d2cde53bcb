#!/usr/bin/env python3
"""Speech on the desktop end to end: the game program with --speak against a stand-in for
speech-dispatcher (tests/support/ssip_server.py) on a unix socket, through the system's libspeechd;
what a scripted session announces is what it is told to say, in the game's language. Without
speech-dispatcher the game plays on after one line on stderr.

usage: speech_test.py GAME PREFS
Skipped (exit 77) where libspeechd (Debian's libspeechd2) is not installed.
"""
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
from ssip_server import SsipServer  # noqa: E402

GAME, PREFS = sys.argv[1], sys.argv[2]
ENV = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", TZ="UTC")
if "LSAN_OPTIONS" in ENV:  # under the sanitizers: their count of suppressed leaks is no line of the game's
    ENV["LSAN_OPTIONS"] += ":print_suppressions=0"
SIM = ["--sim", "consent=not-required", "--sim", "ads.fill=0", "--sim", "video.fill=0"]
fails = []


def check(what, expected, got):
    if expected != got:
        fails.append(what)
        print("FAIL %s:\n  expected %r\n  got      %r" % (what, expected, got))


def have_libspeechd():
    try:
        ctypes.CDLL("libspeechd.so.2")
        return True
    except OSError:
        return False


def play(root, name, script, extra=(), env=None, low=False):
    """A fresh save (its credits below a bet with `low`), then the script; the run's result and dumps."""
    data = os.path.join(root, name)
    subprocess.run([GAME, "--headless", "--frames", "2", *SIM, "--data-dir", data], env=ENV, check=True,
                   capture_output=True)
    if low:
        subprocess.run([PREFS, "--data-dir", data, "set", "Credit", "5"], check=True, capture_output=True)
    path = os.path.join(root, name + ".txt")
    with open(path, "w") as f:
        f.write(script.replace("DUMP", os.path.join(root, name + "-")))
    run = subprocess.run([GAME, "--headless", *SIM, "--script", path, "--data-dir", data, *extra],
                         env=dict(ENV, **(env or {})), capture_output=True, text=True, timeout=120)
    return run


def dumped(root, name, which):
    with open(os.path.join(root, "%s-%s.json" % (name, which))) as f:
        return json.load(f)


def spoken(server, count):
    # The speaking thread has said everything before the program ends; the stand-in's own
    # thread may still be reading the last of it.
    for _ in range(200):
        if len(server.spoken) >= count:
            break
        time.sleep(0.01)
    return server.texts()


# Out of credits, the hourly bonus coming due and collected, then two spins whose stops are chosen.
SESSION = """wait 1
click Spin Button
wait 1
click Close
wait 1
clock 600
wait 0.5
click Free Credit Button
wait 0.5
click Hourly Button
wait 2
click Close
wait 1
force 3 3 3
click Spin Button
idle
dump DUMPwin.json
force 2 5 8
click Spin Button
idle
dump DUMPtwo.json
force 0 0 0
click Spin Button
idle
dump DUMPsuper.json
force 1 2 4
click Spin Button
idle
wait 0.5
"""


def main():
    if not have_libspeechd():
        print("SKIP: libspeechd.so.2 is not installed (Debian's libspeechd2)")
        return 77
    with tempfile.TemporaryDirectory() as root:
        server = SsipServer(os.path.join(root, "ssip.sock"))
        speechd = {"SPEECHD_ADDRESS": server.address()}
        try:
            run = play(root, "session", SESSION, ["--speak"], speechd, low=True)
            check("the session plays", 0, run.returncode)
            check("nothing on stderr", "", run.stderr)
            # The stops chosen for their lines: one that pays, two, and three with a title.
            lines = []
            for which in ("win", "two", "super"):
                pay = dumped(root, "session", which)["linePay"]
                lines.append((sum(pay), pay.index(max(pay)) + 1, len([p for p in pay if p > 0])))
            check("the forced spins' lines", [(5, 3, 1), (10, 6, 2), (2020, 1, 3)], lines)
            check("what was said, in turn", [
                "Not enough credits to spin",
                "The hourly bonus is ready: 100 free credits",
                "Collected 100 credits",
                "Win 5 credits: double bar, single bar, double bar on line 3",
                "Win 10 credits: double bar, double bar, single bar on line 6 and one more line",
                "Super win! Win 2,020 credits: three super symbols on line 1 and 2 more lines",
                "No win",
            ], spoken(server, 7))
            check("one connection, the game's", [True], [c.endswith(':velmora:main"') for c in server.clients])
            check("in English", {"en"}, {lang for lang, _ in server.spoken})
        finally:
            server.close()

        # The game's language is the speech's; the words its translations.
        server = SsipServer(os.path.join(root, "ssip-de.sock"))
        try:
            run = play(root, "german", "wait 1\nforce 3 3 3\nclick Spin Button\nidle\nwait 0.5\n",
                       ["--speak", "--lang", "de"], {"SPEECHD_ADDRESS": server.address()})
            check("the German session plays", 0, run.returncode)
            said = spoken(server, 1)
            check("said in German", [("de", said[0] if said else None)], server.spoken[:1])
            check("German words", True, bool(said) and said[0].startswith("Gewinn"))
        finally:
            server.close()

        # No speech-dispatcher to be reached: one line on stderr, and the game plays on.
        run = play(root, "nobody", "wait 1\nforce 3 3 3\nclick Spin Button\nidle\ndump DUMPend.json\n", ["--speak"],
                   {"SPEECHD_ADDRESS": "unix_socket:" + os.path.join(root, "nobody.sock")})
        check("plays on without speech", 0, run.returncode)
        lines = run.stderr.splitlines()
        check("one line on stderr", 1, len(lines))
        check("that says so", True, bool(lines) and lines[0].startswith("velmora: no speech:"))
        check("the spin was played", 1, dumped(root, "nobody", "end")["spinCount"])

        # Not asked for: a scripted run never connects.
        server = SsipServer(os.path.join(root, "ssip-off.sock"))
        try:
            run = play(root, "quiet", "wait 1\nclick Spin Button\nidle\n", (), {"SPEECHD_ADDRESS": server.address()})
            check("a run without --speak plays", 0, run.returncode)
            time.sleep(0.1)
            check("and says nothing", [], server.commands)
        finally:
            server.close()

        # At a window without --speak: speaking while the desktop's screen reader is on, as GIO
        # reads GNOME's setting (here from GIO's own key file, in place of the desktop's store).
        config = os.path.join(root, "config")
        keyfile = os.path.join(config, "glib-2.0", "settings", "keyfile")
        os.makedirs(os.path.dirname(keyfile))
        desktop = {"XDG_CONFIG_HOME": config, "GSETTINGS_BACKEND": "keyfile"}
        server = SsipServer(os.path.join(root, "ssip-desktop.sock"))
        try:
            for on in ("true", "false"):
                with open(keyfile, "w") as f:
                    f.write("[org/gnome/desktop/a11y/applications]\nscreen-reader-enabled=%s\n" % on)
                read = subprocess.run(["gsettings", "get", "org.gnome.desktop.a11y.applications",
                                       "screen-reader-enabled"], env=dict(ENV, **desktop), capture_output=True,
                                      text=True) if shutil.which("gsettings") else None
                if not read or read.stdout.strip() != on:
                    print("skipped: the desktop's screen-reader setting (no GIO or no GNOME schema here)")
                    break
                run = subprocess.run([GAME, "--frames", "60", *SIM, "--data-dir", os.path.join(root, "desktop")],
                                     env=dict(ENV, **desktop, SPEECHD_ADDRESS=server.address()),
                                     capture_output=True, text=True, timeout=120)
                check("a window with the screen reader %s plays" % on, (0, ""), (run.returncode, run.stderr))
                time.sleep(0.1)
                check("with the screen reader %s it connects" % on, on == "true", bool(server.clients))
                server.clients.clear()
        finally:
            server.close()

    print("%d passed, %d failed" % (0 if fails else 1, 1 if fails else 0))
    return 1 if fails else 0


sys.exit(main())
