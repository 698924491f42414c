#!/usr/bin/python3
"""Draws the pictures of the file transfer windows: the transfer panel's
arrow and close-all mark, the shared-files window's loading animation and the
full-text search window's back arrow, and the add, delete and delete-flag
tiles of the folder authorisation list in icon mode.

    /usr/bin/python3 tools/art/make_files_art.py
It rewrites resources/skin/sessionWin/onlineFile_*.png and
resources/skin/public/gif/twoBubble.gif, resources/skin/public/back.png and
resources/skin/AuthorizationWin/*.png in place; the output is committed.
"""
import math

from PIL import Image, ImageDraw

from artlib import SS, canvas, out, save

BLUE = (38, 133, 227, 255)
GREY = (150, 154, 158, 255)


def transfer_arrow(rel, size=12):
    # A small up-and-down double arrow: the file travels.
    img, d = canvas(size, size)
    s = SS
    w = size * s
    d.polygon([(w * 0.30, w * 0.08), (w * 0.08, w * 0.42), (w * 0.52, w * 0.42)], fill=BLUE)
    d.rectangle((w * 0.24, w * 0.40, w * 0.36, w * 0.90), fill=BLUE)
    d.polygon([(w * 0.70, w * 0.92), (w * 0.48, w * 0.58), (w * 0.92, w * 0.58)], fill=GREY)
    d.rectangle((w * 0.64, w * 0.10, w * 0.76, w * 0.60), fill=GREY)
    save(img, size, size, rel)


def close_all(rel, size=16):
    # A ring with a cross: stop every transfer.
    img, d = canvas(size, size)
    w = size * SS
    d.ellipse((w * 0.06, w * 0.06, w * 0.94, w * 0.94), outline=GREY, width=int(1.3 * SS))
    for a, b in (((0.33, 0.33), (0.67, 0.67)), ((0.67, 0.33), (0.33, 0.67))):
        d.line([(a[0] * w, a[1] * w), (b[0] * w, b[1] * w)], fill=GREY, width=int(1.5 * SS))
    save(img, size, size, rel)


def two_bubbles(rel, w=40, h=16):
    # Two dots that swell and shrink in turn.
    palette = [255, 255, 255, 38, 133, 227, 160, 200, 240]
    palette += [0, 0, 0] * (256 - len(palette) // 3)
    frames = []
    for f in range(12):
        img = Image.new("P", (w, h), 0)
        img.putpalette(palette)
        d = ImageDraw.Draw(img)
        phase = f / 12.0 * 2 * math.pi
        for i, cx in enumerate((w * 0.3, w * 0.7)):
            r = 3.0 + 2.5 * (0.5 + 0.5 * math.sin(phase + i * math.pi))
            d.ellipse((cx - r, h / 2 - r, cx + r, h / 2 + r), fill=1 if i == 0 else 2)
        frames.append(img)
    frames[0].save(out(rel), save_all=True, append_images=frames[1:], duration=80, loop=0, transparency=0,
                   disposal=2)


def back_arrow(rel, size=16):
    # A left-pointing chevron with a short tail: one folder up.
    img, d = canvas(size, size)
    w = size * SS
    d.line([(w * 0.55, w * 0.18), (w * 0.22, w * 0.50), (w * 0.55, w * 0.82)], fill=GREY, width=int(2 * SS),
           joint="curve")
    d.line([(w * 0.24, w * 0.50), (w * 0.86, w * 0.50)], fill=GREY, width=int(2 * SS))
    save(img, size, size, rel)


def user_tile(rel, sign, hover, size=40):
    # A rounded square with a person and a plus or minus: add or remove holders.
    img, d = canvas(size, size)
    w = size * SS
    line = BLUE if hover else GREY
    d.rounded_rectangle((w * 0.04, w * 0.04, w * 0.96, w * 0.96), radius=w * 0.12,
                        fill=(232, 241, 252, 255) if hover else (245, 246, 247, 255), outline=line, width=int(1.2 * SS))
    d.ellipse((w * 0.26, w * 0.20, w * 0.50, w * 0.44), fill=line)
    d.pieslice((w * 0.16, w * 0.48, w * 0.60, w * 0.92), 180, 360, fill=line)
    cx, cy, r = w * 0.72, w * 0.66, w * 0.15
    d.line([(cx - r, cy), (cx + r, cy)], fill=line, width=int(2.4 * SS))
    if sign == "+":
        d.line([(cx, cy - r), (cx, cy + r)], fill=line, width=int(2.4 * SS))
    save(img, size, size, rel)


def del_flag(rel, size=14):
    # A red disc with a white bar: remove this holder.
    img, d = canvas(size, size)
    w = size * SS
    d.ellipse((0, 0, w - 1, w - 1), fill=(232, 72, 72, 255))
    d.line([(w * 0.26, w * 0.5), (w * 0.74, w * 0.5)], fill=(255, 255, 255, 255), width=int(2 * SS))
    save(img, size, size, rel)


def main():
    transfer_arrow("sessionWin/onlineFile_arrow.png")
    close_all("sessionWin/onlineFile_close.png")
    two_bubbles("public/gif/twoBubble.gif")
    back_arrow("public/back.png")
    user_tile("AuthorizationWin/add_user_normal.png", "+", False)
    user_tile("AuthorizationWin/add_user_hover.png", "+", True)
    user_tile("AuthorizationWin/del_user_normal.png", "-", False)
    user_tile("AuthorizationWin/del_user_hover.png", "-", True)
    del_flag("AuthorizationWin/delFlag.png")


if __name__ == "__main__":
    main()
