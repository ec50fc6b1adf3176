#!/usr/bin/python3
"""make_icon ASSETS_DIR OUT_DIR

The desktop icon of the installed game, drawn with the game's own character code: Hopster
leaping up out of a rounded square of the game's day-to-night sky, with a floor under him.
Writes OUT_DIR/skyhop_<size>.png for the hicolor theme's sizes."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "asset_gen"))

from PIL import Image, ImageDraw  # noqa: E402

import draw  # noqa: E402
import hero  # noqa: E402

SIZES = (48, 64, 128, 256)
BIG = 512  # drawn once at this size, scaled down for each icon


def icon():
    img = draw.canvas(BIG, BIG)
    sky = draw.canvas(BIG, BIG)
    draw.vgradient(sky, (0, 0, BIG, BIG), (40, 40, 110), (120, 190, 250))
    mask = Image.new("L", (BIG, BIG), 0)
    ImageDraw.Draw(mask).rounded_rectangle((8, 8, BIG - 9, BIG - 9), radius=96, fill=255)
    img.paste(sky, (0, 0), mask)
    d = ImageDraw.Draw(img)
    # A few stars high up, a floor low down: the climb in one picture.
    for x, y, r in ((110, 100, 14), (400, 80, 10), (330, 150, 7), (70, 210, 6)):
        draw.star(img, x, y, r, (255, 240, 150, 255))
    d.rounded_rectangle((70, 400, 442, 436), radius=14, fill=(120, 200, 90, 255), outline=(40, 70, 30, 255), width=6)
    p = hero.portrait(hero.HOPSTER, "rise", 2)
    scale = 330 / p.height
    p = p.resize((int(p.width * scale), 330), Image.LANCZOS)
    img.alpha_composite(p, ((BIG - p.width) // 2, 405 - p.height))
    # Nothing outside the rounded square.
    img.putalpha(Image.composite(img.getchannel("A"), Image.new("L", (BIG, BIG), 0), mask))
    return img


def main():
    assets, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "art", "style.json")) as f:
        draw.configure(json.load(f))
    os.makedirs(out, exist_ok=True)
    big = icon()
    for size in SIZES:
        big.resize((size, size), Image.LANCZOS).save(os.path.join(out, "skyhop_%d.png" % size), "PNG")


if __name__ == "__main__":
    main()
