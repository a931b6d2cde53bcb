#!/usr/bin/env python3
"""The game and velmora-prefs against what a hostile machine puts around the save: things that are
not files at the lock and at every temporary name, a full disk and a read-only folder at the start,
locks and waits held by other processes, entries that cannot be kept aside, and the small ones
(a long path, a SIGTERM at the first and last moments). Each family is a table of cases.

usage: hostile_files_test.py GAME PREFS FAMILY    (FAMILY: lock temp disk held kept small)
"""
import fcntl
import json
import os
import shutil
import signal
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time

GAME, PREFS, FAMILY = sys.argv[1], sys.argv[2], sys.argv[3]
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = tempfile.mkdtemp(prefix="velmora-hostile-")  # every case's folders and scripts
# Nothing of the machine's own settings, cache or zone; the same for an ordinary user.
ENV = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", HOME=ROOT,
           XDG_CONFIG_HOME=os.path.join(ROOT, "config"), XDG_CACHE_HOME=os.path.join(ROOT, "cache"))
ENV.pop("TZ", None)
ENV.pop("TZDIR", None)
NOBODY = 65534
fails = []


def check(what, expected, got):
    if expected != got:
        fails.append(what)
        print("FAIL %s: expected %r got %r" % (what, expected, got))


def skip(what, why):
    print("SKIPPED %s: %s" % (what, why))


class Result:
    def __init__(self, code, err, seconds):
        self.code, self.err, self.seconds = code, err, seconds


def as_user(args, user):
    """The command as `user` (root runs it through setpriv; anyone else is already ordinary)."""
    if user is None or os.geteuid() != 0:
        return args
    return ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups", "--"] + args


def run(args, timeout=90, env=None, user=None, **kw):
    """A program's exit code (None when it had to be killed), stderr and time taken."""
    args = as_user(args, user)
    t0 = time.monotonic()
    p = subprocess.Popen(args, env=env or ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         start_new_session=True, **kw)
    try:
        _, err = p.communicate(timeout=timeout)
        code = p.returncode
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)  # with what it started (a display's server and game)
        _, err = p.communicate()
        code = None
    return Result(code, err.decode(errors="replace"), time.monotonic() - t0)


def game(data, script=None, extra=(), **kw):
    args = [GAME, "--headless", "--data-dir", data, "--sim", "consent=not-required"]
    if script is not None:
        args += ["--script", write(ROOT, script)]
    return run(args + list(extra), **kw)


def saved(data, user=None):
    """The save's entries as velmora-prefs lists them, {} when it cannot."""
    r = subprocess.run(as_user([PREFS, "--data-dir", data, "list"], user), env=ENV, capture_output=True, text=True,
                       timeout=30)
    out = {}
    for line in r.stdout.splitlines():
        if "\t" in line and not line.startswith(" "):
            k, v = line.split("\t", 1)
            out[k] = v
    return out


def is_save(path):
    with open(path, "rb") as f:
        return f.read(16) == b"SQLite format 3\0"


SPIN = "click Spin Button\nidle\nwait 0.5\n"


def new_save(data, spins=1, **kw):
    """A data folder with a save of `spins` spins; its entries."""
    os.makedirs(data, exist_ok=True)
    r = game(data, SPIN * spins, **kw)
    assert r.code == 0, r.err
    return saved(data, kw.get("user"))


def put(kind, path, target=None):
    """Something that is not a regular file at `path`."""
    if os.path.lexists(path):
        shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "dir":
        os.mkdir(path)
    elif kind == "device":
        try:
            os.mknod(path, 0o644 | stat.S_IFCHR, os.makedev(1, 3))
        except PermissionError:
            os.symlink("/dev/null", path)
    elif kind == "link to the save":
        os.symlink(target, path)
    elif kind == "dangling link":
        os.symlink(path + ".gone", path)


