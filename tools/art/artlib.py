"""Drawing helpers shared by the skin's picture generators.

Pictures are drawn on a canvas SS times their size and scaled down on
saving, for smooth edges. Paths are relative to resources/skin.
"""
import os
import struct
import zlib

from PIL import Image, ImageDraw

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "resources", "skin"))
SS = 4  # drawn at four times the size and scaled down, for smooth edges


def out(rel):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def canvas(w, h, bg=(0, 0, 0, 0)):
    img = Image.new("RGBA", (w * SS, h * SS), bg)
    return img, ImageDraw.Draw(img)


def save(img, w, h, rel, **options):
    img.resize((w, h), Image.LANCZOS).save(out(rel), **options)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def store_unfiltered(rel):
    """Rewrites a saved 8-bit, non-interlaced PNG with every row unfiltered.

    The same pixels: a few per cent more bytes, but Qt's reader (libpng)
    undoes no per-row filter, which for the averaging ("Paeth") rows a
    smooth picture gets is most of its decoding time. For the pictures a
    window's first frame draws.
    """
    path = out(rel)
    with open(path, "rb") as f:
        data = f.read()
    chunks, at = [], 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        chunks.append((data[at + 4:at + 8], data[at + 8:at + 8 + length]))
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if depth != 8 or interlace or colour == 3:
        raise ValueError(rel + ": only 8-bit, non-interlaced, non-palette pictures are rewritten")
    bpp = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    stride = width * bpp
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - bpp] if x >= bpp else 0
            up = previous[x]
            upleft = previous[x - bpp] if x >= bpp else 0
            row[x] = (row[x] + (0, left, up, (left + up) // 2, _paeth(left, up, upleft))[kind]) & 0xFF
        rows.append(b"\0" + bytes(row))
        previous = row
    idat = zlib.compress(b"".join(rows), 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    result = data[:8]
    for kind, body in chunks:
        if kind == b"IDAT":
            if idat is not None:
                result += chunk(b"IDAT", idat)
                idat = None
        else:
            result += chunk(kind, body)
    with open(path, "wb") as f:
        f.write(result)
