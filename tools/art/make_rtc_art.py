#!/usr/bin/python3
"""Draws the pictures of the chat window's real-time side panel (the
remote-desktop and video request panels) into resources/skin/public/ and
writes resources/rtc.qrc with them and the panel's tab style sheets.

    /usr/bin/python3 tools/art/make_rtc_art.py
The output is committed, so the build never needs this script.
"""
import os

from artlib import ROOT, SS, canvas, save

BLUE = (58, 146, 224, 255)
DARK = (46, 84, 122, 255)
GREEN = (96, 174, 64, 255)
WHITE = (255, 255, 255, 255)
SCREEN = (214, 236, 252, 255)

PICTURES = ["public/remote_staus_ask.png", "public/remote_status_request.png", "public/video_call.png"]
SHEETS = ["qss/CBaseSessionWin/rtc_tabwidget_SingleTab.css", "qss/CBaseSessionWin/rtc_tabwidget_MultipleTab.css"]


def monitor(d, x, y, w, h):
    """A screen with its stand; returns the inner screen box."""
    d.rounded_rectangle((x * SS, y * SS, (x + w) * SS, (y + h) * SS), radius=4 * SS, fill=DARK)
    inner = (x + 4, y + 4, x + w - 4, y + h - 4)
    d.rectangle(tuple(v * SS for v in inner), fill=SCREEN)
    cx = x + w / 2
    d.polygon([((cx - 6) * SS, (y + h) * SS), ((cx + 6) * SS, (y + h) * SS), ((cx + 9) * SS, (y + h + 9) * SS),
               ((cx - 9) * SS, (y + h + 9) * SS)], fill=DARK)
    d.rounded_rectangle(((cx - 18) * SS, (y + h + 8) * SS, (cx + 18) * SS, (y + h + 12) * SS), radius=2 * SS,
                        fill=DARK)
    return inner


def pointer(d, x, y, s, fill):
    """A mouse pointer with its tip at (x, y)."""
    pts = [(0, 0), (0, 16), (4, 12), (7, 19), (10, 18), (7, 11), (12, 11)]
    d.polygon([((x + px * s) * SS, (y + py * s) * SS) for px, py in pts], fill=fill, outline=WHITE)


def ask():
    img, d = canvas(96, 80)
    monitor(d, 14, 6, 68, 50)
    # An arrow from the left into the screen: asking for control.
    d.line((4 * SS, 31 * SS, 40 * SS, 31 * SS), fill=BLUE, width=5 * SS)
    d.polygon([(38 * SS, 22 * SS), (52 * SS, 31 * SS), (38 * SS, 40 * SS)], fill=BLUE)
    pointer(d, 58, 20, 1.1, BLUE)
    save(img, 96, 80, PICTURES[0])


def request():
    img, d = canvas(96, 80)
    monitor(d, 14, 6, 68, 50)
    # Two pointers on the screen: the screen is in someone else's hands.
    pointer(d, 30, 14, 1.2, GREEN)
    pointer(d, 52, 22, 1.2, BLUE)
    save(img, 96, 80, PICTURES[1])


def video():
    img, d = canvas(80, 60)
    d.rounded_rectangle((8 * SS, 14 * SS, 52 * SS, 46 * SS), radius=6 * SS, fill=WHITE)
    d.polygon([(54 * SS, 30 * SS), (72 * SS, 18 * SS), (72 * SS, 42 * SS)], fill=WHITE)
    d.ellipse((18 * SS, 21 * SS, 34 * SS, 37 * SS), fill=(80, 184, 223, 255))
    save(img, 80, 60, PICTURES[2])


SHEET = """QTabWidget::pane {{ border: none; background: transparent; }}
QTabWidget::tab-bar {{ left: 0px; }}
QTabBar {{ background: transparent; }}
QTabBar::tab {{
    height: 35px;
    font-family: "微软雅黑";
    font-size: 12px;
    padding-left: 10px;
    padding-right: 0px;
    background: transparent;
    color: #333333;
    border: 1px solid #e0e0e0;
    {single}
}}
QTabBar::tab:selected {{ background: #ffffff; {selected} }}
QTabBar::close-button {{
    image: url(:/Image/public/btn_top_right_colse.png);
    subcontrol-position: right;
    width: 12px;
    height: 12px;
}}
QTabBar::close-button:hover {{ image: url(:/Image/public/btn_top_right_colse_hover.png); }}
"""


def sheets():
    single = SHEET.format(single="border-left: none; border-right: none; min-width: 228px;", selected="")
    multiple = SHEET.format(single="border-left: none;", selected="color: rgb(240, 32, 32);")
    for rel, text in zip(SHEETS, (single, multiple)):
        path = os.path.join(ROOT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def main():
    ask()
    request()
    video()
    sheets()
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/Image">']
    lines += ['    <file alias="%s">skin/%s</file>' % (n, n) for n in PICTURES + SHEETS]
    lines += ['  </qresource>', '</RCC>', '']
    with open(os.path.join(ROOT, "..", "rtc.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
