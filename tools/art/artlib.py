"""Drawing helpers shared by the skin's picture generators.

Pictures are drawn on a canvas SS times their size and scaled down on
saving, for smooth edges. Paths are relative to resources/skin.
"""
import os

from PIL import Image, ImageDraw

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "resources", "skin"))
SS = 4  # drawn at four times the size and scaled down, for smooth edges


def out(rel):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def canvas(w, h, bg=(0, 0, 0, 0)):
    img = Image.new("RGBA", (w * SS, h * SS), bg)
    return img, ImageDraw.Draw(img)


def save(img, w, h, rel, **options):
    img.resize((w, h), Image.LANCZOS).save(out(rel), **options)
