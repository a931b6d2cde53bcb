#!/usr/bin/env python3
"""The cross-promotion banner and the game service end to end: the game program against a real
HTTPS server on 127.0.0.1 (tests/support/https_server.py) whose certificate is made for the run
and handed over with --ca-file.

usage: cross_promo_test.py GAME
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

GAME = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
ENV = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
fails = []


def check(what, expected, got):
    if expected != got:
        fails.append(what)
        print("FAIL %s: expected %r got %r" % (what, expected, got))


class Run:
    """A data and cache directory that lives across launches of the game."""

    def __init__(self, root, name, server):
        self.dir = os.path.join(root, name)
        self.data = os.path.join(self.dir, "data")
        self.cache = os.path.join(self.dir, "cache")
        os.makedirs(self.dir)
        self.server = server
        self.launches = 0

    def launch(self, script, case=None, url=None, ca=True, extra=(), env=None):
        self.launches += 1
        path = os.path.join(self.dir, "script%d.txt" % self.launches)
        dump = os.path.join(self.dir, "dump%d.json" % self.launches)
        with open(path, "w") as f:
            f.write(script.replace("DUMP", dump).replace("DIR", self.dir))
        # No consent form: it would cover the buttons these scripts press.
        args = [GAME, "--headless", "--script", path, "--data-dir", self.data, "--cache-dir", self.cache, "--verbose",
                "--sim", "consent=not-required"]
        if case or url:
            args += ["--cross-url", url or "%s/%s/cross/?title=velmora" % (self.server.base, case)]
        if ca:
            args += ["--ca-file", self.server.ca]
        args += list(extra)
        p = subprocess.run(args, env=dict(ENV, **(env or {})), capture_output=True, text=True, timeout=120)
        self.stderr = p.stderr
        self.code = p.returncode
        self.state = json.load(open(dump)) if os.path.exists(dump) else {}
        return self.state

    def cached(self):
        return sorted(os.listdir(self.cache)) if os.path.isdir(self.cache) else []


class Server:
    def __init__(self, root):
        self.dir = os.path.join(root, "server")
        os.makedirs(self.dir)
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "support", "https_server.py"), self.dir])
        port_file = os.path.join(self.dir, "port")
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        self.base = "https://127.0.0.1:%s" % open(port_file).read()
        self.ca = os.path.join(self.dir, "ca.pem")

    def requests(self):
        return [l.rstrip("\n") for l in open(os.path.join(self.dir, "requests.log"))]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


FETCH = "network 10\ndump DUMP\n"


def second_launch(root, server, name, case, **kw):
    """A fresh player's first launch (no fetch), then the second, which fetches."""
    r = Run(root, name, server)
    r.launch("dump DUMP\n", case, **kw)
    check(name + ": no fetch at the first launch", False, r.state.get("isBanner"))
    r.launch(FETCH, case, **kw)
    return r


def main():
    root = tempfile.mkdtemp()
    server = Server(root)
    try:
        cases(root, server)
    finally:
        server.stop()
        shutil.rmtree(root, ignore_errors=True)
    if fails:
        print("%d failed" % len(fails))
        sys.exit(1)
    print("cross-promotion and game service: all passed")


