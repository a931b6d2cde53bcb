#!/usr/bin/env python3
"""Independent computation of a save entry: hashlib for the digests and key derivation,
the cryptography package for AES. Prints the store key, a tab and the store value."""
import base64
import hashlib
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

KEY_PASSWORD = b"pu7rnaq4ovx1mbyc8gleh5zit0wkv6sjc"
VALUE_PASSWORD = b"xo2mqhe9zvbut4kyl1cnra8gwp6dij3fs"
SALT = bytes.fromhex("A361F00C9E57D2B8")


def md5hex(text: str) -> str:
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def encode(key: str, value: str) -> str:
    salt_for_key = base64.b64encode(hashlib.pbkdf2_hmac("sha1", KEY_PASSWORD, SALT, 1000, 16)).decode()
    stream = hashlib.pbkdf2_hmac("sha1", VALUE_PASSWORD, SALT, 1000, 48)
    aes_key, iv = stream[:32], stream[32:48]
    plain = (value + md5hex(value)).encode("utf-8")
    padder = padding.PKCS7(128).padder()
    data = padder.update(plain) + padder.finalize()
    enc = Cipher(algorithms.AES(aes_key), modes.CBC(iv)).encryptor()
    cipher = enc.update(data) + enc.finalize()
    return md5hex(key + salt_for_key) + "\t" + base64.b64encode(cipher).decode()


if __name__ == "__main__":
    print(encode(sys.argv[1], sys.argv[2]))
