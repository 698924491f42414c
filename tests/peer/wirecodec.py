"""The messaging server's line codec, shared by the test peers and the local
server (tools/localserver).

Every line is one compact UTF-8 JSON object ended by CR LF. After the key
exchange a line is Base64 (one line) of DES-ECB over the first 8 bytes of the
session key, with PKCS#5 padding. A bare CR LF is a keep-alive.
"""

import base64
import json

from Cryptodome.Cipher import DES


def compact(obj):
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":"), sort_keys=True)


def encipher(text, key):
    """The enciphered line of a text, or of bytes as they are (a test may
    send bytes that are no UTF-8)."""
    raw = text if isinstance(text, bytes) else text.encode("utf-8")
    pad = 8 - len(raw) % 8
    raw += bytes([pad]) * pad
    des = DES.new(key.encode("utf-8")[:8], DES.MODE_ECB)
    return base64.b64encode(des.encrypt(raw)).decode("ascii")


def decipher(line, key):
    """The plain text of an enciphered line, or raises ValueError."""
    data = base64.b64decode(line.encode("ascii"), validate=True)
    if not data or len(data) % 8:
        raise ValueError("cipher length %d is no multiple of 8" % len(data))
    plain = DES.new(key.encode("utf-8")[:8], DES.MODE_ECB).decrypt(data)
    pad = plain[-1]
    if pad < 1 or pad > 8 or plain[-pad:] != bytes([pad]) * pad:
        raise ValueError("bad padding")
    return plain[:-pad].decode("utf-8")


def split_lines(buffer, chunk):
    """Appends chunk to buffer; returns (whole lines without CR LF, rest)."""
    buffer += chunk
    if b"\r\n" not in buffer:
        return [], buffer
    lines = buffer.split(b"\r\n")
    rest = lines.pop()
    return lines, rest
