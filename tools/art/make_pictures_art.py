#!/usr/bin/python3
"""Draws the pictures of the photo viewer, the screenshot form and the avatar
editor.

Run it with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_pictures_art.py
It rewrites resources/skin/PhotoViewWin/*.png and resources/skin/GrabPicture/*.png
in place; the output is committed, so the build never needs this script.
"""
import math

from artlib import SS, canvas, save

WHITE = (255, 255, 255, 255)
GREY = (90, 90, 90, 255)
RED = (230, 50, 50, 255)
STATES = {
    "nor": ((0, 0, 0, 0), (235, 235, 235, 255)),
    "hot": ((255, 255, 255, 60), WHITE),
    "press": ((255, 255, 255, 110), WHITE),
}


def line(d, pts, fill, width):
    d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=int(width * SS), joint="curve")


def bar_button(rel, glyph, state, size=40):
    bg, fg = STATES[state]
    img, d = canvas(size, size)
    d.ellipse((3 * SS, 3 * SS, (size - 3) * SS, (size - 3) * SS), fill=bg)
    glyph(d, fg, size)
    save(img, size, size, rel)


def fit_glyph(d, fg, s):
    c = s / 2
    for sx in (-1, 1):
        for sy in (-1, 1):
            x, y = c + sx * 8, c + sy * 8
            line(d, [(x, y - sy * 5), (x, y), (x - sx * 5, y)], fg, 2)


def real_glyph(d, fg, s):
    d.rectangle(((s / 2 - 10) * SS, (s / 2 - 8) * SS, (s / 2 + 10) * SS, (s / 2 + 8) * SS),
                outline=fg, width=int(1.6 * SS))
    line(d, [(s / 2 - 5, s / 2 - 3), (s / 2 - 3, s / 2 - 4), (s / 2 - 3, s / 2 + 4)], fg, 1.6)
    line(d, [(s / 2 + 4, s / 2 - 3), (s / 2 + 6, s / 2 - 4), (s / 2 + 6, s / 2 + 4)], fg, 1.6)
    d.ellipse(((s / 2 + 0.3) * SS, (s / 2 - 2.5) * SS, (s / 2 + 1.7) * SS, (s / 2 - 1.1) * SS), fill=fg)
    d.ellipse(((s / 2 + 0.3) * SS, (s / 2 + 1.5) * SS, (s / 2 + 1.7) * SS, (s / 2 + 2.9) * SS), fill=fg)


def prev_glyph(d, fg, s):
    line(d, [(s / 2 + 3, s / 2 - 8), (s / 2 - 5, s / 2), (s / 2 + 3, s / 2 + 8)], fg, 2.4)


def next_glyph(d, fg, s):
    line(d, [(s / 2 - 3, s / 2 - 8), (s / 2 + 5, s / 2), (s / 2 - 3, s / 2 + 8)], fg, 2.4)


def save_glyph(d, fg, s):
    c = s / 2
    line(d, [(c, c - 10), (c, c + 3)], fg, 2)
    line(d, [(c - 5, c - 2), (c, c + 3), (c + 5, c - 2)], fg, 2)
    line(d, [(c - 9, c + 3), (c - 9, c + 9), (c + 9, c + 9), (c + 9, c + 3)], fg, 2)


def rotate_glyph(d, fg, s):
    c = s / 2
    r = 8
    pts = [(c + r * math.cos(math.radians(a)), c + r * math.sin(math.radians(a))) for a in range(-60, 241, 10)]
    line(d, pts, fg, 2)
    ex, ey = pts[0]
    line(d, [(ex - 5, ey - 1), (ex, ey), (ex + 1, ey + 5)], fg, 2)


def close_button(rel, state, size=30):
    bg = {"nor": (0, 0, 0, 0), "hot": (232, 17, 35, 255), "press": (180, 10, 25, 255)}[state]
    fg = GREY if state == "nor" else WHITE
    img, d = canvas(size, size)
    d.rectangle((0, 0, size * SS, size * SS), fill=bg)
    line(d, [(10, 10), (20, 20)], fg, 1.6)
    line(d, [(20, 10), (10, 20)], fg, 1.6)
    save(img, size, size, rel)


