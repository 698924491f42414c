#!/usr/bin/python3
"""Draws the skin pictures of the chat windows: the message view's marks and
placeholders and the emoticon picker's background.

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_chat_art.py
It rewrites resources/skin/SessionView/*.png|gif, resources/skin/ExpressionBox/
and resources/skin/public/map_text_bg.png in place. The output is committed.
"""
import math

from PIL import Image, ImageDraw

from artlib import SS, canvas, out
from artlib import save as artlib_save


TEAL = (0, 184, 185, 255)
GREY = (150, 150, 150, 255)
LIGHT = (226, 230, 235, 255)
RED = (222, 81, 69, 255)
WHITE = (255, 255, 255, 255)


def S(v):
    return int(round(v * SS))


def save(img, w, h, rel):
    artlib_save(img, w, h, rel, optimize=True)


def error_mark():
    img, d = canvas(16, 16)
    d.ellipse((0, 0, S(16), S(16)), fill=RED)
    d.rounded_rectangle((S(7), S(3), S(9), S(10)), radius=S(1), fill=WHITE)
    d.ellipse((S(7), S(11.2), S(9), S(13.2)), fill=WHITE)
    save(img, 16, 16, "SessionView/error.png")


def loading_gif(rel, size=16):
    # Palette frames: entry 0 is transparent, entries 1..8 are greys from
    # dark to light; eight dots whose shades turn round.
    frames = []
    palette = [255, 255, 255] + sum(([60 + i * 24] * 3 for i in range(8)), [])
    palette += [0, 0, 0] * (256 - len(palette) // 3)
    for f in range(8):
        img = Image.new("P", (size, size), 0)
        img.putpalette(palette)
        d = ImageDraw.Draw(img)
        for i in range(8):
            a = math.radians(i * 45 - 90)
            cx = size / 2 - 0.5 + math.cos(a) * size * 0.33
            cy = size / 2 - 0.5 + math.sin(a) * size * 0.33
            r = size * 0.1
            d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=1 + (i - f) % 8)
        frames.append(img)
    frames[0].save(out(rel), save_all=True, append_images=frames[1:], duration=90, loop=0, transparency=0,
                   disposal=2)


def placeholder(rel, w, h, glyph):
    img, d = canvas(w, h, LIGHT)
    c = (GREY[0], GREY[1], GREY[2], 255)
    if glyph == "img":
        d.rectangle((S(w * 0.3), S(h * 0.28), S(w * 0.7), S(h * 0.72)), outline=c, width=S(2))
        d.polygon([(S(w * 0.33), S(h * 0.68)), (S(w * 0.45), S(h * 0.48)), (S(w * 0.55), S(h * 0.6)), (S(w * 0.6), S(h * 0.54)), (S(w * 0.67), S(h * 0.68))], fill=c)
        d.ellipse((S(w * 0.56), S(h * 0.34), S(w * 0.62), S(h * 0.42)), fill=c)
    elif glyph == "map":
        for i in range(0, w, 12):
            d.line((S(i), 0, S(i + 30), S(h)), fill=(210, 214, 220, 255), width=S(3))
        d.line((0, S(h * 0.55), S(w), S(h * 0.45)), fill=(250, 250, 250, 255), width=S(5))
        cx, cy = w / 2, h * 0.42
        d.ellipse((S(cx - 7), S(cy - 10), S(cx + 7), S(cy + 4)), fill=RED)
        d.polygon([(S(cx - 6), S(cy)), (S(cx + 6), S(cy)), (S(cx), S(cy + 12))], fill=RED)
        d.ellipse((S(cx - 2.5), S(cy - 5.5), S(cx + 2.5), S(cy - 0.5)), fill=WHITE)
    elif glyph == "video":
        img, d = canvas(w, h, (70, 76, 86, 255))
    elif glyph == "burn":
        img, d = canvas(w, h, (255, 238, 230, 255))
        cx, cy = w / 2, h / 2
        d.polygon([(S(cx), S(cy - 18)), (S(cx + 11), S(cy + 2)), (S(cx + 8), S(cy + 14)), (S(cx - 8), S(cy + 14)), (S(cx - 11), S(cy + 2))], fill=(240, 110, 60, 255))
        d.polygon([(S(cx), S(cy - 4)), (S(cx + 5), S(cy + 6)), (S(cx + 3), S(cy + 13)), (S(cx - 3), S(cy + 13)), (S(cx - 5), S(cy + 6))], fill=(255, 210, 90, 255))
    save(img, w, h, rel)


