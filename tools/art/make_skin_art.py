#!/usr/bin/python3
"""Draws every picture and sound of the built-in skin.

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_skin_art.py
It rewrites resources/skin/... in place. The output is committed, so the
build never needs this script.
"""
import math
import os
import struct
import wave

from PIL import Image, ImageDraw

from artlib import ROOT, SS, canvas, out, save, store_unfiltered


BLUE = (43, 169, 247, 255)
GREY = (124, 124, 124, 255)
DARK = (76, 76, 76, 255)
HOVER_BG = (224, 228, 233, 255)
PRESS_BG = (200, 206, 214, 255)
RED = (232, 17, 35, 255)
WHITE = (255, 255, 255, 255)


def line(d, pts, fill, width):
    d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=int(width * SS))


def rect(d, box, outline=None, fill=None, width=1, radius=0):
    x0, y0, x1, y1 = (v * SS for v in box)
    d.rounded_rectangle((x0, y0, x1, y1), radius=radius * SS, outline=outline, fill=fill, width=int(width * SS))


def title_button(rel, glyph, fg, bg=None, size=30):
    img, d = canvas(size, size)
    if bg:
        rect(d, (0, 0, size, size), fill=bg)
    c = size / 2
    if glyph == "close":
        line(d, [(c - 5, c - 5), (c + 5, c + 5)], fg, 1.4)
        line(d, [(c + 5, c - 5), (c - 5, c + 5)], fg, 1.4)
    elif glyph == "max":
        rect(d, (c - 5, c - 5, c + 5, c + 5), outline=fg, width=1.3)
    elif glyph == "min":
        line(d, [(c - 5, c), (c + 5, c)], fg, 1.4)
    elif glyph == "restore":
        rect(d, (c - 5, c - 2, c + 3, c + 6), outline=fg, width=1.3)
        line(d, [(c - 2, c - 2), (c - 2, c - 5), (c + 6, c - 5), (c + 6, c + 3), (c + 3, c + 3)], fg, 1.3)
    elif glyph == "pin":
        # A push pin: round head, short neck, needle.
        d.ellipse([((c - 4) * SS, (c - 8) * SS), ((c + 4) * SS, (c - 1) * SS)], fill=fg)
        line(d, [(c - 6, c - 1), (c + 6, c - 1)], fg, 1.6)
        line(d, [(c, c - 1), (c, c + 8)], fg, 1.4)
    save(img, size, size, rel)


def arrow(rel, w, h, direction, fg):
    img, d = canvas(w, h)
    cx, cy = w / 2, h / 2
    s = min(w, h) / 4
    pts = {
        "down": [(cx - s, cy - s / 2), (cx, cy + s / 2), (cx + s, cy - s / 2)],
        "right": [(cx - s / 2, cy - s), (cx + s / 2, cy), (cx - s / 2, cy + s)],
        "left": [(cx + s / 2, cy - s), (cx - s / 2, cy), (cx + s / 2, cy + s)],
    }[direction]
    line(d, pts, fg, 1.5)
    save(img, w, h, rel)


def check_box(rel, checked, size=16):
    img, d = canvas(size, size)
    if checked:
        rect(d, (1, 1, size - 1, size - 1), fill=BLUE, radius=3)
        line(d, [(4, 8.5), (7, 11.5), (12.5, 5)], WHITE, 1.8)
    else:
        rect(d, (1, 1, size - 1, size - 1), outline=(190, 190, 190, 255), fill=WHITE, width=1, radius=3)
    save(img, size, size, rel)


def check_mark(rel, size=16):
    img, d = canvas(size, size)
    line(d, [(3, 8.5), (6.5, 12), (13, 4.5)], BLUE, 1.8)
    save(img, size, size, rel)


def round_button(rel, glyph, fg, bg, size=16):
    img, d = canvas(size, size)
    if bg:
        d.ellipse([(0, 0), (size * SS - 1, size * SS - 1)], fill=bg)
    c = size / 2
    if glyph == "x":
        line(d, [(c - 3, c - 3), (c + 3, c + 3)], fg, 1.5)
        line(d, [(c + 3, c - 3), (c - 3, c + 3)], fg, 1.5)
    elif glyph == "minus":
        line(d, [(c - 4, c), (c + 4, c)], fg, 1.8)
    save(img, size, size, rel)


