#!/usr/bin/python3
"""Draws the chat window's pictures: the tool bar buttons (normal, hover and
pressed), the burn-after-reading box, the side-panel fold buttons, the title
arrow, the add buttons and the group member mark.

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_chat_window_art.py
It rewrites resources/skin/sessionWin/*.png and a few resources/skin/public/
pictures in place. The output is committed.
"""
from artlib import SS, canvas
from artlib import save as artlib_save

GREY = (122, 128, 138, 255)
HOVER = (21, 157, 235, 255)
PRESSED = (10, 110, 180, 255)
WHITE = (255, 255, 255, 255)
RED = (222, 81, 69, 255)
STATES = (("", GREY), ("_hover", HOVER), ("_focus", PRESSED))


def S(v):
    return int(round(v * SS))


def save(img, w, h, rel):
    artlib_save(img, w, h, rel, optimize=True)


def smile(d, c):
    d.ellipse((S(1.5), S(1.5), S(16.5), S(16.5)), outline=c, width=S(1.4))
    d.ellipse((S(5.8), S(6), S(7.4), S(7.8)), fill=c)
    d.ellipse((S(10.6), S(6), S(12.2), S(7.8)), fill=c)
    d.arc((S(5), S(7), S(13), S(13.5)), 20, 160, fill=c, width=S(1.4))


def scissors(d, c):
    d.ellipse((S(2), S(10.5), S(7), S(15.5)), outline=c, width=S(1.4))
    d.ellipse((S(11), S(10.5), S(16), S(15.5)), outline=c, width=S(1.4))
    d.line((S(6), S(11), S(13.5), S(2)), fill=c, width=S(1.4))
    d.line((S(12), S(11), S(4.5), S(2)), fill=c, width=S(1.4))


def folder(d, c):
    d.polygon([(S(2), S(4)), (S(7), S(4)), (S(8.5), S(6)), (S(16), S(6)), (S(16), S(15)), (S(2), S(15))],
              outline=c, width=S(1.4))
    d.line((S(2), S(8), S(16), S(8)), fill=c, width=S(1.2))


def picture(d, c):
    d.rounded_rectangle((S(1.5), S(3), S(16.5), S(15)), radius=S(1.5), outline=c, width=S(1.4))
    d.ellipse((S(4.5), S(5.5), S(7.5), S(8.5)), fill=c)
    d.polygon([(S(3), S(14)), (S(8), S(9)), (S(11), S(12)), (S(13), S(10)), (S(15.5), S(14))], fill=c)


def share(d, c):
    for x, y in ((4, 9), (13, 4), (13, 14)):
        d.ellipse((S(x - 2.2), S(y - 2.2), S(x + 2.2), S(y + 2.2)), outline=c, width=S(1.3))
    d.line((S(6), S(8), S(11), S(5)), fill=c, width=S(1.3))
    d.line((S(6), S(10), S(11), S(13)), fill=c, width=S(1.3))


def shake(d, c):
    d.rounded_rectangle((S(5.5), S(2), S(12.5), S(16)), radius=S(1.5), outline=c, width=S(1.4))
    for x in (2.5, 15.5):
        d.line((S(x), S(6), S(x), S(12)), fill=c, width=S(1.3))


def remote(d, c):
    d.rounded_rectangle((S(1.5), S(2.5), S(16.5), S(12.5)), radius=S(1), outline=c, width=S(1.4))
    d.line((S(9), S(12.5), S(9), S(15)), fill=c, width=S(1.4))
    d.line((S(5), S(15.5), S(13), S(15.5)), fill=c, width=S(1.4))
    d.polygon([(S(7), S(5)), (S(7), S(10.5)), (S(8.6), S(9)), (S(10.4), S(11)), (S(11.2), S(10.2)),
               (S(9.6), S(8.3)), (S(11.5), S(8))], fill=c)


def history(d, c):
    d.ellipse((S(1.5), S(1.5), S(16.5), S(16.5)), outline=c, width=S(1.4))
    d.line((S(9), S(4.5), S(9), S(9)), fill=c, width=S(1.4))
    d.line((S(9), S(9), S(12.5), S(11)), fill=c, width=S(1.4))


