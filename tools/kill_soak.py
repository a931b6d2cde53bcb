#!/usr/bin/env python3
"""Kill soak: whole scripted headless sessions (the hourly and daily bonuses collected, then spins
at random bets), killed with SIGKILL at random moments and restarted on the same data directory.

After every kill the save must open, pass PRAGMA integrity_check, hold
Credit = 700 - (bets of the counted spins) + WinAll + (bonuses collected), each run's bonuses
being none, the hourly, or the hourly and the daily (never half of one), never count fewer spins
than before, and equal the save a replay of the same script prefix (same seed, the bonuses and
spins that were counted, no kill) leaves behind. A session that ends on its own must have played
every step. Prints the figures, with how many sessions played to their end; exits 1 on any
violation.

    tools/kill_soak.py --game build/velmora --prefs build/velmora-prefs --kills 300
"""
import argparse
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

START = 700
GAME_KEYS = ("Credit", "WinAll", "Bet", "SpinCount", "Reel")


def read_save(prefs, data_dir):
    out = subprocess.run([prefs, "--data-dir", data_dir, "list"], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("velmora-prefs list failed: " + out.stderr.strip())
    values = {}
    for line in out.stdout.splitlines():
        if "\t" in line:
            k, v = line.split("\t", 1)
            values[k] = v
    return values


def integrity(data_dir):
    # Checked on a copy: the check itself must not be what repairs or changes the save.
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("prefs.db", "prefs.db-wal"):
            src = os.path.join(data_dir, name)
            if os.path.exists(src):
                shutil.copy(src, os.path.join(tmp, name))
        db = sqlite3.connect(os.path.join(tmp, "prefs.db"))
        try:
            return db.execute("PRAGMA integrity_check").fetchone()[0]
        finally:
            db.close()


BONUSES = (("Hourly Button", 100), ("Daily Button", 500))


def script_for(bets, bet_now, path, bonuses=len(BONUSES)):
    """The first `bonuses` of the free-credits popup collected, then one block a spin: Bet+ until
    the wanted bet shows, Spin, and wait for rest."""
    with open(path, "w") as f:
        # Opening the popup brings a bonus time set further ahead than its period back to now +
        # the period; a day and an hour later both are due, whatever the last run left.
        f.write("click Free Credit Button\nwait 0.3\nkey Escape\nwait 0.3\nclock 90000\n")
        f.write("click Free Credit Button\nwait 0.3\n")
        for button, _ in BONUSES[:bonuses]:
            f.write("click %s\nwait 0.1\n" % button)
        f.write("key Escape\nwait 0.3\n")
        for b in bets:
            for _ in range((b - bet_now) % 9):
                f.write("click Bet+ Button\n")
            bet_now = b
            f.write("click Spin Button\nidle\n")
        f.write("wait 0.5\n")


ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def run(game, script, seed, data_dir, kill_after=None):
    # No consent form, no interstitial or video ad after the popup closes: they would cover the
    # buttons the script presses (and a step that fails ends the session before its end).
    args = [game, "--headless", "--assets", ASSETS, "--script", script, "--seed", str(seed), "--data-dir", data_dir,
            "--sim", "consent=not-required", "--sim", "ads.fill=0", "--sim", "video.fill=0"]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    killed = False
    if kill_after is not None:
        try:
            p.wait(timeout=kill_after)
        except subprocess.TimeoutExpired:
            p.send_signal(signal.SIGKILL)
            killed = True
    _, err = p.communicate()
    return killed, p.returncode, err.decode(errors="replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", required=True)
    ap.add_argument("--prefs", required=True)
    ap.add_argument("--kills", type=int, default=100)
    ap.add_argument("--spins", type=int, default=12, help="spins in each run's script")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--workdir", default=None)
    a = ap.parse_args()

    rnd = random.Random(a.seed)
    work = a.workdir or tempfile.mkdtemp(prefix="velmora_soak_")
    os.makedirs(work, exist_ok=True)
    kills = runs = clean_exits = violations = replays = whole = 0
    bonuses_counted = 0
    spins_counted = 0
    started = time.time()
    round_no = 0
    run_seconds = None  # how long a whole run takes here, to kill within it

    def violation(msg):
        nonlocal violations
        violations += 1
        print("VIOLATION:", msg, flush=True)

    while kills < a.kills:
        round_no += 1
        data = os.path.join(work, "round%d" % round_no)
        shutil.rmtree(data, ignore_errors=True)
        # Already reviewed: the review prompt never covers the Spin button.
        subprocess.run([a.prefs, "--data-dir", data, "set", "isReview1.2", "True"], check=True,
                       stdout=subprocess.DEVNULL)
        bets_counted = []  # the bet of each spin the save counts, in order
        bonus_total = 0    # the credits of the bonuses the save counts
        last = {"SpinCount": 0}
        while kills < a.kills:
            save = read_save(a.prefs, data)
            credit = int(save.get("Credit", START))
            if credit < 10 * a.spins:
                break  # a new player, before the free-credits popup takes over the Spin button
            before = os.path.join(work, "before")
            shutil.rmtree(before, ignore_errors=True)
            shutil.copytree(data, before, ignore=shutil.ignore_patterns("prefs.lock"))
            bets = [rnd.randint(1, 9) for _ in range(a.spins)]
            bet_now = int(save.get("Bet", 9))
            if not 1 <= bet_now <= 9:
                bet_now = 9
            script = os.path.join(work, "run.txt")
            script_for(bets, bet_now, script)
            seed = rnd.randrange(1 << 31)
            if run_seconds is None:
                t0 = time.time()
                timing = os.path.join(work, "timing")
                shutil.copytree(data, timing, ignore=shutil.ignore_patterns("prefs.lock"))
                _, trc, terr = run(a.game, script, seed, timing)
                run_seconds = time.time() - t0
                if trc != 0:
                    violation("the timing run exited %d: %s" % (trc, terr.strip()))
                shutil.rmtree(timing, ignore_errors=True)
            # One run in four is left to play to its end (killed only if it hangs); the others are
            # killed at a random moment of a whole run's length.
            to_end = rnd.random() < 0.25
            limit = max(30.0, run_seconds * 10) if to_end else rnd.uniform(0.02, run_seconds * 1.1)
            killed, rc, err = run(a.game, script, seed, data, kill_after=limit)
            runs += 1
            if to_end and killed:
                violation("run %d did not end within %.0f s" % (runs, limit))
            # A step that failed (a button covered or missing) ends a session early: never right.
            stopped = [l for l in err.splitlines() if l.startswith("velmora: " + script + ":")]
            if stopped:
                violation("run %d stopped before its end: %s" % (runs, stopped[0]))
            if killed:
                kills += 1
            else:
                clean_exits += 1
                if rc != 0:
                    violation("run %d exited %d without a kill: %s" % (runs, rc, err.strip()))
                elif not stopped:
                    whole += 1
            verdict = integrity(data)
            if verdict != "ok":
                violation("run %d: integrity_check says %s" % (runs, verdict))
                continue
            save = read_save(a.prefs, data)
            count = int(save.get("SpinCount", 0))
            credit = int(save.get("Credit", START))
            win_all = int(save.get("WinAll", 0))
            if count < last["SpinCount"]:
                violation("run %d: SpinCount went back from %d to %d" % (runs, last["SpinCount"], count))
                continue
            new = count - last["SpinCount"]
            if new > len(bets):
                violation("run %d: %d spins counted, the script has %d" % (runs, new, len(bets)))
                continue
            bets_counted += bets[:new]
            # What the bonuses of this run added: none, the hourly, or both; all of them before a spin.
            added = credit - (START - sum(bets_counted) + win_all) - bonus_total
            sums = [sum(r for _, r in BONUSES[:n]) for n in range(len(BONUSES) + 1)]
            if added not in sums or (new > 0 and added != sums[-1]) or (not killed and added != sums[-1]):
                violation("run %d: Credit %d != %d - %d + %d + bonuses %d (this run's %d is no whole set of bonuses)"
                          % (runs, credit, START, sum(bets_counted), win_all, bonus_total, added))
                bonus_total = credit - (START - sum(bets_counted) + win_all)
                last["SpinCount"] = count
                continue
            collected = sums.index(added)
            bonus_total += added
            bonuses_counted += collected
            spins_counted += new
            last["SpinCount"] = count
            if killed:
                # The same prefix without the kill gives the same save.
                replay = os.path.join(work, "replay")
                shutil.rmtree(replay, ignore_errors=True)
                shutil.copytree(before, replay)
                prefix = os.path.join(work, "prefix.txt")
                script_for(bets[:new], bet_now, prefix, collected)
                _, rrc, rerr = run(a.game, prefix, seed, replay)
                replays += 1
                if rrc != 0:
                    violation("run %d: the replay exited %d: %s" % (runs, rrc, rerr.strip()))
                    continue
                want = {k: save.get(k) for k in GAME_KEYS}
                got = {k: v for k, v in read_save(a.prefs, replay).items() if k in GAME_KEYS}
                got = {k: got.get(k) for k in GAME_KEYS}
                if want != got:
                    violation("run %d: after the kill %s, the replay %s" % (runs, want, got))
        print("round %d: %d spins counted, credit %s" % (round_no, last["SpinCount"],
                                                            read_save(a.prefs, data).get("Credit", START)), flush=True)
    secs = time.time() - started
    print("kill soak: %d kills, %d runs (%d ended on their own, %d of them played to their end), %d replays, "
          "%d spins and %d bonuses counted, %d violations, %.0f s, nproc %d"
          % (kills, runs, clean_exits, whole, replays, spins_counted, bonuses_counted, violations, secs,
             os.cpu_count()))
    if not a.workdir:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
