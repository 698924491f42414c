#!/usr/bin/python3
"""Draws the pictures of the application shell's windows (the login window).

Run it from anywhere with Debian's Python and Pillow (python3-pil):
    /usr/bin/python3 tools/art/make_shell_art.py
It rewrites resources/skin/loginWnd/... and resources/skin/heads/user_gray.png
in place. The output is committed, so the build never needs this script.
"""
import math

from PIL import Image, ImageDraw

from artlib import SS, canvas, out, save, store_unfiltered


WHITE = (255, 255, 255, 255)
SOFT_WHITE = (255, 255, 255, 200)
GREY = (150, 150, 150, 255)
DARK_GREY = (100, 100, 100, 255)
RED = (232, 17, 35, 255)
BLUE = (21, 157, 235, 255)


# The pictures the login window's first frame draws (heads/140mask.png, the
# avatar's mask, is made by make_skin_art.py).
FIRST_FRAME = [
    "loginWnd/login.png",
    "loginWnd/login_top_logo.png",
    "loginWnd/headMask.png",
    "loginWnd/set_n.png",
    "loginWnd/closeNorbtn.png",
    "loginWnd/personimage_n.png",
    "loginWnd/password_n.png",
    "loginWnd/remember_pswd_n.png",
    "heads/user_gray.png",
]


def line(d, pts, fill, width):
    d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=max(1, int(width * SS)), joint="curve")


def background(rel, w=290, h=420):
    """The login face: a deep blue to teal gradient with soft light rings."""
    img = Image.new("RGBA", (w, h))
    px = img.load()
    top, bottom = (18, 84, 170), (20, 150, 200)
    for y in range(h):
        t = y / (h - 1)
        for x in range(w):
            s = 0.08 * math.sin((x + y) / 45.0)
            r = int(top[0] + (bottom[0] - top[0]) * t + 10 * s)
            g = int(top[1] + (bottom[1] - top[1]) * t + 10 * s)
            b = int(top[2] + (bottom[2] - top[2]) * t + 10 * s)
            px[x, y] = (r, g, b, 255)
    over = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    for cx, cy, rad, alpha in ((250, 40, 120, 26), (30, 380, 150, 20), (145, 90, 95, 14)):
        d.ellipse([((cx - rad) * SS, (cy - rad) * SS), ((cx + rad) * SS, (cy + rad) * SS)],
                  outline=(255, 255, 255, alpha), width=2 * SS)
    img = Image.alpha_composite(img, over.resize((w, h), Image.LANCZOS))
    # Every pixel is opaque: stored without the alpha channel.
    img.convert("RGB").save(out(rel))


def top_logo(rel, size=20):
    img, d = canvas(size, size)
    d.rounded_rectangle((2 * SS, 3 * SS, 18 * SS, 14 * SS), radius=4 * SS, fill=WHITE)
    d.polygon([(5 * SS, 13 * SS), (10 * SS, 13 * SS), (4 * SS, 18 * SS)], fill=WHITE)
    for x in (6.5, 10, 13.5):
        d.ellipse([((x - 1.2) * SS, 7.3 * SS), ((x + 1.2) * SS, 9.7 * SS)], fill=BLUE)
    save(img, size, size, rel)


def gear(rel, colour, size=12):
    img, d = canvas(size, size)
    c = size / 2
    teeth = 8
    pts = []
    for i in range(teeth * 2):
        a = math.pi * 2 * i / (teeth * 2)
        r = 5.8 if i % 2 == 0 else 4.4
        pts.append(((c + r * math.cos(a)) * SS, (c + r * math.sin(a)) * SS))
    d.polygon(pts, fill=colour)
    d.ellipse([((c - 1.9) * SS, (c - 1.9) * SS), ((c + 1.9) * SS, (c + 1.9) * SS)], fill=(0, 0, 0, 0))
    save(img, size, size, rel)


def close_button(rel, fg, bg=None, w=22, h=26):
    img, d = canvas(w, h)
    if bg:
        d.rectangle((0, 0, w * SS, h * SS), fill=bg)
    cx, cy = w / 2, h / 2
    line(d, [(cx - 4.5, cy - 4.5), (cx + 4.5, cy + 4.5)], fg, 1.5)
    line(d, [(cx + 4.5, cy - 4.5), (cx - 4.5, cy + 4.5)], fg, 1.5)
    save(img, w, h, rel)


def head_ring(rel, size=117):
    img, d = canvas(size, size)
    d.ellipse([(1 * SS, 1 * SS), ((size - 1) * SS, (size - 1) * SS)], fill=(255, 255, 255, 60))
    d.ellipse([(4 * SS, 4 * SS), ((size - 4) * SS, (size - 4) * SS)], fill=(255, 255, 255, 0))
    d.ellipse([(1 * SS, 1 * SS), ((size - 1) * SS, (size - 1) * SS)], outline=(255, 255, 255, 150), width=2 * SS)
    save(img, size, size, rel)


