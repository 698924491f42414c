#!/usr/bin/python3
"""Draws the pictures of the application centre and the web view's download
panel (resources/skin/public/{close,file,folder,arrow_down1}.png and
resources/skin/ApplicationWin/) and writes resources/apps.qrc.

    /usr/bin/python3 tools/art/make_apps_art.py
The output is committed, so the build never needs this script.
"""
import os

from artlib import ROOT, SS, canvas, save

GREY = (120, 128, 140, 255)
BLUE = (52, 136, 235, 255)
AMBER = (242, 178, 58, 255)
WHITE = (255, 255, 255, 255)


def close(size=15):
    img, d = canvas(size, size)
    w = int(1.6 * SS)
    d.line((3 * SS, 3 * SS, (size - 3) * SS, (size - 3) * SS), fill=GREY, width=w)
    d.line(((size - 3) * SS, 3 * SS, 3 * SS, (size - 3) * SS), fill=GREY, width=w)
    save(img, size, size, "public/close.png")


def file_icon(size=20):
    img, d = canvas(size, size)
    d.polygon([(4 * SS, 2 * SS), (12 * SS, 2 * SS), (16 * SS, 6 * SS), (16 * SS, 18 * SS), (4 * SS, 18 * SS)],
              fill=BLUE)
    d.polygon([(12 * SS, 2 * SS), (12 * SS, 6 * SS), (16 * SS, 6 * SS)], fill=(150, 196, 245, 255))
    for y in (9, 12, 15):
        d.line((7 * SS, y * SS, 13 * SS, y * SS), fill=WHITE, width=int(1.1 * SS))
    save(img, size, size, "public/file.png")


def folder_icon(size=20):
    img, d = canvas(size, size)
    d.rounded_rectangle((2 * SS, 4 * SS, 9 * SS, 8 * SS), radius=1 * SS, fill=(214, 150, 36, 255))
    d.rounded_rectangle((2 * SS, 6 * SS, 18 * SS, 17 * SS), radius=1.5 * SS, fill=AMBER)
    save(img, size, size, "public/folder.png")


def arrow_down(size=12):
    img, d = canvas(size, size)
    d.polygon([(2 * SS, 4 * SS), (10 * SS, 4 * SS), (6 * SS, 9 * SS)], fill=GREY)
    save(img, size, size, "public/arrow_down1.png")


def start_page(w=120, h=120):
    """The browser host's start picture: a window with a grid of tiles."""
    img, d = canvas(w, h)
    d.rounded_rectangle((10 * SS, 16 * SS, 110 * SS, 100 * SS), radius=10 * SS, fill=(232, 240, 252, 255),
                        outline=BLUE, width=int(2.5 * SS))
    d.rectangle((10 * SS, 16 * SS, 110 * SS, 30 * SS), fill=BLUE)
    colours = [BLUE, AMBER, (70, 180, 120, 255), (230, 96, 96, 255)]
    for i, (x, y) in enumerate([(24, 40), (64, 40), (24, 70), (64, 70)]):
        d.rounded_rectangle((x * SS, y * SS, (x + 32) * SS, (y + 22) * SS), radius=5 * SS, fill=colours[i])
    save(img, w, h, "ApplicationWin/start.png")


def write_qrc():
    names = ["public/close.png", "public/file.png", "public/folder.png", "public/arrow_down1.png",
             "ApplicationWin/start.png"]
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/Image">']
    for name in names:
        lines.append('    <file alias="%s">skin/%s</file>' % (name, name))
    lines += ['  </qresource>', '</RCC>', '']
    with open(os.path.join(ROOT, "..", "apps.qrc"), "w") as f:
        f.write("\n".join(lines))


def main():
    close()
    file_icon()
    folder_icon()
    arrow_down()
    start_page()
    write_qrc()


if __name__ == "__main__":
    main()
