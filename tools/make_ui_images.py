#!/usr/bin/env python3
"""Draws the UI's icon pictures into content/Resources/UI/Images/ (PNG, 128 x 128, white
artwork with a soft shadow on transparency, tinted in the game by each image's colour).

    python3 tools/make_ui_images.py          # (re)writes the pictures
    python3 tools/make_ui_images.py --list   # prints the names it writes

Needs Pillow (Debian: python3-pil)."""
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SIZE = 128
SCALE = 4  # drawn this much larger, then scaled down for smooth edges
S = SIZE * SCALE
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "Resources",
                   "UI", "Images")


def px(v):
    return v * S


def gear(d):
    cx = cy = px(0.5)
    teeth, outer, inner = 8, px(0.42), px(0.32)
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = outer if i % 4 in (0, 1) else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=255)
    r = px(0.13)
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=0)


def camera(d):
    d.rounded_rectangle((px(0.12), px(0.12), px(0.88), px(0.88)), radius=px(0.22), fill=255)
    d.rounded_rectangle((px(0.2), px(0.2), px(0.8), px(0.8)), radius=px(0.15), fill=0)
    r = px(0.17)
    d.ellipse((px(0.5) - r, px(0.5) - r, px(0.5) + r, px(0.5) + r), fill=255)
    r = px(0.1)
    d.ellipse((px(0.5) - r, px(0.5) - r, px(0.5) + r, px(0.5) + r), fill=0)
    r = px(0.045)
    d.ellipse((px(0.68) - r, px(0.32) - r, px(0.68) + r, px(0.32) + r), fill=255)


def share(d):
    # A tray with an arrow rising out of it.
    w = px(0.08)
    d.line([(px(0.2), px(0.5)), (px(0.2), px(0.84)), (px(0.8), px(0.84)), (px(0.8), px(0.5))],
           fill=255, width=int(w), joint="curve")
    d.rectangle((px(0.46), px(0.22), px(0.54), px(0.66)), fill=255)
    d.polygon([(px(0.5), px(0.08)), (px(0.72), px(0.32)), (px(0.28), px(0.32))], fill=255)


def star(d):
    cx, cy = px(0.5), px(0.53)
    pts = []
    for i in range(10):
        a = -math.pi / 2 + math.pi * i / 5
        r = px(0.44) if i % 2 == 0 else px(0.19)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=255)


def trophy(d):
    d.pieslice((px(0.24), px(0.0), px(0.76), px(0.6)), 0, 180, fill=255)
    d.rectangle((px(0.24), px(0.12), px(0.76), px(0.3)), fill=255)
    for x0 in (0.1, 0.7):
        d.ellipse((px(x0), px(0.16), px(x0 + 0.2), px(0.4)), outline=255, width=int(px(0.05)))
    d.rectangle((px(0.45), px(0.58), px(0.55), px(0.74)), fill=255)
    d.rounded_rectangle((px(0.28), px(0.74), px(0.72), px(0.88)), radius=px(0.03), fill=255)


def shirt(d):
    d.polygon([(px(0.36), px(0.14)), (px(0.12), px(0.28)), (px(0.2), px(0.46)),
               (px(0.3), px(0.42)), (px(0.3), px(0.86)), (px(0.7), px(0.86)),
               (px(0.7), px(0.42)), (px(0.8), px(0.46)), (px(0.88), px(0.28)),
               (px(0.64), px(0.14))], fill=255)
    d.pieslice((px(0.4), px(0.04), px(0.6), px(0.24)), 0, 180, fill=0)


def restart(d):
    w = int(px(0.1))
    d.arc((px(0.16), px(0.16), px(0.84), px(0.84)), 300, 240, fill=255, width=w)
    # The arrow head at the arc's open end, pointing along the turn.
    a = math.radians(300)
    x, y = px(0.5) + px(0.34) * math.cos(a), px(0.5) + px(0.34) * math.sin(a)
    d.polygon([(x + px(0.16), y - px(0.02)), (x - px(0.08), y - px(0.16)),
               (x - px(0.04), y + px(0.14))], fill=255)


def home(d):
    d.polygon([(px(0.5), px(0.1)), (px(0.9), px(0.48)), (px(0.1), px(0.48))], fill=255)
    d.rectangle((px(0.22), px(0.44), px(0.78), px(0.88)), fill=255)
    d.rectangle((px(0.42), px(0.6), px(0.58), px(0.88)), fill=0)


def close(d):
    w = int(px(0.14))
    d.line([(px(0.2), px(0.2)), (px(0.8), px(0.8))], fill=255, width=w)
    d.line([(px(0.8), px(0.2)), (px(0.2), px(0.8))], fill=255, width=w)


def back(d):
    d.polygon([(px(0.12), px(0.5)), (px(0.5), px(0.14)), (px(0.5), px(0.36)),
               (px(0.88), px(0.36)), (px(0.88), px(0.64)), (px(0.5), px(0.64)),
               (px(0.5), px(0.86))], fill=255)


ICONS = {
    "icon-settings": gear,
    "icon-instagram": camera,
    "icon-share": share,
    "icon-rate": star,
    "icon-challenges": trophy,
    "icon-skins": shirt,
    "icon-restart": restart,
    "icon-home": home,
    "icon-close": close,
    "icon-back": back,
}


def render(draw):
    # The shape as a mask (inset a little so the shadow fits), white artwork over a soft
    # shadow below it.
    mask = Image.new("L", (S, S), 0)
    draw(ImageDraw.Draw(mask))
    mask = mask.resize((int(S * 0.98), int(S * 0.98)), Image.LANCZOS)
    shape = Image.new("L", (S, S), 0)
    off = (S - mask.width) // 2
    shape.paste(mask, (off, off))
    shadow = Image.new("L", (S, S), 0)
    shadow.paste(mask, (off, off + int(px(0.035))))
    shadow = shadow.filter(ImageFilter.GaussianBlur(px(0.02)))
    shadow = shadow.point(lambda v: v * 0.45)
    alpha = ImageChops.lighter(shape, shadow)
    # Colour: white where the shape is, dark where only the shadow shows.
    grey = Image.composite(Image.new("L", (S, S), 255), Image.new("L", (S, S), 30), shape)
    img = Image.merge("RGBA", (grey, grey, grey, alpha))
    return img.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    if "--list" in sys.argv[1:]:
        for name in ICONS:
            print(name + ".png")
        return 0
    os.makedirs(OUT, exist_ok=True)
    for name, draw in ICONS.items():
        path = os.path.join(OUT, name + ".png")
        render(draw).save(path, optimize=True)
        print("wrote", os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
