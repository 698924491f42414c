#!/usr/bin/python3
"""Draws the message manager's pictures: the title icon, the search glass,
the calendar button, the four paging buttons (normal, hover, disabled), the
missing-file mark and the caption strips of picture rows and tiles.

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_history_art.py
It rewrites resources/skin/MsgHistoryWin/*.png in place. The output is committed.
"""
from artlib import SS, canvas
from artlib import save as artlib_save

BLUE = (21, 157, 235, 255)
GREY = (122, 128, 138, 255)
LIGHT = (200, 204, 210, 255)
RED = (222, 81, 69, 255)
WHITE = (255, 255, 255, 255)


def S(v):
    return int(round(v * SS))


def save(img, w, h, rel):
    artlib_save(img, w, h, "MsgHistoryWin/" + rel, optimize=True)


def title_icon():
    img, d = canvas(15, 16)
    # two stacked speech cards with a clock hand: stored history
    d.rounded_rectangle((S(0.8), S(1), S(11.5), S(9.5)), radius=S(2), fill=BLUE)
    d.polygon([(S(2.5), S(9)), (S(5), S(9)), (S(2.5), S(12))], fill=BLUE)
    d.ellipse((S(6.5), S(6.5), S(14.5), S(14.5)), fill=WHITE, outline=BLUE, width=S(1.3))
    d.line((S(10.5), S(8.3), S(10.5), S(10.7)), fill=BLUE, width=S(1.1))
    d.line((S(10.5), S(10.7), S(12.3), S(11.8)), fill=BLUE, width=S(1.1))
    save(img, 15, 16, "topIcon.png")


def search():
    img, d = canvas(14, 14)
    d.ellipse((S(1.5), S(1.5), S(9.5), S(9.5)), outline=GREY, width=S(1.5))
    d.line((S(8.5), S(8.5), S(12.5), S(12.5)), fill=GREY, width=S(1.8))
    save(img, 14, 14, "search.png")


def calendar():
    img, d = canvas(18, 18)
    d.rounded_rectangle((S(1.5), S(3), S(16.5), S(16.5)), radius=S(2), outline=GREY, width=S(1.3))
    d.rectangle((S(1.5), S(3), S(16.5), S(6.5)), fill=GREY)
    d.line((S(5.5), S(1.5), S(5.5), S(4.5)), fill=GREY, width=S(1.4))
    d.line((S(12.5), S(1.5), S(12.5), S(4.5)), fill=GREY, width=S(1.4))
    for row in (9, 12.5):
        for col in (4.5, 8, 11.5):
            d.rectangle((S(col), S(row), S(col + 2), S(row + 2)), fill=GREY)
    save(img, 18, 18, "btnCalendar.png")


def arrow(d, c, left, bar):
    # chevron pointing left or right, with an end bar for first/last
    if left:
        d.line((S(11), S(4), S(6.5), S(9)), fill=c, width=S(1.7))
        d.line((S(6.5), S(9), S(11), S(14)), fill=c, width=S(1.7))
        if bar:
            d.line((S(4.5), S(4), S(4.5), S(14)), fill=c, width=S(1.7))
    else:
        d.line((S(7), S(4), S(11.5), S(9)), fill=c, width=S(1.7))
        d.line((S(11.5), S(9), S(7), S(14)), fill=c, width=S(1.7))
        if bar:
            d.line((S(13.5), S(4), S(13.5), S(14)), fill=c, width=S(1.7))


def paging():
    for name, left, bar in (("btnFirst", True, True), ("btnPre", True, False), ("btnNext", False, False),
                            ("btnLast", False, True)):
        for state, colour in (("Normal", GREY), ("Hover", BLUE), ("Disabled", LIGHT)):
            img, d = canvas(18, 18)
            arrow(d, colour, left, bar)
            save(img, 18, 18, "%s_%s.png" % (name, state))


def error_mark():
    img, d = canvas(14, 14)
    d.ellipse((S(0.5), S(0.5), S(13.5), S(13.5)), fill=RED)
    d.line((S(7), S(3), S(7), S(8.5)), fill=WHITE, width=S(1.8))
    d.ellipse((S(6), S(9.8), S(8), S(11.8)), fill=WHITE)
    save(img, 14, 14, "error.png")


def strips():
    img, d = canvas(100, 22, (0, 0, 0, 120))
    save(img, 100, 22, "img_bg.png")


if __name__ == "__main__":
    title_icon()
    search()
    calendar()
    paging()
    error_mark()
    strips()