def tool_buttons():
    for name, draw in (("btn_con_emoji", smile), ("btn_con_cut", scissors), ("btn_con_copy", folder),
                       ("btn_con_shake", shake), ("btn_con_remote", remote), ("btn_con_history", history)):
        for suffix, colour in STATES:
            img, d = canvas(18, 18)
            draw(d, colour)
            save(img, 18, 18, "sessionWin/%s%s.png" % (name, suffix))
    for name, draw, suffixes in (("btn_send_image", picture, ("_n", "_h", "_p")),
                                 ("groupshare", share, ("_nor", "_hot", "_push"))):
        for suffix, (_, colour) in zip(suffixes, STATES):
            img, d = canvas(18, 18)
            draw(d, colour)
            save(img, 18, 18, "sessionWin/%s%s.png" % (name, suffix))
    for suffix, (_, colour) in zip(("_nor", "_hot", "_pushdown"), STATES):
        img, d = canvas(5, 3)
        d.polygon([(0, 0), (S(5), 0), (S(2.5), S(3))], fill=colour)
        save(img, 5, 3, "sessionWin/switchCatchmode%s.png" % suffix)


def flame(d, c, filled):
    d.rounded_rectangle((S(1), S(1), S(17), S(17)), radius=S(3), outline=c, width=S(1.2),
                        fill=c if filled else None)
    inner = WHITE if filled else c
    d.polygon([(S(9), S(3.5)), (S(12.5), S(9)), (S(12), S(13)), (S(9), S(14.5)), (S(6), S(13)),
               (S(5.5), S(9.5)), (S(7.5), S(10.5))], fill=inner)


def burn_box():
    img, d = canvas(18, 18)
    flame(d, RED, True)
    save(img, 18, 18, "sessionWin/burn_checked.png")
    for suffix, (_, colour) in zip(("_n", "_h", "_p"), STATES):
        img, d = canvas(18, 18)
        flame(d, colour, False)
        save(img, 18, 18, "sessionWin/burn_unchecked%s.png" % suffix)
    # The burn-after-reading viewer's head picture.
    img, d = canvas(24, 24)
    d.ellipse((S(1), S(1), S(23), S(23)), fill=RED)
    d.polygon([(S(12), S(4.5)), (S(16.5), S(11.5)), (S(16), S(16.5)), (S(12), S(19)), (S(8), S(16.5)),
               (S(7.5), S(12)), (S(10), S(13.5))], fill=WHITE)
    save(img, 24, 24, "public/btn_burn.png")


def fold_buttons():
    for side, points in (("r", [(6, 4), (11, 9), (6, 14)]), ("l", [(11, 4), (6, 9), (11, 14)])):
        for suffix, colour in STATES:
            img, d = canvas(18, 18)
            d.rounded_rectangle((S(1), S(1), S(17), S(17)), radius=S(3), outline=colour, width=S(1.2))
            d.line([(S(x), S(y)) for x, y in points], fill=colour, width=S(1.6), joint="curve")
            save(img, 18, 18, "sessionWin/btn_con_telescopic_%s%s.png" % (side, suffix))


def public_pictures():
    img, d = canvas(11, 7)
    d.polygon([(S(0.5), S(6.5)), (S(10.5), S(6.5)), (S(5.5), S(0.5))], fill=GREY)
    save(img, 11, 7, "public/arrow_up.png")
    for name, ring, plus in (("chat_AddMember", (200, 204, 210, 255), GREY), ("chat_AddMember_Hover", HOVER, HOVER)):
        img, d = canvas(52, 52)
        d.ellipse((S(1), S(1), S(51), S(51)), outline=ring, width=S(1.5))
        d.line((S(26), S(15), S(26), S(37)), fill=plus, width=S(2))
        d.line((S(15), S(26), S(37), S(26)), fill=plus, width=S(2))
        save(img, 52, 52, "public/%s.png" % name)
    for name, colour in (("btn_con_add", GREY), ("btn_con_hover", HOVER), ("btn_con_focus", PRESSED)):
        img, d = canvas(22, 22)
        d.ellipse((S(4), S(2), S(11), S(9)), outline=colour, width=S(1.4))
        d.arc((S(1), S(9), S(14), S(22)), 180, 360, fill=colour, width=S(1.4))
        d.line((S(17), S(6), S(17), S(14)), fill=colour, width=S(1.5))
        d.line((S(13), S(10), S(21), S(10)), fill=colour, width=S(1.5))
        save(img, 22, 22, "public/%s.png" % name)
    img, d = canvas(13, 14)
    d.ellipse((S(3.5), S(0.5), S(9.5), S(6.5)), fill=(110, 150, 200, 255))
    d.pieslice((S(0.5), S(7), S(12.5), S(19)), 180, 360, fill=(110, 150, 200, 255))
    save(img, 13, 14, "sessionWin/groupMember.png")


def main():
    tool_buttons()
    burn_box()
    fold_buttons()
    public_pictures()


if __name__ == "__main__":
    main()