def text(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


def kind_of(path):
    if not os.path.lexists(path):
        return "missing"
    st = os.lstat(path)
    for name, test in [("link", stat.S_ISLNK), ("fifo", stat.S_ISFIFO), ("dir", stat.S_ISDIR), ("device", stat.S_ISCHR)]:
        if test(st.st_mode):
            return name
    return "file"


def wait_for(cond, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.05)
    return False


def ordinary_user_can_run():
    """Whether the programs and their assets can be run as an ordinary user here."""
    if os.geteuid() != 0:
        return True
    # A whole frame, not just --version: the checkout (and its assets) may lie where that user
    # cannot read, as under /root.
    d = tempfile.mkdtemp()
    try:
        os.chmod(d, 0o777)
        return run([GAME, "--headless", "--frames", "1", "--data-dir", os.path.join(d, "data")], user=NOBODY).code == 0
    finally:
        shutil.rmtree(d, ignore_errors=True)


def shared_tmp(root, name):
    d = os.path.join(root, name)
    os.makedirs(d)
    os.chmod(d, 0o777)
    return d


# ---- the lock ----------------------------------------------------------------------------------
def family_lock(root):
    # Whatever lies at prefs.lock, one copy plays on a save: the second game and velmora-prefs'
    # writes are refused while it runs, and velmora-prefs writes once it is gone. Nothing at
    # prefs.lock is opened, replaced or removed.
    for kind in ["dir", "fifo", "device", "link to the save", "dangling link"]:
        data = os.path.join(root, "lock " + kind)
        new_save(data)
        put(kind, os.path.join(data, "prefs.lock"), os.path.join(data, "prefs.db"))
        before = kind_of(os.path.join(data, "prefs.lock"))
        first = subprocess.Popen([GAME, "--headless", "--data-dir", data, "--sim", "consent=not-required", "--script",
                                  os.path.join(root, "playing.txt")], env=ENV, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        try:
            check(kind + ": the first copy plays", True, wait_for(lambda: saved(data).get("SpinCount") == "2"))
            second = game(data, SPIN)
            check(kind + ": the game: a second copy refused", (1, True), (second.code, "in use" in second.err))
            r = run([PREFS, "--data-dir", data, "set", "Credit", "5"])
            check(kind + ": velmora-prefs: no write beside the game", 1, r.code)
        finally:
            first.send_signal(signal.SIGTERM)
            first.wait(timeout=20)
        said = first.stderr.read().decode(errors="replace").strip()
        check(kind + ": the first copy ends its run (%s)" % said, 4, first.returncode)
        check(kind + ": velmora-prefs writes once it is alone", 0, run([PREFS, "--data-dir", data, "set", "Credit", "5"]).code)
        check(kind + ": and its value stays", "5", saved(data).get("Credit"))
        check(kind + ": prefs.lock left as it was", before, kind_of(os.path.join(data, "prefs.lock")))
        check(kind + ": the save is a save", True, is_save(os.path.join(data, "prefs.db")))


# ---- temporary names ---------------------------------------------------------------------------
class HttpsServer:
    def __init__(self, root):
        self.dir = os.path.join(root, "server")
        os.makedirs(self.dir)
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "support", "https_server.py"), self.dir])
        port = os.path.join(self.dir, "port")
        wait_for(lambda: os.path.exists(port), 10)
        self.base = "https://127.0.0.1:%s" % open(port).read()
        self.ca = os.path.join(self.dir, "ca.pem")

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def family_temp(root):
    server = HttpsServer(root)
    # A display of the run's own (xvfb-run can wait for ever on a server that was ready too soon).
    xvfb = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sdl", "on_own_display.sh") \
        if shutil.which("Xvfb") else None
    try:
        temp_cases(root, server, xvfb)
    finally:
        server.stop()


