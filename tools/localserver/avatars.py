#!/usr/bin/python3
"""Draws the sample organisation's avatars: a coloured disc with the first
character of the person's name (needs python3-pil and a CJK font); and the
web applications' icons, a rounded square with one character.

    avatars.py ORG_JSON OUT_DIR        writes OUT_DIR/<userId>.png
"""

import functools
import hashlib
import json
import os
import sys
import threading

FONTS = ["/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
         "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
         "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"]
COLOURS = [(0x3b, 0x82, 0xf6), (0x10, 0xb9, 0x81), (0xf5, 0x9e, 0x0b), (0xef, 0x44, 0x44),
           (0x8b, 0x5c, 0xf6), (0x06, 0xb6, 0xd4), (0xec, 0x48, 0x99), (0x64, 0x74, 0x8b)]


def draw(name, path, size=140, square=False):
    from PIL import Image, ImageDraw, ImageFont
    colour = COLOURS[int(hashlib.md5(name.encode("utf-8")).hexdigest(), 16) % len(COLOURS)]
    scale = 4  # drawn large and scaled down for smooth edges
    big = size * scale
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    if square:
        pen.rounded_rectangle((0, 0, big - 1, big - 1), radius=big // 5, fill=colour + (255,))
    else:
        pen.ellipse((0, 0, big - 1, big - 1), fill=colour + (255,))
    font = glyph_font(int(big * 0.5))
    glyph = name[:1] or "?"
    box = pen.textbbox((0, 0), glyph, font=font)
    x = (big - (box[2] - box[0])) / 2 - box[0]
    y = (big - (box[3] - box[1])) / 2 - box[1]
    pen.text((x, y), glyph, font=font, fill=(255, 255, 255, 255))
    image.resize((size, size), Image.LANCZOS).save(path)


@functools.lru_cache(maxsize=None)
def glyph_font(size):
    """The CJK font at that size, read once (reading the collection is slow)."""
    from PIL import ImageFont
    for candidate in FONTS:
        if os.path.isfile(candidate):
            return ImageFont.truetype(candidate, size)
    return ImageFont.load_default()


def people_of(org):
    """User id -> name of everyone in the organisation (partner organisations' too)."""
    people = list(org["users"])
    for partner in org.get("partners", []):
        people.extend(partner.get("users", []))
    return {person["id"]: person["name"] for person in people}


DRAWING = threading.Lock()  # one drawing at a time: the font is shared


def draw_once(name, path):
    """Draws the avatar unless it exists; a reader meanwhile finds either
    no file or a whole one."""
    with DRAWING:
        if os.path.isfile(path):
            return
        os.makedirs(os.path.dirname(path), exist_ok=True)
        part = "%s.%d.part.png" % (path[:-len(".png")] if path.endswith(".png") else path, os.getpid())
        try:
            draw(name, part)
            try:
                os.link(part, path)  # never over a picture the person uploaded meanwhile
            except FileExistsError:
                pass
        finally:
            # Also when the drawing failed half-way: no piece is left beside the pictures.
            try:
                os.remove(part)
            except FileNotFoundError:
                pass


def draw_all(org, folder):
    """Every person's avatar that is not drawn yet."""
    for user_id, name in people_of(org).items():
        draw_once(name, os.path.join(folder, user_id + ".png"))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        org = json.load(f)
    draw_all(org, sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