def edit_icon(rel, size=16, colour=GREY, width=1.3):
    img, d = canvas(size, size)
    line(d, [(3, 13), (4, 10), (11, 3), (13, 5), (6, 12), (3, 13)], colour, width)
    save(img, size, size, rel)


def search_icon(rel, size=16):
    img, d = canvas(size, size)
    d.ellipse([(2 * SS, 2 * SS), (11 * SS, 11 * SS)], outline=GREY, width=int(1.5 * SS))
    line(d, [(10, 10), (14, 14)], GREY, 1.8)
    save(img, size, size, rel)


def item_select(rel, state, size=18):
    """Round selection mark of list rows: pressed (ticked), normal, disabled, disabled and ticked."""
    img, d = canvas(size, size)
    box = [(1 * SS, 1 * SS), ((size - 1) * SS, (size - 1) * SS)]
    if state == "p":
        d.ellipse(box, fill=BLUE)
        line(d, [(5, 9.5), (8, 12.5), (13.5, 6)], WHITE, 1.8)
    elif state == "c_d":
        d.ellipse(box, fill=(170, 200, 225, 255))
        line(d, [(5, 9.5), (8, 12.5), (13.5, 6)], WHITE, 1.8)
    elif state == "d":
        d.ellipse(box, fill=(235, 235, 235, 255), outline=(210, 210, 210, 255), width=SS)
    else:
        d.ellipse(box, fill=WHITE, outline=(180, 180, 180, 255), width=SS)
    save(img, size, size, rel)


def bell_off(rel, size=14):
    img, d = canvas(size, size)
    d.pieslice([(3 * SS, 2 * SS), (11 * SS, 12 * SS)], 180, 360, fill=GREY)
    rect(d, (3, 7, 11, 10), fill=GREY)
    line(d, [(2, 2), (12, 12)], WHITE, 2)
    line(d, [(2, 2), (12, 12)], GREY, 1)
    save(img, size, size, rel)


def head(rel, kind, colour, size=140):
    img, d = canvas(size, size, colour)
    c = size / 2
    fg = (255, 255, 255, 235)
    if kind == "user":
        d.ellipse([((c - 22) * SS, 30 * SS), ((c + 22) * SS, 74 * SS)], fill=fg)
        d.pieslice([((c - 42) * SS, 82 * SS), ((c + 42) * SS, 166 * SS)], 180, 360, fill=fg)
    elif kind == "group":
        for dx, r in ((-24, 15), (24, 15)):
            d.ellipse([((c + dx - r) * SS, 38 * SS), ((c + dx + r) * SS, (38 + 2 * r) * SS)], fill=fg)
            d.pieslice([((c + dx - 26) * SS, 76 * SS), ((c + dx + 26) * SS, 128 * SS)], 180, 360, fill=fg)
    elif kind == "system":
        rect(d, (c - 34, 38, c + 34, 96), fill=fg, radius=8)
        d.polygon([((c - 10) * SS, 96 * SS), ((c + 10) * SS, 96 * SS), (c * SS, 110 * SS)], fill=fg)
        for i in range(3):
            line(d, [(c - 22, 52 + i * 14), (c + 22, 52 + i * 14)], colour, 4)
    elif kind == "app":
        for i in range(2):
            for j in range(2):
                x, y = c - 36 + i * 40, c - 36 + j * 40
                rect(d, (x, y, x + 32, y + 32), fill=fg, radius=8)
    save(img, size, size, rel)


def mask(rel, size=140):
    # Opaque where the avatar is cut away, transparent in the circle.
    img = Image.new("RGBA", (size * SS, size * SS), WHITE)
    d = ImageDraw.Draw(img)
    d.ellipse([(0, 0), (size * SS - 1, size * SS - 1)], fill=(0, 0, 0, 0))
    img.resize((size, size), Image.LANCZOS).save(out(rel))