def play_mark():
    img, d = canvas(40, 40)
    d.ellipse((0, 0, S(40), S(40)), fill=(0, 0, 0, 120), outline=WHITE, width=S(2))
    d.polygon([(S(15), S(11)), (S(15), S(29)), (S(29), S(20))], fill=WHITE)
    save(img, 40, 40, "SessionView/play_main.png")


def arrow_right():
    img, d = canvas(8, 14)
    d.line([(S(1.5), S(1.5)), (S(6.5), S(7)), (S(1.5), S(12.5))], fill=GREY, width=S(1.5), joint="curve")
    save(img, 8, 14, "SessionView/arrow_right.png")


def new_badge():
    # A red corner ribbon with a white dot, in the card's top-right corner.
    img, d = canvas(30, 30)
    d.polygon([(0, 0), (S(30), 0), (S(30), S(30))], fill=RED)
    d.ellipse((S(19), S(5), S(25), S(11)), fill=WHITE)
    save(img, 30, 30, "SessionView/new_richLink.png")


def close_mark(rel, col, bg=None, size=10):
    img, d = canvas(size, size)
    if bg:
        d.ellipse((0, 0, S(size), S(size)), fill=bg)
    d.line([(S(2.5), S(2.5)), (S(size - 2.5), S(size - 2.5))], fill=col, width=S(1.3))
    d.line([(S(size - 2.5), S(2.5)), (S(2.5), S(size - 2.5))], fill=col, width=S(1.3))
    save(img, size, size, rel)


def map_text_bg():
    img = Image.new("RGBA", (8, 24), (0, 0, 0, 140))
    img.save(out("public/map_text_bg.png"))


def picker_background():
    w, h = 516, 327
    img, d = canvas(w, h)
    # A white card with a grey border, room for a 6 x 15 grid of 30-pixel
    # cells from y 43 on, and the tab strip above the 30-pixel bottom margin.
    d.rounded_rectangle((S(0.5), S(0.5), S(w - 0.5), S(h - 0.5)), radius=S(6), fill=WHITE, outline=(200, 202, 206, 255), width=S(1))
    save(img, w, h, "ExpressionBox/expressionboxbk.png")
    # Tab icon: a small smiling face.
    img, d = canvas(24, 24)
    d.ellipse((S(2), S(2), S(22), S(22)), fill=(255, 204, 51, 255), outline=(196, 136, 16, 255), width=S(1))
    d.ellipse((S(8), S(8), S(10), S(11)), fill=(74, 48, 20, 255))
    d.ellipse((S(14), S(8), S(16), S(11)), fill=(74, 48, 20, 255))
    d.arc((S(7), S(9), S(17), S(17)), 20, 160, fill=(74, 48, 20, 255), width=S(1.4))
    save(img, 24, 24, "ExpressionBox/smile.png")
    img, d = canvas(30, 30)
    d.rectangle((0, 0, S(30), S(30)), fill=(225, 240, 250, 255), outline=(120, 180, 230, 255), width=S(1))
    save(img, 30, 30, "ExpressionBox/itemfocusbk.png")


def main():
    error_mark()
    loading_gif("SessionView/loading.gif")
    placeholder("SessionView/defualt_img.png", 120, 90, "img")
    placeholder("SessionView/defualt_map.png", 256, 128, "map")
    placeholder("SessionView/defualt_video.png", 200, 120, "video")
    placeholder("SessionView/default_burn.png", 100, 80, "burn")
    play_mark()
    arrow_right()
    new_badge()
    close_mark("SessionView/new_msg_close.png", GREY)
    close_mark("SessionView/tip_close_n.png", (120, 100, 40, 255))
    close_mark("SessionView/tip_close_h.png", (80, 60, 10, 255), (240, 200, 100, 255))
    close_mark("SessionView/tip_close_p.png", (60, 40, 0, 255), (220, 180, 80, 255))
    map_text_bg()
    picker_background()


if __name__ == "__main__":
    main()
