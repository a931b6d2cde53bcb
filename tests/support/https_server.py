#!/usr/bin/env python3
"""A cross-promotion server for tests: HTTPS on 127.0.0.1 with a certificate made at start.

usage: https_server.py DIR
Writes DIR/ca.pem (the certificate to trust), DIR/port once listening, and appends every
request's path to DIR/requests.log. Paths:
  /CASE/cross/?...   the answer of CASE (see CASES; "{base}" is this server's https address)
  /img/NAME          a picture by NAME: "truncated", "huge", "text", "big", "missing", "stall"
                     in the name pick a fault, anything else is a valid 400 x 300 PNG
  /status/N          an empty answer with status N
  /agent             the request's User-Agent as the body
"""
import datetime
import http.server
import ipaddress
import os
import socketserver
import ssl
import struct
import sys
import threading
import time
import zlib

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

CASES = {
    "ok": "{base}/img/banner.png|https://example.org/app",
    "jpeg": "{base}/img/banner.jpeg|market://details?id=com.example.game",
    "upper": "{base}/img/Banner.PNG|https://example.org/app",
    "query": "{base}/img/banner.png?v=2|https://example.org/app",
    "three": "{base}/img/three.png|https://example.org/three|https://example.org/ignored",
    "one": "{base}/img/banner.png",
    "emptyimg": "|https://example.org/app",
    "notpic": "{base}/img/text.png|https://example.org/app",
    "trunc": "{base}/img/truncated.png|https://example.org/app",
    "huge": "{base}/img/huge.png|https://example.org/app",
    "bigbody": "{base}/img/big.png|https://example.org/app",
    "imgmissing": "{base}/img/missing.png|https://example.org/app",
    "dotdot": "{base}/img/..|https://example.org/app",
    "dot": "{base}/img/.|https://example.org/app",
    "slash": "{base}/img/|https://example.org/app",
    "backslash": "{base}/img/..\\..\\evil.png|https://example.org/app",
    "nul": "{base}/img/ev\0il.png|https://example.org/app",
    "file": "{base}/img/file.png|file:///etc/passwd",
    "javascript": "{base}/img/js.png|javascript:alert(1)",
    "custom": "{base}/img/custom.png|velmora-evil://run",
    "http": "http://127.0.0.1:1/img/plain.png|https://example.org/app",
    "prefsdb": "{base}/img/prefs.db|https://example.org/app",
    "prefslock": "{base}/img/prefs.lock|https://example.org/app",
    "notifs": "{base}/img/notifications.txt|https://example.org/app",
    "long": "{base}/img/" + "l" * 250 + ".png|https://example.org/app",
    "nohost": "{base}/img/nohost.png|https:$(touch${IFS}/tmp/velmora-nohost)",
    "nohost3": "{base}/img/nohost3.png|https:///etc/passwd",
    "nohost4": "{base}/img/nohost4.png|http://user@:80/",
    "nohost2": "{base}/img/nohost2.png|https://",
    "noid": "{base}/img/noid.png|market://details?id=",
}


def png(width, height):
    rows = []
    for y in range(height):
        row = bytearray(b"\0")
        for x in range(width):
            inside = 20 <= x < width - 20 and 20 <= y < height - 20
            row += bytes((200, 60 + y * 150 // height, 40 + x * 200 // width, 255)) if inside else bytes((250, 210, 80, 255))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


BANNER = png(400, 300)
# A header that claims 5000 x 5000 in front of a tiny body: refused before any decoding.
HUGE = BANNER[:16] + struct.pack(">II", 5000, 5000) + BANNER[24:]


def make_cert(directory):
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "velmora test server")])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5)).not_valid_after(now + datetime.timedelta(days=1))
            .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost"),
                                                        x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), True)
            .sign(key, hashes.SHA256()))
    cert_file, key_file = os.path.join(directory, "ca.pem"), os.path.join(directory, "key.pem")
    with open(cert_file, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_file, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return cert_file, key_file


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(self.server.log_file, "a") as f:
            f.write(self.path + "\n")
        parts = self.path.split("?")[0].split("/")
        if len(parts) >= 3 and parts[2] == "cross":
            case = parts[1]
            if case == "stall":
                time.sleep(60)
                return
            if case in ("404", "500"):
                return self.answer(int(case), b"")
            if case not in CASES:
                return self.answer(404, b"")
            return self.answer(200, CASES[case].replace("{base}", self.server.base).encode(), "text/plain")
        if len(parts) >= 3 and parts[1] == "img":
            name = "/".join(parts[2:])
            if "stall" in name:
                time.sleep(60)
                return
            if "missing" in name:
                return self.answer(404, b"")
            if "truncated" in name:
                return self.answer(200, BANNER[: len(BANNER) // 2], "image/png")
            if "huge" in name:
                return self.answer(200, HUGE, "image/png")
            if "text" in name:
                return self.answer(200, b"this is not a picture", "image/png")
            if "big" in name:
                return self.answer(200, b"\0" * (5 << 20), "image/png")
            return self.answer(200, BANNER, "image/png")
        if len(parts) >= 3 and parts[1] == "status":
            return self.answer(int(parts[2]), b"")
        if parts[1:] == ["agent"]:
            return self.answer(200, self.headers.get("User-Agent", "").encode(), "text/plain")
        return self.answer(404, b"")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up or refuse the certificate are what the tests are about


def main():
    directory = sys.argv[1]
    cert_file, key_file = make_cert(directory)
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_file, key_file)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    port = server.server_address[1]
    server.base = "https://127.0.0.1:%d" % port
    server.log_file = os.path.join(directory, "requests.log")
    open(server.log_file, "w").close()
    with open(os.path.join(directory, "port.tmp"), "w") as f:
        f.write(str(port))
    os.rename(os.path.join(directory, "port.tmp"), os.path.join(directory, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