def logo(rel):
    # Up to 128 px: the about and new-version windows show it at 90 x 90.
    sizes = [16, 24, 32, 48, 64, 128]
    big, d = canvas(64, 64)
    d.ellipse([(2 * SS, 2 * SS), (62 * SS, 62 * SS)], fill=BLUE)
    # A speech bubble: the client's mark.
    rect(d, (16, 18, 48, 40), fill=WHITE, radius=8)
    d.polygon([(22 * SS, 38 * SS), (30 * SS, 38 * SS), (20 * SS, 47 * SS)], fill=WHITE)
    for x in (25, 32, 39):
        d.ellipse([((x - 2) * SS, 27 * SS), ((x + 2) * SS, 31 * SS)], fill=BLUE)
    img = big.resize((128, 128), Image.LANCZOS)
    img.save(out(rel), sizes=[(s, s) for s in sizes])
    big.resize((64, 64), Image.LANCZOS).save(out("public/logo_desk.png"))


def file_icon(rel, label, colour, size=32):
    img, d = canvas(size, size)
    fold = 8
    d.polygon([(5 * SS, 2 * SS), ((27 - fold) * SS, 2 * SS), (27 * SS, (2 + fold) * SS), (27 * SS, 30 * SS),
               (5 * SS, 30 * SS)], fill=WHITE, outline=(180, 180, 180, 255))
    d.polygon([((27 - fold) * SS, 2 * SS), ((27 - fold) * SS, (2 + fold) * SS), (27 * SS, (2 + fold) * SS)],
              fill=(210, 210, 210, 255))
    if not label:
        # A file of no known kind: a plain page with lines of text, no mark.
        for y in (13, 18, 23):
            line(d, [(9, y), (23, y)], colour, 1.6)
        img = img.resize((size, size), Image.LANCZOS)
        img.save(out(rel))
        return
    rect(d, (2, 16, 24, 26), fill=colour, radius=2)
    img = img.resize((size, size), Image.LANCZOS)
    # Tiny label drawn at full size with Pillow's built-in bitmap font.
    ImageDraw.Draw(img).text((4, 16), label[:3].upper(), fill=WHITE)
    img.save(out(rel))


def bubble(side, colour):
    base = f"SessionView/bubble/{side}/"
    corner = 10
    full, d = canvas(3 * corner, 3 * corner)
    rect(d, (0, 0, 3 * corner, 3 * corner), fill=colour, radius=corner - 2)
    img = full.resize((3 * corner, 3 * corner), Image.LANCZOS)
    pieces = {
        "left_top": (0, 0, corner, corner),
        "left_center": (0, corner, corner, corner + 1),
        "left_bottom": (0, 2 * corner, corner, 3 * corner),
        "center_top": (corner, 0, corner + 1, corner),
        "center_bottom": (corner, 2 * corner, corner + 1, 3 * corner),
        "right_top": (2 * corner, 0, 3 * corner, corner),
        "right_center": (2 * corner, corner, 3 * corner, corner + 1),
        "right_bottom": (2 * corner, 2 * corner, 3 * corner, 3 * corner),
    }
    for name, box in pieces.items():
        img.crop(box).save(out(base + name + ".png"))


