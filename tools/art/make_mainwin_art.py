#!/usr/bin/python3
"""Draws the pictures of the main window, its panes and the tray icon.

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_mainwin_art.py
It rewrites resources/skin/ZuMainWnd, resources/skin/AddressBox and a few
pictures of resources/skin/public in place. The output is committed.
"""
import math

from PIL import Image, ImageDraw

from artlib import SS, canvas, out, save

WHITE = (255, 255, 255, 255)
SOFT = (255, 255, 255, 170)
BLUE = (43, 169, 247, 255)
NAVY = (32, 120, 200, 255)
GREY = (150, 150, 150, 255)


def s(v):
    return v * SS


def w_(v):
    return max(1, int(round(v * SS)))


def nav_icon(rel, glyph, colour, size=(30, 40)):
    """A navigation button: the glyph in the upper part, a bar under it when checked."""
    w, h = size
    img, d = canvas(w, h)
    cx, cy = 15, 17
    if glyph == "mesg":
        d.rounded_rectangle([s(5), s(8), s(25), s(23)], radius=s(4), outline=colour, width=w_(2))
        d.polygon([(s(9), s(22)), (s(14), s(22)), (s(8), s(28))], fill=colour)
        for x in (10, 15, 20):
            d.ellipse([s(x - 1.3), s(14.2), s(x + 1.3), s(16.8)], fill=colour)
    elif glyph == "list":
        d.ellipse([s(cx - 4), s(7), s(cx + 4), s(15)], outline=colour, width=w_(2))
        d.arc([s(6), s(16), s(24), s(34)], 180, 360, fill=colour, width=w_(2))
        d.line([s(6), s(25), s(24), s(25)], fill=colour, width=w_(2))
    elif glyph == "app":
        for x, y in ((6, 8), (17, 8), (6, 19), (17, 19)):
            d.rounded_rectangle([s(x), s(y), s(x + 7), s(y + 7)], radius=s(1.5), outline=colour, width=w_(2))
    elif glyph == "quanz":
        d.ellipse([s(6), s(8), s(24), s(26)], outline=colour, width=w_(2))
        d.ellipse([s(12), s(14), s(18), s(20)], fill=colour)
    elif glyph == "assist":
        d.rounded_rectangle([s(7), s(8), s(23), s(26)], radius=s(2), outline=colour, width=w_(2))
        for y in (13, 17, 21):
            d.line([s(11), s(y), s(19), s(y)], fill=colour, width=w_(1.5))
    save(img, w, h, rel)


def checked_nav(rel, glyph):
    nav_icon(rel, glyph, WHITE)
    img = Image.open(out(rel)).convert("RGBA")
    d = ImageDraw.Draw(img)
    d.rectangle([4, 37, 25, 39], fill=WHITE)
    img.save(out(rel))


def round_button(rel, glyph, fg, bg, size):
    img, d = canvas(size, size)
    if bg:
        d.ellipse([0, 0, s(size) - 1, s(size) - 1], fill=bg)
    m = size / 2
    if glyph == "plus":
        d.line([s(m), s(size * 0.25), s(m), s(size * 0.75)], fill=fg, width=w_(size / 10))
        d.line([s(size * 0.25), s(m), s(size * 0.75), s(m)], fill=fg, width=w_(size / 10))
    elif glyph == "lines":
        for y in (0.32, 0.5, 0.68):
            d.line([s(size * 0.25), s(size * y), s(size * 0.75), s(size * y)], fill=fg, width=w_(size / 11))
    elif glyph == "gear":
        d.ellipse([s(size * 0.2), s(size * 0.2), s(size * 0.8), s(size * 0.8)], outline=fg, width=w_(size / 9))
        d.ellipse([s(size * 0.42), s(size * 0.42), s(size * 0.58), s(size * 0.58)], fill=fg)
    elif glyph == "clock":
        d.ellipse([s(size * 0.18), s(size * 0.18), s(size * 0.82), s(size * 0.82)], outline=fg, width=w_(size / 10))
        d.line([s(m), s(m), s(m), s(size * 0.32)], fill=fg, width=w_(size / 12))
        d.line([s(m), s(m), s(size * 0.66), s(m)], fill=fg, width=w_(size / 12))
    save(img, size, size, rel)


def search(rel, colour, size=16):
    img, d = canvas(size, size)
    d.ellipse([s(2), s(2), s(11), s(11)], outline=colour, width=w_(1.6))
    d.line([s(10), s(10), s(14), s(14)], fill=colour, width=w_(2))
    save(img, size, size, rel)


def start_logo(rel, size=100):
    img, d = canvas(size, size)
    d.ellipse([s(6), s(6), s(94), s(94)], fill=(230, 240, 250, 255))
    d.rounded_rectangle([s(24), s(28), s(76), s(62)], radius=s(12), fill=BLUE)
    d.polygon([(s(34), s(60)), (s(46), s(60)), (s(30), s(74))], fill=BLUE)
    for x in (38, 50, 62):
        d.ellipse([s(x - 3.5), s(41.5), s(x + 3.5), s(48.5)], fill=WHITE)
    save(img, size, size, rel)


def tray_offline(rel):
    big, d = canvas(64, 64)
    d.ellipse([s(2), s(2), s(62), s(62)], fill=(160, 160, 160, 255))
    d.rounded_rectangle([s(16), s(18), s(48), s(40)], radius=s(8), fill=WHITE)
    d.polygon([(s(22), s(38)), (s(30), s(38)), (s(20), s(47))], fill=WHITE)
    img = big.resize((64, 64), Image.LANCZOS)
    img.save(out(rel), sizes=[(x, x) for x in (16, 24, 32, 48, 64)])