def temp_cases(root, server, xvfb):
    # Each file the programs replace, and the name the old writers put it under first: a link there
    # to the save, a FIFO, a directory. The program ends in its usual time with its usual code, the
    # file is written, the save is whole, and what lay at the name is left as it was.
    def notifications(data, cache):
        return game(data, SPIN)

    def notify_due(data, cache):
        with open(os.path.join(data, "notifications.txt"), "w") as f:
            f.write("velmora-notifications 1\nnotification\t7\tpending\t0\t2001-01-01T00:00:00Z\tch\t\t\tT\tt\n")
        return run([GAME, "--notify-due", "--data-dir", data])

    def consent(data, cache):
        return run([GAME, "--headless", "--data-dir", data, "--script", write(root, "wait 4\nclick Consent Accept Button\n"
                                                                                    "wait 0.5\n")])

    def unreadable(data, cache):
        spoil_credit(data)
        return game(data, SPIN)

    def renderer(data, cache):
        return run([xvfb, GAME, "--frames", "5", "--data-dir", data, "--cache-dir",
                    cache, "--sim", "consent=not-required"], timeout=180,
                   # OpenGL asked even without a GPU device (the GL library named), so its answer is
                   # remembered; the video drivers SDL loads leave allocations LeakSanitizer cannot
                   # attribute. No session bus to start: D-Bus forks to launch one, and a fork beside
                   # the picture decoders' threads can hang the sanitizer's allocator in the child.
                   env=dict(ENV, SDL_VIDEODRIVER="", SDL_VIDEO_GL_DRIVER="libGL.so.1", DBUS_SESSION_BUS_ADDRESS="disabled:",
                            ASAN_OPTIONS=(ENV.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")))

    def picture(data, cache):
        args = ["--cache-dir", data, "--cross-url", server.base + "/prefsdb/cross/?title=velmora", "--ca-file", server.ca]
        game(data, "dump %s\n" % os.path.join(data, "..", "first.json"), args)  # the first launch fetches nothing
        return game(data, "network 10\n", args)

    def is_picture(path):
        return open(path, "rb").read(2) in (b"\x89P", b"\xff\xd8")

    cases = [
        # what, program, the file, the old temporary name, what the file holds once written
        ("the schedule", notifications, "notifications.txt", "notifications.txt.tmp",
         lambda p: text(p).startswith("velmora-notifications 1")),
        ("the schedule by --notify-due", notify_due, "notifications.txt", "notifications.txt.tmp",
         lambda p: "\tdelivered\t" in text(p)),
        ("the consent answer", consent, "ads-consent.txt", "ads-consent.txt.tmp",
         lambda p: text(p) == "obtained accepted\n"),
        ("the game service", notifications, "gameservice.txt", "gameservice.txt.part",
         lambda p: text(p).startswith("velmora")),
        ("the kept-aside entries", unreadable, "prefs-unreadable.txt", "prefs-unreadable.txt.part",
         lambda p: "Credit\t" in text(p)),
        ("the renderer's memory", renderer, "CACHE/renderer.txt", "CACHE/renderer.txt.part",
         lambda p: text(p).startswith("velmora")),
        ("a cached picture", picture, "pictures/prefs.db", "pictures/prefs.db.part", is_picture),
    ]
    for what, program, target, temp, written in cases:
        if program is renderer and not xvfb:
            skip(what, "Xvfb is not installed")
            continue
        for kind in ["link to the save", "fifo", "dir"]:
            name = "%s, %s" % (what, kind)
            base = os.path.join(root, name)
            data, cache = os.path.join(base, "data"), os.path.join(base, "cache")
            new_save(data)
            os.makedirs(os.path.join(data, "pictures"), exist_ok=True)
            os.makedirs(cache, exist_ok=True)
            spot = lambda p: os.path.join(cache, p[6:]) if p.startswith("CACHE/") else os.path.join(data, p)
            if os.path.lexists(spot(target)):
                os.remove(spot(target))
            put(kind, spot(temp), os.path.join(data, "prefs.db"))
            before = os.path.getsize(os.path.join(data, "prefs.db"))
            r = program(data, cache)
            # A hang is one the time limit had to end (what takes long under load is no hang).
            check(name + ": ends in its time", True, r.code is not None)
            check(name + ": exit code (%s)" % r.err.strip()[-300:], 0, r.code)
            check(name + ": written", True, os.path.isfile(spot(target)) and written(spot(target)))
            check(name + ": the save is whole", True, is_save(os.path.join(data, "prefs.db")) and
                  os.path.getsize(os.path.join(data, "prefs.db")) >= before and saved(data).get("SpinCount") is not None)
            check(name + ": the name left as it was", {"link to the save": "link"}.get(kind, kind), kind_of(spot(temp)))


def write(root, text):
    path = os.path.join(root, "script-%d.txt" % time.monotonic_ns())
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o644)
    return path


def spoil_credit(data):
    """Credit's stored text no longer passes its digest."""
    subprocess.run([PREFS, "--data-dir", data, "set", "Credit", "975"], check=True, env=ENV)
    key = subprocess.run([PREFS, "encode", "Credit", "975"], capture_output=True, text=True, check=True).stdout.split("\t")[0]
    c = sqlite3.connect(os.path.join(data, "prefs.db"))
    c.execute("UPDATE prefs SET value = substr(value, 1, length(value) - 8) || 'AAAAAAA=' WHERE key = ?", (key,))
    c.commit()
    stored = c.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()[0]
    c.close()
    return key, stored


# ---- a full disk and a read-only folder at the start -------------------------------------------
class LoopDisk:
    """A small ext4 file system of its own, mounted for the test (root only)."""

    def __init__(self, root):
        self.image, self.dir = os.path.join(root, "disk.img"), os.path.join(root, "disk")
        os.makedirs(self.dir)
        with open(self.image, "wb") as f:
            f.truncate(16 << 20)
        # Blocks of a page: SQLite's shared-memory file takes a byte per page to claim its room.
        subprocess.run(["mkfs.ext4", "-q", "-F", "-b", "4096", self.image], check=True, capture_output=True)
        subprocess.run(["mount", "-o", "loop", self.image, self.dir], check=True, capture_output=True)
        os.chmod(self.dir, 0o777)
        self.filler = os.path.join(self.dir, "filler")

    def fill(self):
        fd = os.open(self.filler, os.O_WRONLY | os.O_CREAT | os.O_APPEND)
        for size in (1 << 16, 1 << 10, 1):
            try:
                while True:
                    os.write(fd, b"\0" * size)
            except OSError:
                pass
        os.close(fd)

    def free(self):
        if os.path.exists(self.filler):
            os.remove(self.filler)

    def close(self):
        subprocess.run(["umount", self.dir], capture_output=True)


def killed_save(data, base, user=None):
    """A save as a killed game leaves it: its log and shared-memory file beside it."""
    p = subprocess.Popen(as_user([GAME, "--headless", "--data-dir", data, "--sim", "consent=not-required", "--script",
                                  write(base, SPIN + "wait 1000000\n")], user), env=ENV,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: saved(data).get("SpinCount") == "2")
    time.sleep(0.3)
    p.kill()
    p.wait()


def family_disk(root):
    # The saved player is shown as the save holds it, the run plays on, and its spins are in the
    # save once the disk takes writes again, in the same run.
    if os.geteuid() != 0:
        skip("a full disk", "mounting a small file system needs root")
        disk = None
    else:
        try:
            disk = LoopDisk(root)
        except (subprocess.CalledProcessError, FileNotFoundError) as e:
            skip("a full disk", "no loop device here (%s)" % e)
            disk = None
    ordinary = ordinary_user_can_run()
    if not ordinary:
        skip("a read-only folder", "the programs cannot be run as an ordinary user here")
    try:
        for place in ["full disk", "read-only folder"]:
            for left in ["closed cleanly", "killed"]:
                name = "%s, save %s" % (place, left)
                if (place == "full disk" and not disk) or (place == "read-only folder" and not ordinary):
                    continue
                user = NOBODY if place == "read-only folder" and os.geteuid() == 0 else None
                slug = name.replace(",", "").replace(" ", "-")
                base = shared_tmp(root, slug)  # the scripts and dumps, off the full disk
                data = os.path.join(disk.dir if place == "full disk" else base, slug)
                os.makedirs(data)
                os.chmod(data, 0o777)
                if user is not None:
                    os.chown(data, user, user)
                before = new_save(data, user=user)
                if left == "killed":
                    killed_save(data, base, user)
                    before = saved(data, user)
                check(name + ": the save holds a spin", True, before.get("SpinCount") in ("1", "2"))
                wal = os.path.join(data, "prefs.db-wal")
                if left == "closed cleanly" and os.path.exists(wal) and os.path.getsize(wal) == 0:
                    for f in (wal, os.path.join(data, "prefs.db-shm")):  # a reader's, left by older tools
                        os.remove(f)
                check(name + ": the log beside the save", left == "killed", os.path.exists(wal))
                if place == "full disk":
                    disk.fill()
                else:
                    os.chmod(data, 0o555)
                dump1, dump2 = os.path.join(base, "a.json"), os.path.join(base, "b.json")
                script = write(base, "dump %s\nclick Spin Button\nidle\nwait 4\ndump %s\n" % (dump1, dump2))
                args = [GAME, "--headless", "--real-time", "--data-dir", data, "--sim", "consent=not-required",
                        "--script", script, "--cache-dir", os.path.join(base, "cache")]
                p = subprocess.Popen(as_user(args, user), env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                lines, refused = [], threading.Event()

                def read():
                    for line in p.stderr:
                        lines.append(line)
                        if "progress cannot be saved" in line:
                            refused.set()
                reader = threading.Thread(target=read)
                reader.start()
                # The disk takes writes again while the game plays, once it has refused one (beside
                # its log a save in a read-only folder takes them at once).
                refused.wait(2 if place == "read-only folder" and left == "killed" else 30)
                if place == "full disk":
                    disk.free()
                else:
                    os.chmod(data, 0o755)
                p.wait(timeout=120)
                reader.join()
                err = "".join(lines)
                first = json.load(open(dump1)) if os.path.exists(dump1) else {}
                last = json.load(open(dump2)) if os.path.exists(dump2) else {}
                check(name + ": shown as saved", (int(before.get("Credit", -1)), int(before.get("SpinCount", -1))),
                      (first.get("credit"), first.get("spinCount")))
                # Beside its log a save in a read-only folder takes writes: nothing to say then.
                said = not (place == "read-only folder" and left == "killed")
                check(name + ": said (%s)" % err.strip(), said, "progress cannot be saved" in err)
                check(name + ": the run", 0, p.returncode)
                after = saved(data, user)
                check(name + ": its spin landed", (str(last.get("credit")), str(last.get("spinCount"))),
                      (after.get("Credit"), after.get("SpinCount")))
                if place == "full disk":
                    disk.free()
    finally:
        if disk:
            disk.close()


# ---- locks and waits held by other processes ---------------------------------------------------
class SilentServer:
    """Accepts connections and never answers: a request to it stays in flight."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                return


def family_held(root):
    # Nothing another process holds or puts in the way makes the programs wait without end: the
    # schedule's lock held, the zone file of the environment a FIFO, a request that never ends, a
    # dump or a screenshot to a FIFO. Each ends in its time, and a SIGTERM ends a wait at once.
    data = os.path.join(root, "held")
    new_save(data)
    fifo = os.path.join(root, "a fifo")
    os.mkfifo(fifo)
    zones = os.path.join(root, "zones")
    os.makedirs(os.path.join(zones, "Europe"))
    os.mkfifo(os.path.join(zones, "Europe", "Berlin"))
    lock = open(os.path.join(data, "notifications.lock"), "a")
    silent = SilentServer()
    cross = ["--cross-url", "https://127.0.0.1:%d/cross/" % silent.port]
    game(data, "dump %s\n" % os.path.join(root, "held.json"), cross)  # the first launch fetches nothing

    tz = dict(ENV, TZ=":" + fifo)
    tzdir = dict(ENV, TZ="Europe/Berlin", TZDIR=zones)
    plain = [GAME, "--headless", "--data-dir", data, "--sim", "consent=not-required"]
    cases = [
        # what, command, environment, the lock held, expected exit code, seconds to a SIGTERM (or None)
        ("notifications.lock held: the game", plain + ["--script", write(root, SPIN)], ENV, True, 0, None),
        ("notifications.lock held: --notify-due", [GAME, "--notify-due", "--data-dir", data], ENV, True, 1, None),
        ("notifications.lock held: --notifications", [GAME, "--notifications", "--data-dir", data], ENV, True, 0, None),
        ("notifications.lock held: SIGTERM ends the wait", plain + ["--script", write(root, SPIN)], ENV, True, 4, 0.5),
        ("notifications.lock held: SIGTERM ends --notify-due", [GAME, "--notify-due", "--data-dir", data], ENV, True,
         4, 0.5),
        ("TZ=:FIFO: the game", plain + ["--script", write(root, SPIN)], tz, False, 0, None),
        ("TZ=:FIFO: --notifications", [GAME, "--notifications", "--data-dir", data], tz, False, 0, None),
        ("TZDIR holding a FIFO: the game", plain + ["--script", write(root, SPIN)], tzdir, False, 0, None),
        ("TZDIR holding a FIFO: --notifications", [GAME, "--notifications", "--data-dir", data], tzdir, False, 0, None),
        ("a request that never ends: SIGTERM in network 30",
         plain + cross + ["--script", write(root, "network 30\n")], ENV, False, 4, 1.0),
        ("dump to a FIFO", plain + ["--script", write(root, "dump %s\n" % fifo)], ENV, False, 3, None),
        ("screenshot to a FIFO", plain + ["--script", write(root, "screenshot %s.png\n" % fifo)], ENV, False, 3, None),
        ("--screenshot to a FIFO", plain + ["--frames", "2", "--screenshot", fifo + ".png"], ENV, False, 1, None),
    ]
    os.mkfifo(fifo + ".png")
    for what, args, env, held, code, term in cases:
        if held:
            fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            t0 = time.monotonic()
            p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if term is not None:
                time.sleep(term)
                p.send_signal(signal.SIGTERM)
            try:
                _, err = p.communicate(timeout=20)
                rc = p.returncode
            except subprocess.TimeoutExpired:
                p.kill()
                _, err = p.communicate()
                rc = None
            seconds = time.monotonic() - t0
        finally:
            if held:
                fcntl.flock(lock, fcntl.LOCK_UN)
        err = err.decode(errors="replace")
        check(what + ": exit code", code, rc)
        # The schedule's lock is waited for 3 s; a SIGTERM is answered within a frame or two.
        check(what + ": ends in its time", True, rc is not None and seconds < (term + 3 if term else 12))
        if held and term is None:
            check(what + ": says who holds it", True, "held by another process" in err)
        if env is not ENV:
            check(what + ": says so", True, "time zone of the environment" in err)
    lock.close()
    check("the zone file left as it was", "fifo", kind_of(os.path.join(zones, "Europe", "Berlin")))


# ---- entries that cannot be kept aside -----------------------------------------------------------
def family_kept(root):
    # A failing entry whose stored text cannot be kept aside is not written: the save keeps it
    # byte for byte, stderr and the notice say so, the run fails. The file of kept entries keeps the
    # newest of them and no more than it bounds.
    for kind in ["fifo", "dir", "too large"]:
        data = os.path.join(root, "kept " + kind)
        new_save(data)
        key, stored = spoil_credit(data)
        aside = os.path.join(data, "prefs-unreadable.txt")
        if kind == "too large":
            with open(aside, "w") as f:
                f.truncate(17 << 20)
        else:
            put(kind, aside)
        r = game(data, SPIN * 2)
        check(kind + ": said", True, "could not be kept aside" in r.err and "not written" in r.err)
        check(kind + ": the run fails", 1, r.code)
        c = sqlite3.connect(os.path.join(data, "prefs.db"))
        now = c.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
        c.close()
        check(kind + ": the stored text is as it was", stored, now and now[0])
        check(kind + ": the other entries are saved", "3", saved(data).get("SpinCount"))

    # Seventy entries kept before, then a new one: the file keeps the newest 64, the new one last.
    data = os.path.join(root, "kept bound")
    new_save(data)
    with open(os.path.join(data, "prefs-unreadable.txt"), "w") as f:
        f.write("# velmora: entries of prefs.db that failed their digest (name, store key, stored text)\n")
        for i in range(70):
            f.write("Credit\tkey%d\told%d\n" % (i, i))
    key, stored = spoil_credit(data)
    r = game(data, SPIN)
    lines = [l for l in open(os.path.join(data, "prefs-unreadable.txt")).read().splitlines() if not l.startswith("#")]
    check("bound: kept", (0, True), (r.code, "is kept in" in r.err))
    check("bound: at most 64 entries", 64, len(lines))
    check("bound: the newest is there, last", "Credit\t%s\t%s" % (key, stored), lines[-1] if lines else None)
    check("bound: the oldest went", "Credit\tkey7\told7", lines[0] if lines else None)


# ---- the small ones ---------------------------------------------------------------------------
def family_small(root):
    # A data folder whose path SQLite cannot take is refused at the start with the reason, by both
    # programs; one a little shorter saves.
    for length, code in [(495, 0), (496, 1), (1000, 1)]:
        data = root
        while len(data) < length - 60:
            data = os.path.join(data, "d" * 50)
        data = os.path.join(data, "x" * (length - len(data) - 1))
        os.makedirs(data, exist_ok=True)
        r = game(data, SPIN)
        check("a %d-byte folder: the game" % len(data), code, r.code)
        if code:
            check("a %d-byte folder: says why" % len(data), True, "too long" in r.err)
            w = run([PREFS, "--data-dir", data, "set", "Credit", "5"])
            check("a %d-byte folder: velmora-prefs" % len(data), (1, True), (w.code, "too long" in w.err))
        else:
            check("a %d-byte folder: saved" % len(data), True, saved(data).get("SpinCount") is not None)

    # A SIGTERM from the first moment of a scripted run to its last ends it with 4, never by the
    # signal. The first: one sent before the program can answer it (it starts with the signal
    # blocked, as a parent may hand it down) is answered once it can. The last: the handler stays
    # until the process is gone (SDL's own went with SDL, the default back for the last moments).
    data = os.path.join(root, "term")
    new_save(data)
    script = write(root, "wait 0.2\n")
    args = [GAME, "--headless", "--data-dir", data, "--script", script, "--sim", "consent=not-required"]
    p = subprocess.Popen(args, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM}))
    p.send_signal(signal.SIGTERM)
    check("a SIGTERM before the program could answer it", 4, p.wait(timeout=30))
    for run_no in range(3):
        p = subprocess.Popen(args, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen, dropped = False, False
        while p.poll() is None:
            try:
                with open("/proc/%d/status" % p.pid) as f:
                    caught = [l for l in f if l.startswith("SigCgt:")]
            except OSError:
                break
            if not caught or p.poll() is not None:
                break
            held = int(caught[0].split()[1], 16) >> (signal.SIGTERM - 1) & 1
            seen = seen or held
            dropped = dropped or (seen and not held and p.poll() is None)
        p.wait(timeout=30)
        check("run %d: SIGTERM answered to the last moment" % run_no, (True, False, 0), (seen, dropped, p.returncode))
    check("SIGTERM: the save is whole", True, saved(data).get("SpinCount") is not None)


def main():
    root = ROOT
    os.chmod(root, 0o755)
    with open(os.path.join(root, "playing.txt"), "w") as f:
        f.write(SPIN + "wait 1000000\n")
    try:
        {"lock": family_lock, "temp": family_temp, "disk": family_disk, "held": family_held, "kept": family_kept,
         "small": family_small}[FAMILY](root)
    finally:
        subprocess.run(["umount", os.path.join(root, "disk")], capture_output=True)
        shutil.rmtree(root, ignore_errors=True)
    if fails:
        print("%d failed" % len(fails))
        sys.exit(1)
    print("%s: all passed" % FAMILY)


main()