def tone(rel, notes, rate=22050):
    """A short, quiet chime: a few sine notes with a soft fade."""
    frames = bytearray()
    for freq, secs in notes:
        n = int(rate * secs)
        for i in range(n):
            env = min(1.0, i / 200.0) * (1.0 - i / n) ** 2
            v = int(9000 * env * math.sin(2 * math.pi * freq * i / rate))
            frames += struct.pack("<h", v)
    path = os.path.join(ROOT, "sound", rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    p = "public/"
    title_button(p + "btn_top_right_colse.png", "close", GREY)
    title_button(p + "btn_top_right_colse_hover.png", "close", WHITE, RED)
    title_button(p + "btn_top_right_max.png", "max", GREY)
    title_button(p + "btn_top_right_max_hover_2.png", "max", DARK, HOVER_BG)
    title_button(p + "btn_top_right_mix.png", "min", GREY)
    title_button(p + "btn_top_right_mix_hover_2.png", "min", DARK, HOVER_BG)
    title_button(p + "btn_top_right_lmax.png", "restore", GREY)
    title_button(p + "btn_top_right_maxl_hover.png", "restore", DARK, HOVER_BG)
    title_button(p + "btn_top_right_maxl_focus.png", "restore", DARK, PRESS_BG)
    # Light glyphs for title bars on a dark or coloured band (the main window).
    LIGHT = (255, 255, 255, 235)
    title_button(p + "btn_top_right_colse_w.png", "close", LIGHT)
    title_button(p + "btn_top_right_max_w.png", "max", LIGHT)
    title_button(p + "btn_top_right_mix_w.png", "min", LIGHT)
    title_button(p + "btn_top_right_lmax_w.png", "restore", LIGHT)
    title_button(p + "btn_setTop_n.png", "pin", GREY)
    title_button(p + "btn_setTop_h.png", "pin", DARK, HOVER_BG)
    title_button(p + "btn_setTop_p.png", "pin", BLUE, PRESS_BG)
    logo(p + "logo_desk.ico")

    arrow(p + "treeOpen_n.png", 12, 12, "down", GREY)
    arrow(p + "treeOpen_h.png", 12, 12, "down", BLUE)
    arrow(p + "treeClose_n.png", 12, 12, "right", GREY)
    arrow(p + "treeClose_h.png", 12, 12, "right", BLUE)
    arrow(p + "arrow_down.png", 12, 12, "down", GREY)
    arrow(p + "Arrowleft_nor.png", 16, 24, "left", GREY)
    arrow(p + "Arrowright_nor.png", 16, 24, "right", GREY)
    check_mark(p + "checkbox_selected.png")
    round_button(p + "itemDelBtn_n.png", "minus", WHITE, (200, 200, 200, 255))
    round_button(p + "itemDelBtn_h.png", "minus", WHITE, RED)
    round_button(p + "clearSearch_n.png", "x", WHITE, (190, 190, 190, 255))
    round_button(p + "clearSearch_h.png", "x", WHITE, (150, 150, 150, 255))
    round_button(p + "clearSearch_p.png", "x", WHITE, (110, 110, 110, 255))
    edit_icon(p + "DataeditBtn.png")
    # The personal page's pen sits on the dark strip under the avatar.
    edit_icon("PersonalSettingsWin/DataeditBtn.png", colour=WHITE, width=1.7)
    search_icon(p + "search.png")
    for state in ("p", "n", "d", "c_d"):
        item_select(p + "itemSelBtn_" + state + ".png", state)
    bell_off(p + "noDisturb.png")
    title_button(p + "setTop.png", "pin", GREY, size=14)
    check_box("sessionWin/checkbox_select.png", True)
    check_box("sessionWin/checkbox_nor.png", False)

    for name, label, colour in (
        ("doc", "doc", (43, 87, 154, 255)), ("xls", "xls", (33, 115, 70, 255)),
        ("ppt", "ppt", (208, 68, 35, 255)), ("pdf", "pdf", (200, 30, 30, 255)),
        ("txt", "txt", (110, 110, 110, 255)), ("zip", "zip", (160, 120, 40, 255)),
        ("rar", "rar", (120, 60, 140, 255)), ("exe", "exe", (60, 60, 60, 255)),
        ("htm", "htm", (230, 120, 20, 255)), ("xml", "xml", (20, 140, 160, 255)),
        ("img", "img", (40, 160, 90, 255)), ("unknow", "", (170, 170, 170, 255)),
    ):
        file_icon(p + "fileext/" + name + ".png", label, colour)

    head("heads/user_blue.png", "user", (77, 163, 235, 255))
    head("heads/group_blue.png", "group", (61, 142, 224, 255))
    head("heads/group_system.png", "system", (245, 166, 35, 255))
    head("heads/app.png", "app", (52, 199, 145, 255))
    mask("heads/140mask.png")
    store_unfiltered("heads/140mask.png")  # drawn in the login window's first frame

    bubble("left", (224, 224, 224, 255))
    bubble("right", (0, 184, 185, 255))

    tone("msg.wav", [(880, 0.09), (1318.5, 0.16)])
    tone("shake.wav", [(523.3, 0.07), (392, 0.07), (523.3, 0.07), (392, 0.12)])


if __name__ == "__main__":
    main()