def loading(rel, size=150, frames=12):
    """A ring of light turning around the avatar."""
    images = []
    for f in range(frames):
        img, d = canvas(size, size)
        c = size / 2
        r = 66
        start = f * 360 / frames
        for k in range(36):
            a0 = start + k * 5
            alpha = int(20 + 6.5 * k)
            d.arc([((c - r) * SS, (c - r) * SS), ((c + r) * SS, (c + r) * SS)], a0, a0 + 5.5,
                  fill=(255, 255, 255, alpha), width=4 * SS)
        small = img.resize((size, size), Image.LANCZOS)
        # GIF has one transparent index: flatten the alpha to on/off.
        alpha = small.getchannel("A").point(lambda v: 255 if v > 40 else 0)
        small.putalpha(alpha)
        images.append(small)
    conv = []
    for im in images:
        # Colour over the login face's blue, so the cut edge does not fringe.
        flat = Image.new("RGB", im.size, (30, 110, 190))
        flat.paste(im, mask=im.getchannel("A"))
        p = flat.convert("P", palette=Image.ADAPTIVE, colors=255)
        mask = im.getchannel("A").point(lambda v: 255 if v == 0 else 0)
        p.paste(255, mask)
        conv.append(p)
    conv[0].save(out(rel), save_all=True, append_images=conv[1:], duration=80, loop=0, transparency=255,
                 disposal=2, optimize=False)


def person(rel, colour, size=20):
    img, d = canvas(size, size)
    c = size / 2
    d.ellipse([((c - 3.6) * SS, 2.5 * SS), ((c + 3.6) * SS, 9.7 * SS)], outline=colour, width=int(1.4 * SS))
    d.arc([((c - 7) * SS, 11 * SS), ((c + 7) * SS, 25 * SS)], 180, 360, fill=colour, width=int(1.4 * SS))
    save(img, size, size, rel)


def padlock(rel, colour, size=20):
    img, d = canvas(size, size)
    c = size / 2
    d.arc([((c - 4) * SS, 2.5 * SS), ((c + 4) * SS, 11 * SS)], 180, 360, fill=colour, width=int(1.4 * SS))
    line(d, [(c - 4, 6.8), (c - 4, 9)], colour, 1.4)
    line(d, [(c + 4, 6.8), (c + 4, 9)], colour, 1.4)
    d.rounded_rectangle(((c - 6) * SS, 9 * SS, (c + 6) * SS, 17.5 * SS), radius=2 * SS, outline=colour,
                        width=int(1.4 * SS))
    line(d, [(c, 12), (c, 14.5)], colour, 1.4)
    save(img, size, size, rel)


def remember(rel, checked, size=14):
    img, d = canvas(size, size)
    if checked:
        d.rounded_rectangle((0.5 * SS, 0.5 * SS, (size - 0.5) * SS, (size - 0.5) * SS), radius=3 * SS, fill=WHITE)
        line(d, [(3.2, 7.2), (6, 10), (11, 4)], BLUE, 1.8)
    else:
        d.rounded_rectangle((1 * SS, 1 * SS, (size - 1) * SS, (size - 1) * SS), radius=3 * SS, outline=WHITE,
                            width=int(1.2 * SS))
    save(img, size, size, rel)


def return_back(rel, w=6, h=13):
    img, d = canvas(w, h)
    line(d, [(w - 1, 1), (1, h / 2), (w - 1, h - 1)], DARK_GREY, 1.4)
    save(img, w, h, rel)


def gray_head(rel, size=140):
    colour = (190, 196, 204, 255)
    img, d = canvas(size, size, colour)
    c = size / 2
    fg = (255, 255, 255, 235)
    d.ellipse([((c - 22) * SS, 30 * SS), ((c + 22) * SS, 74 * SS)], fill=fg)
    d.pieslice([((c - 42) * SS, 82 * SS), ((c + 42) * SS, 166 * SS)], 180, 360, fill=fg)
    save(img, size, size, rel)


def main():
    p = "loginWnd/"
    background(p + "login.png")
    top_logo(p + "login_top_logo.png")
    gear(p + "set_n.png", SOFT_WHITE)
    gear(p + "set_h.png", WHITE)
    gear(p + "set_p.png", (210, 230, 255, 255))
    close_button(p + "closeNorbtn.png", SOFT_WHITE)
    close_button(p + "closeGreybtn.png", GREY)
    close_button(p + "closeHotbtn.png", WHITE, RED)
    close_button(p + "closePressbtn.png", WHITE, (200, 10, 25, 255))
    head_ring(p + "headMask.png")
    loading(p + "loading.gif")
    person(p + "personimage_n.png", SOFT_WHITE)
    person(p + "personimage_h.png", WHITE)
    padlock(p + "password_n.png", SOFT_WHITE)
    padlock(p + "password_h.png", WHITE)
    remember(p + "remember_pswd_s.png", True)
    remember(p + "remember_pswd_n.png", False)
    return_back(p + "ReturnBack.png")
    gray_head("heads/user_gray.png")
    # What the login window's first frame draws is read on the road to it.
    for rel in FIRST_FRAME:
        store_unfiltered(rel)


if __name__ == "__main__":
    main()
