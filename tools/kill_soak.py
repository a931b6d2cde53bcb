#!/usr/bin/env python3
"""Kill soak: scripted headless sessions with random bets, killed with SIGKILL at random moments
and restarted on the same data directory.

After every kill the save must open, pass PRAGMA integrity_check, hold
Credit = 700 - (bets of the counted spins) + WinAll, never count fewer spins than before, and
equal the save a replay of the same script prefix (same seed, the spins that were counted,
no kill) leaves behind. Prints the figures; exits 1 on any violation.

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


def script_for(bets, bet_now, path):
    """Clicks Bet+ until the wanted bet shows, then spins and waits for rest; one block a spin."""
    with open(path, "w") as f:
        for b in bets:
            for _ in range((b - bet_now) % 9):
                f.write("click Bet+ Button\n")
            bet_now = b
            f.write("click Spin Button\nidle\n")
        f.write("wait 0.5\n")


ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def run(game, script, seed, data_dir, kill_after=None):
    # No consent form: it would cover the buttons the script presses.
    args = [game, "--headless", "--assets", ASSETS, "--script", script, "--seed", str(seed), "--data-dir", data_dir,
            "--sim", "consent=not-required"]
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
    kills = runs = clean_exits = violations = replays = 0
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
                run(a.game, script, seed, os.path.join(work, "timing"))
                run_seconds = time.time() - t0
                shutil.rmtree(os.path.join(work, "timing"), ignore_errors=True)
            killed, rc, err = run(a.game, script, seed, data, kill_after=rnd.uniform(0.02, run_seconds * 1.1))
            runs += 1
            if killed:
                kills += 1
            else:
                clean_exits += 1
                if rc != 0:
                    violation("run %d exited %d without a kill: %s" % (runs, rc, err.strip()))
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
            if credit != START - sum(bets_counted) + win_all:
                violation("run %d: Credit %d != %d - %d + %d" % (runs, credit, START, sum(bets_counted), win_all))
            spins_counted += new
            last["SpinCount"] = count
            if killed:
                # The same prefix without the kill gives the same save.
                replay = os.path.join(work, "replay")
                shutil.rmtree(replay, ignore_errors=True)
                shutil.copytree(before, replay)
                prefix = os.path.join(work, "prefix.txt")
                script_for(bets[:new], bet_now, prefix)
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
    print("kill soak: %d kills, %d runs (%d ended on their own), %d replays, %d spins counted, "
          "%d violations, %.0f s, nproc %d" % (kills, runs, clean_exits, replays, spins_counted, violations, secs,
                                               os.cpu_count()))
    if not a.workdir:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