def entry(rel, glyph, colour, size=40):
    img, d = canvas(size, size)
    d.rounded_rectangle([0, 0, s(size) - 1, s(size) - 1], radius=s(8), fill=colour)
    if glyph == "friend":
        d.ellipse([s(14), s(9), s(26), s(21)], fill=WHITE)
        d.pieslice([s(9), s(22), s(31), s(44)], 180, 360, fill=WHITE)
        d.line([s(28), s(13), s(34), s(13)], fill=WHITE, width=w_(2))
        d.line([s(31), s(10), s(31), s(16)], fill=WHITE, width=w_(2))
    elif glyph == "tree":
        d.rectangle([s(16), s(8), s(24), s(15)], fill=WHITE)
        d.line([s(20), s(15), s(20), s(21)], fill=WHITE, width=w_(2))
        d.line([s(11), s(21), s(29), s(21)], fill=WHITE, width=w_(2))
        for x in (11, 29):
            d.line([s(x), s(21), s(x), s(25)], fill=WHITE, width=w_(2))
            d.rectangle([s(x - 4), s(25), s(x + 4), s(32)], fill=WHITE)
    elif glyph == "groups":
        for x in (14, 26):
            d.ellipse([s(x - 5), s(10), s(x + 5), s(20)], fill=WHITE)
            d.pieslice([s(x - 8), s(21), s(x + 8), s(37)], 180, 360, fill=WHITE)
    elif glyph == "corps":
        d.rectangle([s(9), s(14), s(20), s(32)], fill=WHITE)
        d.rectangle([s(22), s(8), s(31), s(32)], fill=WHITE)
        for y in (18, 24):
            d.rectangle([s(12), s(y), s(17), s(y + 2)], fill=colour)
        for y in (12, 18, 24):
            d.rectangle([s(24), s(y), s(29), s(y + 2)], fill=colour)
    save(img, size, size, rel)


def loading_gif(rel, size=24, frames=12):
    pictures = []
    for i in range(frames):
        img, d = canvas(size, size, (255, 255, 255, 255))
        for k in range(frames):
            shade = 90 + int(150 * ((k - i) % frames) / frames)
            a = 2 * math.pi * k / frames
            cx = size / 2 + math.cos(a) * size * 0.36
            cy = size / 2 + math.sin(a) * size * 0.36
            r = size * 0.08
            d.ellipse([s(cx - r), s(cy - r), s(cx + r), s(cy + r)], fill=(shade, shade, shade, 255))
        pictures.append(img.resize((size, size), Image.LANCZOS).convert("P"))
    pictures[0].save(out(rel), save_all=True, append_images=pictures[1:], duration=80, loop=0)


def main():
    z = "ZuMainWnd/"
    for glyph, base in (("mesg", "nav_menu_mesg"), ("list", "nav_menu_list"), ("app", "nav_menu_app"),
                        ("quanz", "nav_menu_quanz")):
        nav_icon(z + base + ".png", glyph, SOFT)
        nav_icon(z + base + "_hover.png", glyph, WHITE)
        checked_nav(z + base + "_focus.png", glyph)
    nav_icon(z + "workAssistantNormalr.png", "assist", SOFT)
    checked_nav(z + "workAssistantSelectedr.png", "assist")
    bg, d = canvas(930, 56)
    for x in range(930):
        t = x / 929
        colour = tuple(int(a + (b - a) * t) for a, b in zip((21, 155, 237), (52, 106, 162))) + (255,)
        d.line([s(x), 0, s(x), s(56)], fill=colour, width=SS)
    save(bg, 930, 56, z + "nav_bg.png")
    round_button(z + "setNormal.png", "gear", SOFT, None, 22)
    round_button(z + "setHover.png", "gear", WHITE, None, 22)
    round_button(z + "setSelected.png", "gear", WHITE, (255, 255, 255, 60), 22)
    round_button(z + "msgBtnNormal.png", "clock", SOFT, None, 22)
    round_button(z + "msgBtnHover.png", "clock", WHITE, None, 22)
    round_button(z + "msgBtnSelected.png", "clock", WHITE, (255, 255, 255, 60), 22)
    round_button(z + "btn_top_right_list.png", "lines", SOFT, None, 20)
    round_button(z + "btn_top_right_list_hover_2.png", "lines", WHITE, (255, 255, 255, 60), 20)
    round_button("public/addGroupBtn.png", "plus", WHITE, (255, 255, 255, 70), 20)
    round_button("public/addGroupBtn_hover.png", "plus", BLUE, WHITE, 20)
    search("public/search_normal.png", WHITE)
    search("public/search_hover.png", NAVY)
    start_logo("public/StartLogo.png")
    tray_offline("public/trayicon_offline.ico")
    loading_gif("public/gif/loading.gif")
    entry("AddressBox/newFirend.png", "friend", (245, 166, 35, 255))
    entry("AddressBox/addressTree.png", "tree", (43, 169, 247, 255))
    entry("AddressBox/groups.png", "groups", (52, 199, 145, 255))
    entry("AddressBox/friendCorps.png", "corps", (120, 110, 230, 255))


if __name__ == "__main__":
    main()
