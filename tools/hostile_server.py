#!/usr/bin/env python3
"""Hostile HTTPS servers on 127.0.0.1 for the network tests: each port misbehaves in one way.

    tools/hostile_server.py DIR

Writes DIR/ca.pem (the certificate authority the client is to trust) and prints one JSON line
{"case": "https://127.0.0.1:PORT/path", ...}, then serves until killed. Cases:

  silent      accepts and never answers
  trickle     answers one byte a second
  huge        a 100 MB body
  redirects   an endless chain of redirects
  wrongname   a certificate for another name
  expired     a certificate that expired
  selfsigned  a certificate no authority signed
  bigpng      a PNG whose header claims 20000 x 20000 pixels
  cutjpeg     DIR/sample.jpg (when there) cut to a third
  shortpng    a PNG whose data chunk claims more bytes than it has
  good        a small valid PNG (the control case)
"""
import datetime
import io
import json
import os
import socket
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
import ipaddress


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def make_cert(subject_cn, issuer_key, issuer_name, key, days_from, days_to, sans, ca=False):
    now = datetime.datetime.now(datetime.timezone.utc)
    b = (x509.CertificateBuilder().subject_name(name(subject_cn)).issuer_name(issuer_name)
         .public_key(key.public_key()).serial_number(x509.random_serial_number())
         .not_valid_before(now + datetime.timedelta(days=days_from))
         .not_valid_after(now + datetime.timedelta(days=days_to))
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if sans:
        b = b.add_extension(x509.SubjectAlternativeName(sans), critical=False)
    return b.sign(issuer_key, hashes.SHA256())


def pem_files(d, stem, cert, key):
    c = os.path.join(d, stem + ".crt")
    k = os.path.join(d, stem + ".key")
    with open(c, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(k, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return c, k


def png(width, height, rows=None):
    def chunk(kind, data, claimed=None):
        n = len(data) if claimed is None else claimed
        return struct.pack(">I", n) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = rows if rows is not None else b"".join(b"\0" + b"\x80\x40\x20" * width for _ in range(height))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def short_png():
    good = png(64, 64)
    # The data chunk says a megabyte follows; a few bytes of it come, then the end chunk.
    at = good.index(b"IDAT") - 4
    return good[:at] + struct.pack(">I", 1 << 20) + b"IDAT" + good[at + 8:at + 40] + good[-12:]


def big_png_header():
    ihdr = struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0)
    chunk = struct.pack(">I", 13) + b"IHDR" + ihdr + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr) & 0xffffffff)
    idat = zlib.compress(b"\0" * 4096)
    return (b"\x89PNG\r\n\x1a\n" + chunk + struct.pack(">I", len(idat)) + b"IDAT" + idat +
            struct.pack(">I", zlib.crc32(b"IDAT" + idat) & 0xffffffff))


def cut_jpeg(d):
    """DIR/sample.jpg cut to a third (the scan ends early); a hand-made header when there is none."""
    p = os.path.join(d, "sample.jpg")
    if os.path.exists(p):
        data = open(p, "rb").read()
        return data[: len(data) // 3]
    # SOI, a DQT, SOF0 claiming 1000 x 1000, the start of a scan, then nothing.
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\0" + bytes(range(1, 65))
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 17, 8, 1000, 1000, 3) + b"\x01\x22\x00\x02\x11\x00\x03\x11\x00"
    return b"\xff\xd8" + dqt + sof + b"\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00" + b"\x12\x34" * 50


def serve(port_sock, context, handler):
    def client(conn):
        try:
            tls = context.wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError):
            conn.close()
            return
        try:
            req = b""
            while b"\r\n\r\n" not in req and len(req) < 65536:
                part = tls.recv(4096)
                if not part:
                    return
                req += part
            path = req.split(b" ")[1].decode() if b" " in req else "/"
            handler(tls, path)
        except (OSError, ssl.SSLError, IndexError):
            pass
        finally:
            try:
                tls.close()
            except OSError:
                pass

    while True:
        try:
            conn, _ = port_sock.accept()
        except OSError:
            return
        threading.Thread(target=client, args=(conn,), daemon=True).start()


def answer(body, kind="image/png", status="200 OK", extra=""):
    return ("HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n%s\r\n" %
            (status, kind, len(body), extra)).encode() + body


def main():
    d = sys.argv[1]
    os.makedirs(d, exist_ok=True)
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca = make_cert("Velmora Test CA", ca_key, name("Velmora Test CA"), ca_key, -1, 30, None, ca=True)
    with open(os.path.join(d, "ca.pem"), "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.PEM))
    local = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
    key = ec.generate_private_key(ec.SECP256R1())

    def context(cert, k):
        c, kf = pem_files(d, "srv%d" % id(cert), cert, k)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(c, kf)
        return ctx

    good = context(make_cert("127.0.0.1", ca_key, ca.subject, key, -1, 30, local), key)
    wrong = context(make_cert("other.example", ca_key, ca.subject, key, -1, 30, [x509.DNSName("other.example")]), key)
    expired = context(make_cert("127.0.0.1", ca_key, ca.subject, key, -30, -1, local), key)
    own_key = ec.generate_private_key(ec.SECP256R1())
    selfsigned = context(make_cert("127.0.0.1", own_key, name("127.0.0.1"), own_key, -1, 30, local), own_key)

    def silent(tls, path):
        time.sleep(3600)

    def trickle(tls, path):
        for b in answer(b"x" * 100, "text/plain"):
            tls.sendall(bytes([b]))
            time.sleep(1)

    def huge(tls, path):
        tls.sendall(("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %d\r\n\r\n" %
                     (100 << 20)).encode())
        block = b"\0" * 65536
        for _ in range((100 << 20) // len(block)):
            tls.sendall(block)

    def redirects(tls, path):
        n = int(path.rsplit("/", 1)[-1]) if path.rsplit("/", 1)[-1].isdigit() else 0
        tls.sendall(answer(b"", "text/plain", "302 Found", "Location: /r/%d\r\n" % (n + 1)))

    def fixed(body):
        return lambda tls, path: tls.sendall(answer(body))

    cases = {
        "silent": (good, silent, "/"),
        "trickle": (good, trickle, "/"),
        "huge": (good, huge, "/"),
        "redirects": (good, redirects, "/r/0"),
        "wrongname": (wrong, fixed(png(8, 8)), "/"),
        "expired": (expired, fixed(png(8, 8)), "/"),
        "selfsigned": (selfsigned, fixed(png(8, 8)), "/"),
        "bigpng": (good, fixed(big_png_header()), "/big.png"),
        "cutjpeg": (good, lambda tls, path: tls.sendall(answer(cut_jpeg(d), "image/jpeg")), "/cut.jpg"),
        "shortpng": (good, fixed(short_png()), "/short.png"),
        "good": (good, fixed(png(64, 64)), "/good.png"),
    }
    urls = {}
    for case, (ctx, handler, path) in cases.items():
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        s.listen(16)
        urls[case] = "https://127.0.0.1:%d%s" % (s.getsockname()[1], path)
        threading.Thread(target=serve, args=(s, ctx, handler), daemon=True).start()
    print(json.dumps(urls), flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