def bar_background(rel, w=280, h=40):
    img, d = canvas(w, h)
    d.rounded_rectangle((0, 0, w * SS - 1, h * SS - 1), radius=6 * SS, fill=(40, 44, 52, 210))
    save(img, w, h, rel)


def tool_button(rel, glyph, state, size=28):
    bg = {"nor": (0, 0, 0, 0), "hot": (225, 236, 250, 255), "press": (200, 220, 245, 255)}[state]
    img, d = canvas(size, size)
    d.rounded_rectangle((1 * SS, 1 * SS, (size - 1) * SS, (size - 1) * SS), radius=3 * SS, fill=bg)
    glyph(d, size)
    save(img, size, size, rel)


def rect_tool(d, s):
    d.rectangle((7 * SS, 8 * SS, (s - 7) * SS, (s - 8) * SS), outline=RED, width=int(2 * SS))


def arrow_tool(d, s):
    line(d, [(7, s - 7), (s - 8, 8)], RED, 2)
    line(d, [(s - 15, 8), (s - 8, 8), (s - 8, 15)], RED, 2)


def ellipse_tool(d, s):
    d.ellipse((6 * SS, 8 * SS, (s - 6) * SS, (s - 8) * SS), outline=RED, width=int(2 * SS))


def brush_tool(d, s):
    # A pencil: a grey body with a red tip, lying from top-right to bottom-left.
    line(d, [(s - 8, 7), (11, s - 12)], GREY, 4)
    line(d, [(11, s - 12), (8, s - 8)], RED, 2.4)


def mosaic_tool(d, s):
    for i in range(3):
        for j in range(3):
            shade = (120, 120, 120, 255) if (i + j) % 2 == 0 else (200, 200, 200, 255)
            x, y = 7 + i * 5, 7 + j * 5
            d.rectangle((x * SS, y * SS, (x + 5) * SS - 1, (y + 5) * SS - 1), fill=shade)


def text_tool(d, s):
    line(d, [(8, 8), (s - 8, 8)], GREY, 2.2)
    line(d, [(s / 2, 8), (s / 2, s - 7)], GREY, 2.2)


def save_tool(d, s):
    c = s / 2
    line(d, [(c, 6), (c, c + 3)], GREY, 2)
    line(d, [(c - 5, c - 2), (c, c + 3), (c + 5, c - 2)], GREY, 2)
    line(d, [(7, c + 3), (7, s - 7), (s - 7, s - 7), (s - 7, c + 3)], GREY, 2)


def cancel_tool(d, s):
    line(d, [(9, 9), (s - 9, s - 9)], RED, 2.2)
    line(d, [(s - 9, 9), (9, s - 9)], RED, 2.2)


def ok_tool(d, s):
    line(d, [(7, s / 2), (s / 2 - 2, s - 9), (s - 7, 8)], (40, 170, 80, 255), 2.4)


def main():
    glyphs = {
        "ScreenSize": fit_glyph,
        "RealSize": real_glyph,
    }
    for name, glyph in glyphs.items():
        for state in STATES:
            bar_button("PhotoViewWin/%s_%s.png" % (name, state), glyph, state)
    named = {
        "upbtn": prev_glyph, "DownBtn": next_glyph, "Loadbtn": save_glyph, "Rotatebtn": rotate_glyph,
    }
    suffix = {"nor": "Nor", "hot": "Hot", "press": "Push"}
    for name, glyph in named.items():
        for state in STATES:
            bar_button("PhotoViewWin/%s%s.png" % (name, suffix[state]), glyph, state)
    close = {"nor": "closeNorbtn", "hot": "closeHotbtn", "press": "closePressbtn"}
    for state, name in close.items():
        close_button("PhotoViewWin/%s.png" % name, state)
    bar_background("PhotoViewWin/bkimage.png")
    tools = {"rect": rect_tool, "ecllipse": ellipse_tool, "arrow": arrow_tool, "brush": brush_tool,
             "mosaic": mosaic_tool, "font": text_tool, "save": save_tool, "cancel": cancel_tool, "ok": ok_tool}
    suffixes = {"nor": "", "hot": "_hot", "press": "_press"}
    for name, glyph in tools.items():
        for state, suffix in suffixes.items():
            tool_button("GrabPicture/menu_%s%s.png" % (name, suffix), glyph, state)

if __name__ == "__main__":
    main()
