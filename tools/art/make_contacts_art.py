#!/usr/bin/python3
"""Draws the pictures of the contacts and settings windows.

Run it with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_contacts_art.py
It rewrites the files below resources/skin/... in place; the output is
committed, so the build never needs this script.
"""
from artlib import SS, canvas, save

GREY = (124, 124, 124, 255)
LIGHT = (190, 190, 190, 255)
BLUE = (43, 169, 247, 255)
WHITE = (255, 255, 255, 255)


def line(d, pts, fill, width):
    d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=int(width * SS), joint="curve")


def back_arrow(rel, size=16):
    img, d = canvas(size, size)
    line(d, [(10, 3), (5, 8), (10, 13)], GREY, 1.8)
    save(img, size, size, rel)


def forward_arrow(rel, w=6, h=13):
    img, d = canvas(w, h)
    line(d, [(1, 1.5), (5, 6.5), (1, 11.5)], LIGHT, 1.4)
    save(img, w, h, rel)


def empty_box(rel, size=16):
    img, d = canvas(size, size)
    d.rounded_rectangle((1 * SS, 1 * SS, (size - 1) * SS, (size - 1) * SS), radius=2 * SS,
                        outline=LIGHT, fill=WHITE, width=int(1.2 * SS))
    save(img, size, size, rel)


def ticked_box(rel, size=16):
    # The settings pages' ticked check box: the empty box's frame filled
    # blue, with a white tick (the bare tick of the combo box rows would
    # read as no box at all beside an empty one).
    img, d = canvas(size, size)
    d.rounded_rectangle((1 * SS, 1 * SS, (size - 1) * SS, (size - 1) * SS), radius=2 * SS,
                        outline=BLUE, fill=BLUE, width=int(1.2 * SS))
    line(d, [(4, 8.2), (6.8, 11), (12, 5)], WHITE, 1.8)
    save(img, size, size, rel)


def sign_band(rel, w=336, h=50):
    # The dark, half-clear band under the name on the personal page.
    img, d = canvas(w, h)
    for y in range(h * SS):
        alpha = int(60 + 110 * y / (h * SS))
        d.line([(0, y), (w * SS, y)], fill=(20, 30, 40, alpha))
    save(img, w, h, rel)


def main():
    back_arrow("public/ReturnBack.png")
    forward_arrow("public/GotoForward.png")
    empty_box("public/checkbox_normal.png")
    ticked_box("public/checkbox_ticked.png")
    sign_band("public/user_sign_bg.png")


if __name__ == "__main__":
    main()
