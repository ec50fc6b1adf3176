#!/usr/bin/python3
"""make_icon ASSETS_DIR OUT_DIR [WINDOW_ICON_INC]

The desktop icon of the installed game, drawn with the game's own character code: Hopster
leaping up out of a rounded square of the game's day-to-night sky, with a floor under him.
Writes OUT_DIR/skyhop_<size>.png for the hicolor theme's sizes and, when asked, the same picture
as C++ data for the game's own window (WINDOW_ICON_INC): the XPM the game library puts in the
window's WM_HINTS and the ARGB rows a taskbar reads from _NET_WM_ICON."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "asset_gen"))

from PIL import Image, ImageDraw  # noqa: E402

import draw  # noqa: E402
import hero  # noqa: E402

SIZES = (48, 64, 128, 256)
WINDOW_SIZES = (16, 32, 48, 64)  # _NET_WM_ICON: the sizes taskbars and switchers ask for
XPM_SIZE = 48
# Two characters per XPM pixel, none of them a quote or a backslash.
XPM_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-.:;<=>?@[]^_{|}~"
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


def xpm_lines(img):
    """An XPM of img: colours cut down to what two characters a pixel name, half-transparent
    pixels shown, the rest left out."""
    alpha = img.getchannel("A")
    rgb = img.convert("RGB").quantize(colors=250, method=Image.MEDIANCUT, dither=Image.NONE).convert("RGB")
    colours = {}
    rows = []
    for y in range(img.height):
        row = []
        for x in range(img.width):
            if alpha.getpixel((x, y)) < 128:
                row.append("  ")
                continue
            c = rgb.getpixel((x, y))
            if c not in colours:
                n = len(colours)
                colours[c] = XPM_CHARS[n // len(XPM_CHARS)] + XPM_CHARS[n % len(XPM_CHARS)]
            row.append(colours[c])
        rows.append("".join(row))
    lines = ["%d %d %d 2" % (img.width, img.height, len(colours) + 1), "   c None"]
    lines += ["%s c #%02X%02X%02X" % (code, *c) for c, code in colours.items()]
    return lines + rows


def write_window_icon(big, path):
    out = ["// Drawn by tools/make_icon.py from the desktop icon; made at every build, never edited.",
           "#pragma once", "", "#include <cstdint>", "",
           "inline const char *const window_icon_xpm[] = {"]
    out += ['    "%s",' % line for line in xpm_lines(big.resize((XPM_SIZE, XPM_SIZE), Image.LANCZOS))]
    out += ["};", "", "// _NET_WM_ICON: width, height, then the pixels as 0xAARRGGBB, row by row; one image after",
            "// another.", "inline const uint32_t window_icon_argb[] = {"]
    for size in WINDOW_SIZES:
        img = big.resize((size, size), Image.LANCZOS)
        values = [size, size] + ["0x%02X%02X%02X%02X" % (a, r, g, b) for r, g, b, a in img.getdata()]
        values = [str(v) if isinstance(v, int) else v for v in values]
        for i in range(0, len(values), 8):
            out.append("    " + ", ".join(values[i:i + 8]) + ",")
    out += ["};", ""]
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(out))
    os.replace(tmp, path)


def main():
    assets, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "art", "style.json")) as f:
        draw.configure(json.load(f))
    os.makedirs(out, exist_ok=True)
    big = icon()
    for size in SIZES:
        big.resize((size, size), Image.LANCZOS).save(os.path.join(out, "skyhop_%d.png" % size), "PNG")
    if len(sys.argv) > 3:
        write_window_icon(big, sys.argv[3])


if __name__ == "__main__":
    main()
