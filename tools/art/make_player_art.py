#!/usr/bin/python3
"""Draws the media player's pictures (resources/skin/AVPlayer/) and writes
resources/player.qrc.

    /usr/bin/python3 tools/art/make_player_art.py
The output is committed, so the build never needs this script.
"""
import os

from artlib import ROOT, SS, canvas, save

WHITE = (255, 255, 255, 255)
HOVER = (126, 198, 255, 255)
SHADE = (0, 0, 0, 110)


def play_glyph(d, cx, cy, r, fill):
    d.polygon([((cx - r * 0.55) * SS, (cy - r) * SS), ((cx - r * 0.55) * SS, (cy + r) * SS),
               ((cx + r) * SS, cy * SS)], fill=fill)


def pause_glyph(d, cx, cy, r, fill):
    w = r * 0.45
    for x0 in (cx - r * 0.75, cx + r * 0.3):
        d.rectangle((x0 * SS, (cy - r) * SS, (x0 + w) * SS, (cy + r) * SS), fill=fill)


def speaker(d, cx, cy, fill):
    d.rectangle(((cx - 7) * SS, (cy - 3) * SS, (cx - 3) * SS, (cy + 3) * SS), fill=fill)
    d.polygon([((cx - 3) * SS, (cy - 3) * SS), ((cx + 2) * SS, (cy - 7) * SS), ((cx + 2) * SS, (cy + 7) * SS),
               ((cx - 3) * SS, (cy + 3) * SS)], fill=fill)


def control(name, glyph, colour, size=20):
    img, d = canvas(size, size)
    c = size / 2
    if glyph == "play":
        play_glyph(d, c, c, 6.5, colour)
    elif glyph == "pause":
        pause_glyph(d, c, c, 6.5, colour)
    elif glyph in ("sound_open", "sound_close"):
        speaker(d, c - 1, c, colour)
        if glyph == "sound_open":
            for r in (4, 7):
                d.arc(((c + 1 - r) * SS, (c - r) * SS, (c + 1 + r) * SS, (c + r) * SS), -45, 45, fill=colour,
                      width=int(1.4 * SS))
        else:
            d.line(((c + 4) * SS, (c - 3) * SS, (c + 9) * SS, (c + 3) * SS), fill=colour, width=int(1.5 * SS))
            d.line(((c + 9) * SS, (c - 3) * SS, (c + 4) * SS, (c + 3) * SS), fill=colour, width=int(1.5 * SS))
    save(img, size, size, "AVPlayer/%s.png" % name)


def big_play(size=72):
    img, d = canvas(size, size)
    d.ellipse((1 * SS, 1 * SS, (size - 1) * SS, (size - 1) * SS), fill=SHADE, outline=WHITE, width=int(2.5 * SS))
    play_glyph(d, size / 2 + 3, size / 2, size * 0.24, WHITE)
    save(img, size, size, "AVPlayer/play_main.png")


def main():
    for name, glyph, colour in [("play_n", "play", WHITE), ("play_h", "play", HOVER),
                                ("pause_n", "pause", WHITE), ("pause_h", "pause", HOVER),
                                ("sound_open_n", "sound_open", WHITE), ("sound_open_h", "sound_open", HOVER),
                                ("sound_close_n", "sound_close", WHITE), ("sound_close_h", "sound_close", HOVER)]:
        control(name, glyph, colour)
    big_play()
    names = sorted(os.listdir(os.path.join(ROOT, "AVPlayer")))
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '  <qresource prefix="/Image">']
    lines += ['    <file alias="AVPlayer/%s">skin/AVPlayer/%s</file>' % (n, n) for n in names]
    lines += ['  </qresource>', '</RCC>', '']
    with open(os.path.join(ROOT, "..", "player.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