def cases(root, server):
    # The whole road: the popup on the second launch, its picture cached under the URL's last
    # segment (PNG stays PNG, anything else becomes JPEG), the third launch from the cache.
    for name, case, file, magic in [("ok", "ok", "banner.png", b"\x89PNG"),
                                    ("upper", "upper", "Banner.PNG", b"\x89PNG"),
                                    ("jpeg", "jpeg", "banner.jpeg", b"\xff\xd8"),
                                    ("query", "query", "banner.png?v=2", b"\xff\xd8"),
                                    ("three fields", "three", "three.png", b"\x89PNG")]:
        before = len(server.requests())
        r = second_launch(root, server, name, case)
        check(name + ": popup", True, r.state.get("isBanner"))
        check(name + ": cached file", [file], r.cached())
        check(name + ": shown from", os.path.join(r.cache, file), r.state.get("bannerPicture"))
        if r.cached():
            check(name + ": cache format", magic, open(os.path.join(r.cache, file), "rb").read()[:len(magic)])
        first = server.requests()[before:]
        check(name + ": the request", "/%s/cross/?title=velmora&platform=android&lang=en" % case, first[0] if first else "")
        check(name + ": picture fetched once", 1, sum(1 for p in first if p.startswith("/img/")))
        mid = len(server.requests())
        r.launch(FETCH, case)
        check(name + ": third launch shows the cache", True, r.state.get("isBanner"))
        check(name + ": third launch fetches no picture", [], [p for p in server.requests()[mid:] if p.startswith("/img/")])

    # The language of the system goes into the request.
    r = Run(root, "german", server)
    r.launch("dump DUMP\n", "ok")
    before = len(server.requests())
    r.launch(FETCH, "ok", env={"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""})
    check("german: request", ["/ok/cross/?title=velmora&platform=android&lang=de"],
          [q for q in server.requests()[before:] if "/cross/" in q])
    r = Run(root, "polish", server)
    r.launch("dump DUMP\n", "ok")
    before = len(server.requests())
    r.launch(FETCH, "ok", env={"LANG": "pl_PL.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""})
    check("polish: request", ["/ok/cross/?title=velmora&platform=android&lang=en"],
          [q for q in server.requests()[before:] if "/cross/" in q])

    # Pressing the picture opens the link and closes the popup; Close only closes it.
    r = second_launch(root, server, "download", "ok")
    r.launch("network 10\nclick Download\nwait 0.2\ndump DUMP\n", "ok")
    check("download: closed", False, r.state.get("isBanner"))
    check("download: link opened", True, "I open https://example.org/app" in r.stderr)
    # A store link has no handler on a desktop: it opens the store's web page of that app.
    r = second_launch(root, server, "market", "jpeg")
    r.launch("network 10\nclick Banner\nwait 0.2\ndump DUMP\n", "jpeg")
    check("market: closed", False, r.state.get("isBanner"))
    check("market: web page", True, "I open https://store.velmora.example/apps/details?id=com.example.game" in r.stderr)
    r.launch("network 10\nclick Close\nwait 0.2\ndump DUMP\n", "ok")
    check("close: closed", False, r.state.get("isBanner"))
    check("close: nothing left", [], r.state.get("popups"))

    # Failures of every kind: nothing shown, nothing cached, play goes on (run side by side).
    def failure(name, case, kw):
        r = second_launch(root, server, "fail " + name, case, **kw)
        check(name + ": no popup", False, r.state.get("isBanner"))
        check(name + ": nothing cached", [], [f for f in r.cached() if not f.endswith(".part")])
        check(name + ": exit", 0, r.code)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(lambda c: failure(*c), [
            ("404", "404", {}), ("500", "500", {}), ("one field", "one", {}),
            ("empty image URL", "emptyimg", {}), ("not a picture", "notpic", {}),
            ("truncated picture", "trunc", {}), ("oversized picture", "huge", {}),
            ("body over the bound", "bigbody", {}), ("picture 404", "imgmissing", {}),
            ("untrusted certificate", "ok", {"ca": False}),
            ("name ..", "dotdot", {}), ("name .", "dot", {}), ("empty name", "slash", {}),
            ("backslash name", "backslash", {}), ("NUL in name", "nul", {}),
            ("plain http picture", "http", {})]))
    # Nothing outside the cache directory was written by the hostile names.
    check("hostile names stay inside", False, os.path.exists(os.path.join(root, "evil.png")))

    # No server at all.
    r = Run(root, "no server", server)
    r.launch("dump DUMP\n", url="https://127.0.0.1:1/cross/?title=velmora")
    r.launch("network 10\nclick Spin Button\nidle\ndump DUMP\n", url="https://127.0.0.1:1/cross/?title=velmora")
    check("no server: no popup", False, r.state.get("isBanner"))
    check("no server: play goes on", 1, r.state.get("spinCount"))

    # A stalled server: the frame loop keeps running, a spin plays while the request hangs.
    r = Run(root, "stalled", server)
    r.launch("dump DUMP\n", "stall")
    r.launch("network 1\nclick Spin Button\nidle\nwait 1\ndump DUMP\n", "stall")
    check("stalled: play goes on", 1, r.state.get("spinCount"))
    check("stalled: no popup", False, r.state.get("isBanner"))

    # Hostile link schemes, and links without a host or a package id: the popup shows, its link
    # is refused and logged, never opened.
    for case in ["file", "javascript", "custom", "nohost", "nohost2", "nohost3", "nohost4", "noid"]:
        r = second_launch(root, server, "scheme " + case, case)
        check(case + ": popup", True, r.state.get("isBanner"))
        r.launch("network 10\nclick Download\nwait 0.2\ndump DUMP\n", case)
        check(case + ": closed", False, r.state.get("isBanner"))
        check(case + ": refused and logged", True, "refused to open a link" in r.stderr)

    # The cache directory given as the data directory: a picture named as a file of the save or
    # of a service keeps a folder of its own there, and the save and the services stay whole.
    for case, file in [("prefsdb", "prefs.db"), ("prefslock", "prefs.lock"), ("notifs", "notifications.txt")]:
        r = Run(root, "same dir " + case, server)
        r.cache = r.data
        r.launch("click Spin Button\nidle\npause\nresume\ndump DUMP\n", case)
        played = r.state.get("credit")
        r.launch(FETCH, case)
        check(case + ": popup", True, r.state.get("isBanner"))
        check(case + ": kept apart", os.path.join(r.data, "pictures", file), r.state.get("bannerPicture"))
        check(case + ": said so", True, "pictures are kept in" in r.stderr)
        r.launch("dump DUMP\n", case)
        check(case + ": the save is whole", (0, played), (r.code, r.state.get("credit")))
        check(case + ": still a database", b"SQLite format 3\0", open(os.path.join(r.data, "prefs.db"), "rb").read()[:16])
        if os.path.exists(os.path.join(r.data, "notifications.txt")):
            check(case + ": the schedule is whole", False,
                  open(os.path.join(r.data, "notifications.txt"), "rb").read()[:2] in (b"\x89P", b"\xff\xd8"))
        check(case + ": the lock is no picture", 0, os.path.getsize(os.path.join(r.data, "prefs.lock")))

    # A name of 254 characters is cached under that name (its temporary name is shorter).
    r = second_launch(root, server, "long name", "long")
    check("long name: cached", ["l" * 250 + ".png"], r.cached())

    # A cached file that no longer decodes is deleted and fetched again.
    r = second_launch(root, server, "broken cache", "ok")
    with open(os.path.join(r.cache, "banner.png"), "wb") as f:
        f.write(b"\x89PNG garbage")
    before = len(server.requests())
    r.launch(FETCH, "ok")
    check("broken cache: popup", True, r.state.get("isBanner"))
    check("broken cache: fetched again", 1, sum(1 for p in server.requests()[before:] if p.startswith("/img/")))
    check("broken cache: replaced", b"\x89PNG\r\n", open(os.path.join(r.cache, "banner.png"), "rb").read()[:6])

    game_service(root, server)


def game_service(root, server):
    # Three super symbols while signed in: the total on the leaderboard and the achievement
    # unlocked, on both screens and after a restart.
    r = Run(root, "service", server)
    s = r.launch("force 0 0 0\nclick Spin Button\nidle\nwait 2\ndump DUMP\n")
    gs = s.get("gameService", {})
    check("service: signed in", True, gs.get("signedIn"))
    check("service: leaderboard", 2020, gs.get("leaderboard"))
    check("service: achievement", 1, len(gs.get("achievements", [])))
    s = r.launch("click Leaderboard Button\nwait 0.5\nscreenshot DIR/leaderboard.png\ndump DUMP\n")
    check("service: leaderboard screen", "leaderboard", s.get("overlay"))
    check("service: total after restart", 2020, s.get("gameService", {}).get("leaderboard"))
    s = r.launch("click Leaderboard Button\nwait 0.5\nclick Service Close Button\nwait 0.2\ndump DUMP\n")
    check("service: closed", "", s.get("overlay"))
    check("service: achievement after restart", gs.get("achievements"), s.get("gameService", {}).get("achievements"))

    # Sign-in cancelled: silent sign-in gives nothing, Leaderboard prompts, Cancel shows nothing.
    r = Run(root, "cancel", server)
    s = r.launch("click Leaderboard Button\nwait 0.3\ndump DIR/prompt.json\nclick Service Cancel Button\nwait 0.3\ndump DUMP\n",
                 extra=["--sim", "service.signin=cancel"])
    prompt = json.load(open(os.path.join(r.dir, "prompt.json")))
    check("cancel: prompt shown", "signin", prompt.get("overlay"))
    check("cancel: nothing after", "", s.get("overlay"))
    check("cancel: not signed in", False, s.get("gameService", {}).get("signedIn"))
    # ... and choosing Sign In there signs in and opens the leaderboard.
    s = r.launch("click Leaderboard Button\nwait 0.3\nclick Service Sign In Button\nwait 0.3\ndump DUMP\n",
                 extra=["--sim", "service.signin=cancel"])
    check("cancel then sign in: leaderboard", "leaderboard", s.get("overlay"))
    # With fail, the prompt's Sign In fails and nothing opens.
    s = r.launch("click Leaderboard Button\nwait 0.3\nclick Service Sign In Button\nwait 0.3\ndump DUMP\n",
                 extra=["--sim", "service.signin=fail"])
    check("fail: nothing opens", "", s.get("overlay"))
    check("fail: not signed in", False, s.get("gameService", {}).get("signedIn"))


main()
