#!/usr/bin/env python3
"""The longest frame and the memory of a game showing a cross-promotion banner, by picture: a
small PNG against 4096 x 4096 PNG and JPEG ones, downloaded (second launch) and shown from the
cache (third launch). Memory: the process's peak, and its resident size while the banner is shown
(read from /proc once the game's dump says it is up). The game runs headless at the wall clock's pace, drawing every frame,
against a local HTTPS server (the certificate helper of tests/support/https_server.py).

usage: banner_bench.py GAME [--runs N]
"""
import http.server
import importlib.util
import json
import os
import shutil
import socketserver
import ssl
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("https_server", os.path.join(HERE, "..", "tests", "support", "https_server.py"))
https_server = importlib.util.module_from_spec(spec)
spec.loader.exec_module(https_server)


def png(width, height):
    """A PNG with varied rows (a gradient and a noisy band), compressed below the 4 MiB bound."""
    import random
    rnd = random.Random(7)
    bands = []
    for b in range(61):
        row = bytearray()
        for x in range(width):
            row += bytes((200 - b, (x * 255 // width) ^ b, rnd.randrange(256) if x % 97 < 4 else 40, 255))
        bands.append(b"\x01" + bytes(row[:4]) + bytes((row[i] - row[i - 4]) & 0xFF for i in range(4, len(row))))
    raw = b"".join(bands[y % len(bands)] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def serve(directory, files):
    cert, key = https_server.make_cert(directory)

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            parts = self.path.split("?")[0].split("/")
            if len(parts) >= 3 and parts[2] == "cross" and parts[1] in files:
                body = ("%s/img/%s|https://example.org/app" % (base, files[parts[1]][0])).encode()
            elif len(parts) >= 3 and parts[1] == "img":
                body = next((b for n, b in files.values() if n == parts[2]), b"")
            else:
                body = b""
            self.send_response(200 if body else 404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    base = "https://127.0.0.1:%d" % server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return base, os.path.join(directory, "ca.pem")


def launch(game, run_dir, url, ca, script):
    path = os.path.join(run_dir, "script.txt")
    dump = os.path.join(run_dir, "dump.json")
    with open(path, "w") as f:
        f.write(script.replace("DUMP", dump))
    args = [game, "--headless", "--script", path, "--data-dir", os.path.join(run_dir, "data"), "--cache-dir",
            os.path.join(run_dir, "cache"), "--verbose", "--draw-every-frame", "--real-time", "--sim",
            "consent=not-required", "--cross-url", url, "--ca-file", ca]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    # The peak from time(1): this process's own wait4 would count the fork of this script, which
    # holds the big pictures, before the game's exec.
    peak_file = os.path.join(run_dir, "peak.txt")
    args = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + args
    if os.path.exists(dump):
        os.remove(dump)
    p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    shown = []
    ended = threading.Event()

    def watch():  # never reaps the child: wait4 below takes its figures
        while not ended.is_set():
            if os.path.exists(dump):
                try:
                    with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                        game_pid = int(f.read().split()[0])  # time(1)'s one child
                    with open("/proc/%d/status" % game_pid) as f:
                        shown.extend(int(l.split()[1]) / 1024.0 for l in f if l.startswith("VmRSS:"))
                except (OSError, IndexError, ValueError):
                    pass
                return
            ended.wait(0.005)
    watcher = threading.Thread(target=watch)
    watcher.start()
    err = p.stderr.read()
    ended.set()
    watcher.join()
    p.wait()
    max_ms = None
    for line in err.splitlines():
        if "frame time over" in line:
            max_ms = float(line.split("max ")[1].split(" ms")[0])
    state = json.load(open(dump)) if os.path.exists(dump) else {}
    with open(peak_file) as f:
        peak = int(f.read().split()[-1]) / 1024.0
    return max_ms, peak, (shown or [float("nan")])[0], state


def main():
    game = sys.argv[1]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
    root = tempfile.mkdtemp()
    try:
        # The JPEG is the game's own screen at 4096 x 4096, as the game writes it.
        jpeg = os.path.join(root, "big.jpg")
        subprocess.run([game, "--headless", "--screen", "4096x4096", "--frames", "3", "--screenshot", jpeg,
                        "--data-dir", os.path.join(root, "shot")], check=True, capture_output=True,
                       env=dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy"))
        files = {"small": ("small.png", png(400, 300)), "png4096": ("big.png", png(4096, 4096)),
                 "jpeg4096": ("big.jpg", open(jpeg, "rb").read())}
        base, ca = serve(root, files)
        print("nproc %d, load %.1f; %d runs each; longest frame (ms), peak RSS and RSS while shown (MB), medians"
              % (os.cpu_count(), os.getloadavg()[0], runs))
        print("%-9s %9s  %-9s %9s %9s %9s" % ("picture", "bytes", "launch", "frame ms", "peak MB", "shown MB"))
        for case, (name, body) in files.items():
            results = {"download": [], "cache": []}
            for i in range(runs):
                run_dir = os.path.join(root, "%s-%d" % (case, i))
                os.makedirs(run_dir)
                url = "%s/%s/cross/?title=velmora" % (base, case)
                launch(game, run_dir, url, ca, "dump DUMP\n")  # a first launch fetches nothing
                for kind in ("download", "cache"):
                    # Up for a while after the dump, for its resident size to be read.
                    ms, rss, shown, state = launch(game, run_dir, url, ca, "network 20\nwait 1\ndump DUMP\nwait 0.5\n")
                    if not state.get("isBanner"):
                        print("%s %s: no banner shown" % (case, kind), file=sys.stderr)
                        sys.exit(1)
                    results[kind].append((ms, rss, shown))
            for kind, rs in results.items():
                print("%-9s %9d  %-9s %9.1f %9.1f %9.1f" % (case, len(body), kind, statistics.median(r[0] for r in rs),
                                                            statistics.median(r[1] for r in rs),
                                                            statistics.median(r[2] for r in rs)))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
