"""Every picture of the main datafile, keyed by object index (see src/media/data_index.h).
Each builder returns an RGBA image; transparent areas become magenta in the datafile."""
import math
import random

from PIL import Image, ImageDraw, ImageFilter

import draw
import hero
from draw import col, canvas, outlined_text, gradient_text, panel, font

W, H = 640, 480
ST = draw.STYLE


def sky_gradient(w, h, stops):
    """Vertical gradient through several colours, top first."""
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    n = len(stops) - 1
    for y in range(h):
        t = y / max(1, h - 1) * n
        i = min(int(t), n - 1)
        d.line([(0, y), (w, y)], fill=draw.mix(stops[i], stops[i + 1], t - i) + (255,))
    return img


def starfield(img, box, count, seed, colours=((255, 255, 255), (255, 240, 180), (200, 220, 255))):
    rnd = random.Random(seed)
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    for _ in range(count):
        x, y = rnd.randint(x0, x1), rnd.randint(y0, y1)
        c = rnd.choice(colours)
        if rnd.random() < 0.12:
            draw.star(img, x, y, rnd.randint(3, 5), c + (255,), inner=0.35, n=4, rot=0)
        else:
            d.point((x, y), fill=c + (255,))


def climb_sky(w, h, seed=3):
    """Day at the bottom, dusk, night, and the stars at the top: the climb in one picture."""
    sky = ST["sky"]
    stops = [sky["space"][0], sky["space"][1], sky["night"][0], sky["night"][1], sky["dusk"][0],
             sky["dusk"][1], sky["day"][0], sky["day"][1]]
    img = sky_gradient(w, h, stops)
    starfield(img, (0, 0, w, int(h * 0.45)), w * h // 1500, seed)
    return img


# --- play screen --------------------------------------------------------------------------

def background_tile(t):
    """Tile t of the shaft's back wall, 566 x 128, seamless top to bottom: a soft sky with
    clouds; the higher tiles (unlocked further up) add a balloon, a moon and a comet."""
    w, h = 566, 128
    sh = ST["shaft"]
    img = canvas(w, h, tuple(sh["top"]) + (255,))
    d = ImageDraw.Draw(img)
    rnd = random.Random(40 + t)
    # faint diagonal light rays
    for i in range(6):
        x = rnd.randint(0, w)
        d.polygon([(x, 0), (x + 40, 0), (x + 40 - h // 2, h), (x - h // 2, h)], fill=draw.mix(sh["top"], sh["bottom"], 0.35) + (255,))
    wisp = tuple(draw.mix(sh["top"], sh["cloud"], 0.45)) + (255,)
    for i in range(3):
        cx, cy = rnd.randint(60, w - 60), rnd.randint(30, h - 30)
        draw.cloud(img, cx, cy, rnd.randint(90, 150), rnd.randint(22, 34), wisp, seed=t * 7 + i)
    if t == 1:
        draw.cloud(img, 300, 64, 170, 48, tuple(sh["cloud"]) + (255,), seed=11)
        draw.cloud(img, 120, 30, 90, 26, tuple(sh["cloud"]) + (255,), seed=12)
    elif t == 2:  # a hot-air balloon drifting by
        bx, by = 380, 40
        d.ellipse((bx - 24, by - 30, bx + 24, by + 22), fill=(240, 90, 80, 255), outline=col("outline"), width=2)
        d.chord((bx - 24, by - 30, bx + 24, by + 22), 200, 340, fill=(255, 210, 90, 255))
        d.line((bx - 14, by + 18, bx - 6, by + 38), fill=col("outline"), width=1)
        d.line((bx + 14, by + 18, bx + 6, by + 38), fill=col("outline"), width=1)
        d.rectangle((bx - 7, by + 38, bx + 7, by + 48), fill=(150, 90, 40, 255), outline=col("outline"))
    elif t == 3:  # the moon
        draw.glow(img, (390, 14, 470, 94), (255, 255, 220, 120), 10)
        d.ellipse((400, 24, 460, 84), fill=(250, 245, 215, 255))
        for cx, cy, r in ((420, 44, 7), (442, 64, 5), (438, 38, 4)):
            d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(225, 218, 185, 255))
    elif t == 4:  # a comet and a ringed planet
        d.polygon([(80, 20), (200, 60), (196, 68)], fill=(255, 250, 220, 200))
        d.ellipse((194, 56, 210, 72), fill=(255, 255, 240, 255))
        d.ellipse((420, 40, 480, 100), fill=(190, 140, 230, 255), outline=col("outline"), width=2)
        d.arc((396, 58, 504, 84), 160, 380, fill=(255, 220, 150, 255), width=4)
    return img


def floor_tiles(m):
    """Left end (21 wide), middle (16) and right end (21) of floor material m, 24 high. The
    walking surface is row 6; rows 0-5 hold grass, snow caps and other tops."""
    mat = ST["materials"][m]
    body, top, detail = mat["body"], mat["top"], mat["detail"]
    style = mat["style"]
    total = 21 + 16 + 21
    strip = canvas(total, 24)
    d = ImageDraw.Draw(strip)
    ol = col("outline")
    rnd = random.Random(m * 13 + 1)
    # slab with rounded ends
    d.rounded_rectangle((1, 6, total - 2, 21), 6, fill=tuple(body) + (255,), outline=ol, width=2)
    d.line((5, 8, total - 6, 8), fill=draw.shade(body, 1.35) + (255,), width=1)
    d.line((5, 19, total - 6, 19), fill=draw.shade(body, 0.7) + (255,), width=1)
    if style == "grass":
        d.rectangle((2, 6, total - 3, 9), fill=tuple(top) + (255,))
        for x in range(3, total - 3, 2):
            hgt = rnd.randint(2, 5)
            d.line((x, 7, x + rnd.choice((-1, 0, 1)), 7 - hgt), fill=draw.shade(top, 0.8 + rnd.random() * 0.4) + (255,))
        for x in (12, 30, 47):
            d.ellipse((x - 1, 0, x + 2, 3), fill=(255, 240, 90, 255))
    elif style == "brick":
        for y, off in ((10, 0), (15, 5)):
            d.line((3, y, total - 4, y), fill=tuple(detail) + (255,))
            for x in range(5 + off, total - 4, 10):
                d.line((x, y - 4 if y == 10 else y - 4, x, y), fill=tuple(detail) + (255,))
        d.line((3, 7, total - 4, 7), fill=tuple(top) + (255,), width=2)
    elif style == "stone":
        for x in range(6, total - 4, 9):
            d.line((x, 11, x + 3, 17), fill=tuple(detail) + (255,))
        d.line((3, 7, total - 4, 7), fill=tuple(top) + (255,), width=2)
    elif style == "girder":
        for x in range(4, total - 6, 8):
            d.line((x, 10, x + 4, 18), fill=tuple(detail) + (255,), width=2)
            d.line((x + 4, 10, x + 8, 18), fill=tuple(detail) + (255,), width=2)
        for x in range(6, total - 4, 12):
            d.ellipse((x - 1, 7, x + 1, 9), fill=tuple(top) + (255,))
    elif style == "ice":
        d.rectangle((2, 4, total - 3, 8), fill=tuple(top) + (255,))
        for x in range(4, total - 4, 7):
            d.polygon([(x, 20), (x + 3, 20), (x + 1, 23)], fill=tuple(top) + (255,))
            d.line((x + 2, 11, x + 5, 14), fill=(255, 255, 255, 255))
    elif style == "candy":
        for x in range(-10, total, 8):
            d.polygon([(x, 19), (x + 4, 19), (x + 12, 8), (x + 8, 8)], fill=tuple(detail) + (255,))
        d.rounded_rectangle((1, 6, total - 2, 21), 6, outline=ol, width=2)
        d.line((4, 6, total - 5, 6), fill=tuple(top) + (255,), width=2)
    elif style == "plate":
        for x in range(6, total - 4, 10):
            d.ellipse((x - 1, 12, x + 1, 14), fill=tuple(detail) + (255,))
        d.line((3, 7, total - 4, 7), fill=tuple(top) + (255,), width=2)
        d.line((3, 16, total - 4, 16), fill=tuple(detail) + (255,))
    elif style == "crystal":
        for x in range(4, total - 6, 9):
            d.polygon([(x, 9), (x + 4, 7), (x + 8, 12), (x + 4, 19), (x, 15)], fill=tuple(top) + (255,), outline=tuple(detail) + (255,))
    elif style == "cloud":
        for x in range(2, total - 6, 7):
            d.ellipse((x, 1, x + 10, 11), fill=tuple(top) + (255,))
        d.line((4, 18, total - 5, 18), fill=tuple(detail) + (255,))
    elif style == "moon":
        d.line((3, 7, total - 4, 7), fill=tuple(top) + (255,), width=2)
        for x, y, r in ((8, 13, 3), (22, 15, 2), (33, 12, 3), (46, 14, 2), (52, 11, 1)):
            d.ellipse((x - r, y - r, x + r, y + r), fill=tuple(detail) + (255,))
    elif style == "stars":
        d.line((3, 7, total - 4, 7), fill=tuple(top) + (255,), width=2)
        for x in range(6, total - 4, 9):
            draw.star(strip, x, 14, 3, tuple(detail) + (255,), inner=0.4)
        for x in (10, 28, 48):
            draw.star(strip, x, 3, 3, tuple(top) + (255,), inner=0.4)
    left = strip.crop((0, 0, 21, 24))
    middle = strip.crop((21, 0, 37, 24))
    right = strip.crop((37, 0, total, 24))
    return left, middle, right


def wall():
    """Right wall, 132 x 124 and seamless top to bottom; its left edge faces the shaft."""
    w, h = 132, 124
    sh = ST["shaft"]
    img = canvas(w, h, tuple(sh["wall_stone"]) + (255,))
    d = ImageDraw.Draw(img)
    ol = col("outline")
    # stone blocks in two courses
    for row, y in enumerate((0, 31, 62, 93)):
        off = 0 if row % 2 == 0 else 22
        d.line((0, y, w, y), fill=tuple(sh["wall_dark"]) + (255,), width=2)
        for x in range(10 + off, w, 44):
            d.line((x, y, x, y + 31), fill=tuple(sh["wall_dark"]) + (255,), width=2)
            d.line((x + 2, y + 3, x + 40, y + 3), fill=tuple(sh["wall_light"]) + (255,))
    # a window with a little night sky on block 2
    d.rounded_rectangle((48, 36, 92, 86), 20, fill=(30, 36, 90, 255), outline=ol, width=3)
    starfield(img, (54, 44, 86, 80), 10, 5)
    # the inner edge: a lit lip and a shadow
    d.rectangle((0, 0, 9, h), fill=draw.shade(sh["wall_stone"], 1.25) + (255,))
    d.line((10, 0, 10, h), fill=ol, width=2)
    d.line((0, 0, 0, h), fill=ol, width=2)
    return img


def sign(i):
    """Floor-number plaque 100 + i: its colours follow the sky of the climb, day to stars."""
    w, h = 46, 26
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    t = i / 10
    sky = ST["sky"]
    stops = [sky["day"][1], sky["day"][0], sky["dusk"][1], sky["dusk"][0], sky["night"][1], sky["night"][0], sky["space"][1]]
    k = t * (len(stops) - 1)
    j = min(int(k), len(stops) - 2)
    c = draw.mix(stops[j], stops[j + 1], k - j)
    d.line((8, 0, 8, 4), fill=col("outline"), width=2)
    d.line((w - 9, 0, w - 9, 4), fill=col("outline"), width=2)
    d.rounded_rectangle((1, 3, w - 2, h - 2), 6, fill=c + (255,), outline=col("outline"), width=2)
    d.rounded_rectangle((4, 6, w - 5, h - 5), 4, outline=draw.shade(c, 1.4) + (255,), width=1)
    if i >= 6:
        starfield(img, (5, 6, w - 6, h - 6), 6, i)
    return img


def star_frame(f):
    """Particle star, frame 0..7: a twinkle that turns and fades."""
    img = canvas(13, 13)
    r = 6 - (f % 4) * 0.6
    c = draw.mix((255, 250, 200), (255, 170, 60), f / 7)
    draw.star(img, 6, 6, r, c + (255,), outline=(190, 90, 20, 255), inner=0.45, rot=-90 + f * 9, width=1)
    return img


def clock_face():
    img = canvas(80, 80)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    d.ellipse((2, 3, 79, 80), fill=(0, 0, 0, 100))
    d.ellipse((0, 0, 77, 77), fill=col("gold"), outline=ol, width=3)
    d.ellipse((7, 7, 70, 70), fill=(255, 250, 235, 255), outline=col("gold_dark"), width=2)
    for k in range(12):
        a = math.radians(k * 30)
        r0, r1 = (24, 30) if k % 3 else (21, 30)
        d.line((40 + r0 * math.sin(a), 40 - r0 * math.cos(a), 40 + r1 * math.sin(a), 40 - r1 * math.cos(a)),
               fill=ol, width=3 if k % 3 == 0 else 1)
    # the bell knobs on top
    d.ellipse((8, -2, 22, 10), fill=col("accent"), outline=ol, width=2)
    d.ellipse((56, -2, 70, 10), fill=col("accent"), outline=ol, width=2)
    return img


def clock_hand():
    """24 x 44, turned about its centre (12, 22), which sits on the face's centre."""
    img = canvas(24, 44)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    d.polygon([(12, 3), (16, 14), (14, 22), (10, 22), (8, 14)], fill=col("accent"), outline=ol)
    d.ellipse((8, 18, 16, 26), fill=ol)
    d.ellipse((10, 20, 14, 24), fill=col("gold"))
    return img


def combo_bubble():
    """100 x 46 starburst behind the combo count (the count is centred at x 50 from the top)."""
    img = canvas(100, 46)
    d = ImageDraw.Draw(img)
    pts = []
    for k in range(22):
        a = math.radians(k * 360 / 22)
        r = 1.0 if k % 2 == 0 else 0.78
        pts.append((50 + 44 * r * math.cos(a), 23 + 21 * r * math.sin(a)))
    d.polygon(pts, fill=col("accent"), outline=col("outline"), width=2)
    d.ellipse((20, 7, 80, 39), fill=(255, 150, 90, 255))
    return img


def meter_fill():
    img = canvas(16, 100)
    for y in range(100):
        t = y / 99
        c = draw.mix((255, 80, 70), (255, 220, 60), t * 1.4) if t < 0.7 else draw.mix((255, 220, 60), (90, 220, 90), (t - 0.7) / 0.3)
        ImageDraw.Draw(img).line((0, y, 15, y), fill=c + (255,))
    ImageDraw.Draw(img).line((3, 0, 3, 99), fill=(255, 255, 255, 140))
    return img


def meter_frame():
    """38 x 130 glass tube; the window for the fill is at (11, 19)-(26, 118)."""
    img = canvas(38, 130)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    d.rounded_rectangle((4, 12, 33, 125), 12, fill=col("panel"), outline=ol, width=3)
    d.rectangle((11, 19, 26, 118), fill=(0, 0, 0, 0))
    d.rectangle((9, 17, 28, 120), outline=ol, width=2)
    d.rectangle((11, 19, 26, 118), fill=(0, 0, 0, 0))
    for y in range(29, 118, 20):
        d.line((28, y, 32, y), fill=col("gold"), width=2)
    d.ellipse((6, 0, 31, 22), fill=col("gold"), outline=ol, width=3)
    outlined_text(img, (19, 11), "K", font("rounded", 14), col("outline"), anchor="mm")
    return img


def hurry_sign():
    img = canvas(320, 86)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((6, 8, 314, 80), 18, fill=(255, 210, 60, 255), outline=col("outline"), width=4)
    for x in range(-40, 330, 28):
        d.polygon([(x, 72), (x + 14, 72), (x + 28, 80), (x + 14, 80)], fill=(40, 30, 30, 255))
    d.rounded_rectangle((6, 8, 314, 80), 18, outline=col("outline"), width=4)
    gradient_text(img, (160, 40), "SZYBCIEJ!", font("display", 40), (255, 255, 255), (255, 120, 90), col("outline"), 3, anchor="mm")
    return img


def banner(level):
    words = ["Dobrze!", "Slodko!", "Gratulacje!", "Super!", "LOL!", "Niezwykle!", "Ekstremalnie!",
             "Fantastycznie!", "Wspaniale!", "No way!"]
    size = 30 + level * 2
    fnt = font("display", size)
    tw, th = draw.text_size(fnt, words[level], 3)
    w, h = tw + 60, th + 40
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    hue = [(90, 200, 90), (80, 190, 230), (120, 130, 255), (255, 190, 60), (255, 140, 60), (255, 90, 90),
           (240, 80, 200), (170, 90, 255), (255, 215, 0), (255, 255, 255)][level]
    rays = canvas(w, h)
    rd = ImageDraw.Draw(rays)
    for k in range(16):
        a0, a1 = math.radians(k * 22.5), math.radians(k * 22.5 + 9)
        rd.polygon([(w / 2, h / 2), (w / 2 + w * math.cos(a0), h / 2 + w * math.sin(a0)),
                    (w / 2 + w * math.cos(a1), h / 2 + w * math.sin(a1))], fill=hue + (110,))
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).ellipse((4, 2, w - 4, h - 2), fill=255)
    img.paste(rays, (0, 0), mask)
    d.rounded_rectangle((14, h // 2 - th // 2 - 6, w - 14, h // 2 + th // 2 + 8), 14, fill=draw.shade(hue, 0.55) + (255,), outline=col("outline"), width=3)
    gradient_text(img, (w // 2, h // 2 + 1), words[level], fnt, (255, 255, 255), draw.shade(hue, 1.3 if level < 9 else 1.0), col("outline"), 3, anchor="mm")
    if level >= 5:
        for k in range(level - 4):
            draw.star(img, 10 + k * 14, 10, 7, col("gold"), outline=col("outline"), width=1)
            draw.star(img, w - 10 - k * 14, h - 10, 7, col("gold"), outline=col("outline"), width=1)
    return img


def replay_panel():
    """150 x 40; input marks go at (97..127, 5), the name at (10, 14), progress at (10, 30)."""
    img = canvas(150, 40)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 149, 39), 8, fill=(30, 30, 50, 235), outline=col("outline"), width=2)
    d.rounded_rectangle((2, 2, 147, 37), 7, outline=(90, 90, 130, 255), width=1)
    d.rectangle((8, 28, 128, 33), fill=(20, 40, 20, 255))
    for x in (96, 106, 116):
        d.rectangle((x, 4, x + 9, 12), fill=(55, 55, 80, 255))
    d.ellipse((134, 6, 144, 16), fill=(230, 50, 50, 255), outline=(255, 160, 160, 255))
    return img


def input_mark(kind):
    img = canvas(9, 9)
    d = ImageDraw.Draw(img)
    c = (120, 255, 120, 255)
    if kind == "left":
        d.polygon([(1, 4), (7, 0), (7, 8)], fill=c)
    elif kind == "right":
        d.polygon([(7, 4), (1, 0), (1, 8)], fill=c)
    else:
        d.polygon([(4, 0), (8, 6), (0, 6)], fill=(255, 230, 90, 255))
        d.rectangle((2, 7, 6, 8), fill=(255, 230, 90, 255))
    return img


# --- game over, ranks, unlock -------------------------------------------------------------

def game_over_panel(hiscore):
    img = canvas(380, 96)
    panel(img, (0, 0, 379, 95), "panel", "panel_edge", "panel_light", radius=20, width=4)
    if hiscore:
        for x in (30, 350):
            draw.star(img, x, 40, 16, col("gold"), outline=col("outline"))
        gradient_text(img, (188, 30), "NOWY REKORD!", font("display", 34), (255, 255, 210), (255, 190, 50), col("outline"), 3, anchor="mm")
        outlined_text(img, (188, 68), "wpisales sie na liste najlepszych", font("rounded", 17), (255, 255, 255, 255), col("outline"), 2, anchor="mm")
    else:
        gradient_text(img, (188, 36), "KONIEC GRY", font("display", 40), (255, 255, 255), (170, 200, 255), col("outline"), 3, anchor="mm")
        outlined_text(img, (188, 72), "tak wysoko doszedles:", font("rounded", 17), (255, 255, 255, 255), col("outline"), 2, anchor="mm")
    return img


def place_badge():
    """20 x 22 medal; the place number is written at (7, 5) in black."""
    img = canvas(20, 22)
    d = ImageDraw.Draw(img)
    d.polygon([(4, 0), (9, 0), (10, 8), (5, 8)], fill=(60, 110, 220, 255))
    d.polygon([(11, 0), (16, 0), (15, 8), (10, 8)], fill=(220, 60, 70, 255))
    d.ellipse((1, 3, 19, 21), fill=col("gold"), outline=col("outline"), width=2)
    d.ellipse((5, 7, 15, 17), fill=(255, 245, 200, 255))
    return img


def record_badge():
    img = canvas(20, 20)
    draw.star(img, 10, 10, 9.5, (255, 90, 90, 255), outline=col("outline"), inner=0.55, n=8, width=1)
    outlined_text(img, (10, 10), "!", font("plain", 11), (255, 255, 255, 255), None, anchor="mm")
    return img


RANK_NAMES = ["-", "F", "E", "D", "C", "B", "A", "*", "**", "***", "****", "*****"]


def rank_emblem(r):
    """64 x 64 picture, the shield in its left 50 columns: the profile view puts it at x 35 with
    the statistics' dashed lines from x 85 at the height of its top. Bronze for F-D, silver for
    C-A, gold with stars above."""
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    metal = [(150, 150, 160)] + [(205, 127, 50)] * 3 + [(200, 205, 220)] * 3 + [(255, 204, 64)] * 5
    m = metal[r]
    shape = [(3, 4), (47, 4), (47, 30), (25, 58), (3, 30)]
    d.polygon([(x + 2, y + 3) for x, y in shape], fill=(0, 0, 0, 110))
    d.polygon(shape, fill=m + (255,), outline=col("outline"), width=3)
    inner = [(9, 9), (41, 9), (41, 28), (25, 51), (9, 28)]
    d.polygon(inner, fill=draw.shade(m, 0.75) + (255,))
    if r == 0:
        outlined_text(img, (25, 27), "?", font("display", 28), (240, 240, 240, 255), col("outline"), 2, anchor="mm")
    elif r <= 6:
        outlined_text(img, (25, 27), RANK_NAMES[r], font("display", 30), (255, 255, 255, 255), col("outline"), 2, anchor="mm")
    else:
        n = r - 6
        pos = {1: [(25, 27)], 2: [(17, 25), (33, 25)], 3: [(16, 21), (34, 21), (25, 34)],
               4: [(17, 19), (33, 19), (17, 33), (33, 33)], 5: [(15, 18), (35, 18), (25, 27), (19, 38), (31, 38)]}[n]
        rad = 9 if n <= 2 else 6
        for x, y in pos:
            draw.star(img, x, y, rad, (255, 255, 255, 255), outline=col("outline"), width=1)
    return img


def start_floor_emblem():
    """240 x 240: a lift door opening on a new floor."""
    img = canvas(240, 240)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    draw.glow(img, (10, 10, 230, 230), (255, 230, 140, 160), 14)
    d.ellipse((20, 20, 220, 220), fill=col("panel"), outline=ol, width=5)
    d.rounded_rectangle((70, 50, 170, 190), 10, fill=(255, 240, 190, 255), outline=ol, width=4)
    d.rectangle((80, 62, 118, 178), fill=(150, 170, 210, 255), outline=ol, width=2)
    d.rectangle((122, 62, 160, 178), fill=(150, 170, 210, 255), outline=ol, width=2)
    d.polygon([(120, 26), (135, 42), (105, 42)], fill=col("gold"), outline=ol)
    for x in range(36, 206, 34):
        draw.star(img, x, 206 - abs(120 - x) // 4, 8, col("gold"), outline=ol, width=1)
    left, mid, right = floor_tiles(0)
    strip = canvas(90, 24)
    strip.alpha_composite(left, (0, 0))
    for k in range(3):
        strip.alpha_composite(mid, (21 + k * 16, 0))
    strip.alpha_composite(right, (69, 0))
    img.alpha_composite(strip.resize((180, 48), Image.NEAREST), (30, 176))
    return img


def unlock_background():
    img = climb_sky(W, H, seed=9)
    d = ImageDraw.Draw(img)
    for k in range(24):
        a0, a1 = math.radians(k * 15), math.radians(k * 15 + 6)
        d.polygon([(320, 140), (320 + 900 * math.cos(a0), 140 + 900 * math.sin(a0)),
                   (320 + 900 * math.cos(a1), 140 + 900 * math.sin(a1))], fill=(255, 240, 180, 255))
    img = Image.blend(climb_sky(W, H, seed=9), img, 0.25)
    return img


# --- menus, popups, panels ----------------------------------------------------------------

def menu_cursor():
    """16 x 26, drawn 3 pixels left of an item's column: only its right 11 pixels are inked, so
    on the title panel (menu column 25 pixels in from the panel's edge) it stays clear of the
    frame and of the inner line."""
    img = canvas(16, 26)
    d = ImageDraw.Draw(img)
    d.polygon([(5, 6), (15, 13), (5, 20)], fill=col("gold"), outline=col("outline"), width=2)
    return img


def button(text, highlighted, yes):
    img = canvas(74, 34)
    base = ST["yes"] if yes else ST["no"]
    fill = draw.shade(base, 1.35) if highlighted else draw.shade(base, 0.8)
    d = ImageDraw.Draw(img)
    if highlighted:
        draw.glow(img, (0, 0, 73, 33), (255, 255, 200, 200), 4)
    d.rounded_rectangle((2, 2, 71, 31), 10, fill=fill + (255,), outline=col("outline") if not highlighted else (255, 255, 255, 255), width=3)
    outlined_text(img, (37, 17), text, font("rounded", 20), (255, 255, 255, 255) if highlighted else (235, 235, 235, 255), col("outline"), 2, anchor="mm")
    return img


def popup_panel():
    """434 x 150 at (103, 130): title band on top, message from y 50, buttons at y 90. The paper
    reaches x 421 (524 on screen), past the continue hint that ends at 520."""
    img = canvas(434, 150)
    panel(img, (0, 0, 433, 149), "panel", "panel_edge", None, radius=16, width=4)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((8, 38, 421, 134), 10, fill=col("paper"), outline=col("paper_edge"), width=2)
    return img


def notice_panel():
    img = canvas(434, 62)
    panel(img, (0, 0, 433, 61), "panel", "panel_edge", "panel_light", radius=16, width=4)
    return img


def paper_piece(kind):
    """High-score paper, 300 wide: top 110, middle 24 (repeated), bottom 24. The screen stacks
    height / 24 - 1 middle pieces for a text of that height starting 80 down, so the top piece
    must reach 80 plus a middle and a bottom piece for the last rows to stay on the paper."""
    h = {"top": 110, "middle": 24, "bottom": 24}[kind]
    img = canvas(300, h)
    d = ImageDraw.Draw(img)
    paper_c = tuple(ST["paper"]) + (255,)
    edge = col("paper_edge")
    if kind == "top":
        d.rounded_rectangle((0, 0, 299, h + 10), 10, fill=paper_c, outline=edge, width=2)
        gradient_text(img, (150, 24), "Najlepsze wyniki", font("display", 26), (255, 220, 120), (230, 120, 40), col("outline"), 2, anchor="mm")
        d.line((30, 46, 270, 46), fill=edge, width=2)
    elif kind == "middle":
        d.rectangle((0, 0, 299, h - 1), fill=paper_c)
        d.line((0, 0, 0, h), fill=edge, width=2)
        d.line((298, 0, 298, h), fill=edge, width=2)
        for y in range(6, h, 12):
            d.line((20, y, 280, y), fill=draw.shade(ST["paper"], 0.95) + (255,))
    else:
        d.rounded_rectangle((0, -10, 299, h - 4), 10, fill=paper_c, outline=edge, width=2)
        for x in range(10, 290, 20):
            d.arc((x, h - 14, x + 20, h), 0, 180, fill=edge, width=2)
    return img


def trophy():
    img = canvas(130, 100)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    d.ellipse((10, 8, 40, 42), outline=ol, width=5)
    d.ellipse((90, 8, 120, 42), outline=ol, width=5)
    d.ellipse((12, 10, 38, 40), outline=col("gold"), width=3)
    d.ellipse((92, 10, 118, 40), outline=col("gold"), width=3)
    d.chord((25, -30, 105, 60), 0, 180, fill=col("gold"), outline=ol, width=3)
    d.rectangle((58, 60, 72, 76), fill=col("gold_dark"), outline=ol, width=2)
    d.rounded_rectangle((38, 76, 92, 96), 4, fill=(120, 70, 40, 255), outline=ol, width=3)
    draw.star(img, 65, 30, 11, (255, 255, 255, 255), outline=ol, width=1)
    return img


def cheering_hero():
    img = canvas(130, 100)
    p = hero.portrait(hero.HOPSTER, "straight", 2)
    img.alpha_composite(p, (25, 8))
    for x, y in ((14, 20), (112, 30), (20, 70)):
        draw.star(img, x, y, 7, col("gold"), outline=col("outline"), width=1)
    return img


def browser_panel():
    """425 x 425 clipboard at (x0 - 15, y0 - 15); the list box is drawn by the game. The clip
    stands right of the title, which is written from (25, 3) in the menu font. The save dialog
    stretches the picture to 380 x 200 and writes its title 10 pixels below the top: the paper
    starts at 30, below the browser's title (ink to row 28) and no lower than the save dialog's
    (ink from image row 32 when stretched), so each title stays on one side of the band's edge."""
    img = canvas(425, 425)
    d = ImageDraw.Draw(img)
    panel(img, (0, 0, 424, 424), "panel", "panel_edge", None, radius=18, width=4)
    draw.paper(img, (12, 30, 414, 414), seed=4)
    d.rounded_rectangle((290, 4, 390, 22), 6, fill=(180, 180, 195, 255), outline=col("outline"), width=2)
    return img


def film_decor():
    """80 x 220 beside the list: a strip of film with the hero in it."""
    img = canvas(80, 220)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    d.rounded_rectangle((12, 0, 68, 219), 6, fill=(40, 40, 50, 255), outline=ol, width=2)
    for y in range(6, 214, 14):
        d.rectangle((16, y, 21, y + 6), fill=(230, 230, 230, 255))
        d.rectangle((59, y, 64, y + 6), fill=(230, 230, 230, 255))
    poses = ["stand", "run1", "rise", "air", "fall"]
    for k, pname in enumerate(poses):
        y = 6 + k * 42
        d.rectangle((25, y, 55, y + 36), fill=(150, 200, 250, 255))
        p = hero.portrait(hero.HOPSTER, pname, 1).resize((30, 35), Image.LANCZOS)
        img.alpha_composite(p, (25, y + 1))
    return img


def sort_legend():
    """88 x 38; marks land at (10, 14) name, (44, 14) score, (44, 26) combo, (10, 26) floor.
    A label has the 24 pixels up to the next column (the right one up to the box's edge)."""
    img = canvas(88, 38)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 87, 37), 5, fill=(235, 225, 200, 255), outline=col("paper_edge"), width=2)
    d.text((3, 1), "sortuj:", font=font("condensed", 9), fill=(80, 60, 40, 255))
    f = font("condensed", 8)
    for (x, y), label in (((10, 14), "imie"), ((44, 14), "punk."), ((44, 26), "kombo"), ((10, 26), "wyso.")):
        d.rectangle((x, y, x + 7, y + 7), outline=(120, 100, 80, 255))
        d.text((x + 9, y - 1), label, font=f, fill=(40, 30, 20, 255))
    return img


def sort_mark():
    img = canvas(8, 8)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, 7, 7), fill=(230, 70, 60, 255), outline=(120, 20, 20, 255))
    d.line((2, 4, 3, 6), fill=(255, 255, 255, 255))
    d.line((3, 6, 6, 1), fill=(255, 255, 255, 255))
    return img


def after_game_panel():
    """400 x 200 at (120, 140), behind the after-game menu at (180, 160)."""
    img = canvas(400, 200)
    panel(img, (0, 0, 399, 199), "panel", "panel_edge", None, radius=20, width=4)
    p = hero.portrait(hero.HOPSTER, "idle2", 2)
    img.alpha_composite(p, (300, 95))
    return img


def profile_paper():
    """500 x 445; drawn at (50, 0) of a bitmap 50 larger each way, rank emblem overhangs left.
    Tall enough that the rank requirements (120 above the bitmap's bottom) start below the
    longest statistics columns, and short enough to end on screen when the view rests at y 15."""
    img = canvas(500, 445)
    draw.paper(img, (0, 0, 499, 444), seed=8)
    d = ImageDraw.Draw(img)
    d.ellipse((466, 10, 486, 30), fill=col("accent"), outline=col("outline"), width=2)  # a pin
    return img


def dialog_panel(w, h, with_hero=False):
    img = canvas(w, h)
    panel(img, (0, 0, w - 1, h - 1), "panel", "panel_edge", "panel_light", radius=16, width=4)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((12, 36, w - 17, h - 14), 10, fill=col("paper"), outline=col("paper_edge"), width=2)
    if with_hero:
        p = hero.portrait(hero.HOPSTER, "idle1", 2)
        img.alpha_composite(p, (w - 86, h - 100))
    return img


def profile_list():
    """300 x 365 at (x - 15, y - 15) of the chooser."""
    img = canvas(300, 365)
    panel(img, (0, 0, 299, 364), "panel", "panel_edge", None, radius=16, width=4)
    draw.paper(img, (12, 36, 287, 352), seed=6)
    return img


def profile_decor():
    img = canvas(120, 200)
    p = hero.portrait(hero.FRIDA, "idle1", 2)
    img.alpha_composite(p, (0, 100))
    p = hero.portrait(hero.HOPSTER, "stand", 2)
    img.alpha_composite(p, (40, 84))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((10, 10, 110, 60), 14, fill=(255, 255, 255, 255), outline=col("outline"), width=2)
    d.polygon([(60, 60), (74, 60), (70, 78)], fill=(255, 255, 255, 255), outline=col("outline"))
    d.polygon([(61, 58), (73, 58), (70, 75)], fill=(255, 255, 255, 255))
    outlined_text(img, (60, 35), "Kto gra?", font("rounded", 18), col("outline"), None, anchor="mm")
    return img


# --- title, logo, instructions ------------------------------------------------------------

def tower(img, x0, x1, top, seed=2):
    d = ImageDraw.Draw(img)
    ol = col("outline")
    sh = ST["shaft"]
    d.rectangle((x0, top, x1, H), fill=tuple(sh["wall_stone"]) + (255,), outline=ol, width=3)
    rnd = random.Random(seed)
    for y in range(top + 14, H, 28):
        d.line((x0 + 2, y, x1 - 2, y), fill=tuple(sh["wall_dark"]) + (255,), width=2)
        for x in range(x0 + (y // 28 % 2) * 20 + 10, x1, 40):
            d.line((x, y, x, y + 28), fill=tuple(sh["wall_dark"]) + (255,), width=2)
    for y in range(top + 40, H - 20, 90):
        cx = (x0 + x1) // 2 + rnd.randint(-20, 20)
        d.rounded_rectangle((cx - 14, y, cx + 14, y + 40), 14, fill=(255, 220, 120, 255), outline=ol, width=3)


def title_background():
    img = climb_sky(W, H, seed=1)
    for k, (cx, cy, w) in enumerate(((90, 380, 200), (560, 330, 160), (420, 420, 260))):
        draw.cloud(img, cx, cy, w, w // 4, (255, 255, 255, 230), seed=20 + k)
    tower(img, 150, 300, 120)
    return img


def title_panel():
    """310 x 190 at (330, 280), behind the menus drawn from (355, 285). Wide enough for the
    start-floor tiles (215 to 273 pixels after the column); no sheen or star at the top, where
    the first row, the character preview and the tiles stand."""
    img = canvas(310, 190)
    panel(img, (0, 0, 309, 189), "panel", "panel_edge", None, radius=22, width=4)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((10, 10, 295, 174), 16, outline=col("panel_light"), width=1)
    for x, y in ((18, 166), (288, 166)):
        draw.star(img, x, y, 6, col("gold"), outline=col("outline"), width=1)
    return img


def title_overlay():
    """Bunting strung across the top left of the title screen (mostly transparent)."""
    img = canvas(640, 120)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    pts = [(x, 6 + 40 * math.sin(math.pi * x / 340)) for x in range(0, 341, 4)]
    d.line(pts, fill=ol, width=2)
    colours = [(235, 80, 70), (255, 200, 60), (80, 170, 230), (110, 200, 90), (200, 110, 220)]
    for k, x in enumerate(range(14, 330, 30)):
        y = 6 + 40 * math.sin(math.pi * x / 340)
        d.polygon([(x - 10, y), (x + 10, y + 1), (x, y + 22)], fill=colours[k % 5] + (255,), outline=ol)
    return img


def title_picture():
    """320 x 200 at (0, 280): the hero waving on a floor at the tower's foot."""
    img = canvas(320, 200)
    d = ImageDraw.Draw(img)
    d.ellipse((-80, 120, 220, 290), fill=(110, 190, 80, 255), outline=col("outline"), width=3)
    d.ellipse((130, 140, 316, 300), fill=(90, 175, 70, 255), outline=col("outline"), width=3)
    for x, y in ((40, 150), (70, 170), (200, 165), (250, 180), (110, 185)):
        d.ellipse((x - 3, y - 3, x + 3, y + 3), fill=(255, 240, 120, 255))
    left, mid, right = floor_tiles(0)
    for k in range(6):
        x = 90 + 21 + k * 16
        img.alpha_composite(mid, (x, 104))
    img.alpha_composite(left, (90, 104))
    img.alpha_composite(right, (90 + 21 + 96, 104))
    p = hero.portrait(hero.HOPSTER, "rise", 2)
    img.alpha_composite(p, (140, 110 - p.size[1] + 6))
    f = hero.portrait(hero.FRIDA, "idle2", 2)
    img.alpha_composite(f, (20, 150 - f.size[1] + 2))
    return img


def logo(variant):
    """240 x 110; the variants colour the letters by day, dusk and night."""
    img = canvas(240, 110)
    fills = [((255, 250, 200), (255, 170, 40)), ((255, 220, 240), (240, 110, 90)), ((220, 235, 255), (140, 150, 255))][variant]
    gradient_text(img, (120, 52), "Skyhop", font("display", 62), fills[0], fills[1], col("outline"), 4, anchor="mm")
    for x, y in ((20, 20), (218, 86), (205, 14)):
        draw.star(img, x, y, 9, col("gold"), outline=col("outline"), width=1)
    return img


def logo_shadow():
    img = canvas(240, 110)
    d = ImageDraw.Draw(img)
    d.text((120, 52), "Skyhop", font=font("display", 62), fill=(20, 10, 40, 255), anchor="mm", stroke_width=4, stroke_fill=(20, 10, 40, 255))
    return img


def loading_logo():
    img = canvas(460, 200)
    gradient_text(img, (200, 80), "Skyhop", font("display", 96), (255, 250, 200), (255, 150, 40), col("outline"), 5, anchor="mm")
    outlined_text(img, (200, 165), "wspinaczka do gwiazd", font("rounded", 26), (90, 140, 230, 255), None, anchor="mm")
    p = hero.portrait(hero.HOPSTER, "straight", 2)
    img.alpha_composite(p, (372, 96))
    return img


def instructions():
    """640 x 480 over the title background: controls, jumping, combos, in pictures."""
    img = canvas(W, H)
    d = ImageDraw.Draw(img)
    ol = col("outline")
    gradient_text(img, (320, 32), "Jak grac", font("display", 44), (255, 255, 220), (255, 170, 40), ol, 3, anchor="mm")
    big, mid, small = font("rounded", 22), font("rounded", 18), font("plain", 13)

    def card(box, title):
        panel(img, box, "paper", "paper_edge", None, radius=14, width=3)
        outlined_text(img, (box[0] + 14, box[1] + 8), title, big, col("panel"), None)

    def key(x, y, label, w=34):
        d.rounded_rectangle((x, y + 3, x + w, y + 33), 6, fill=(120, 120, 140, 255))
        d.rounded_rectangle((x, y, x + w, y + 29), 6, fill=(245, 245, 250, 255), outline=ol, width=2)
        outlined_text(img, (x + w // 2, y + 14), label, mid, ol, None, anchor="mm")

    card((16, 64, 312, 248), "Sterowanie")
    key(30, 102, "<")
    key(70, 102, ">")
    d.text((114, 100), "biegnij w lewo\ni w prawo", font=mid, fill=col("ink"))
    key(30, 146, "spacja", 76)
    d.text((114, 144), "skok - im szybciej\nbiegniesz, tym wyzej", font=mid, fill=col("ink"))
    key(30, 192, "P")
    key(70, 192, "Esc", 38)
    d.text((114, 190), "pauza, wyjscie\nF1: zdjecie ekranu", font=mid, fill=col("ink"))

    card((328, 64, 624, 248), "Skacz wysoko")
    for k in range(3):
        y = 218 - k * 48
        x = 360 + k * 60
        left, mid_t, right = floor_tiles(k)
        img.alpha_composite(left, (x, y))
        img.alpha_composite(mid_t, (x + 21, y))
        img.alpha_composite(right, (x + 37, y))
    # a running jump from the lowest floor over the middle one onto the top one
    x0, y0, x1, y1, peak = 378, 214, 506, 118, 84
    pts = []
    for k in range(0, 21):
        t = k / 20
        x = x0 + (x1 - x0) * t
        y = (1 - t) ** 2 * y0 + 2 * (1 - t) * t * (peak - 10) + t * t * y1
        pts.append((x, y))
    for k in range(0, 20, 2):
        d.line(pts[k:k + 2], fill=col("accent"), width=3)
    p = hero.portrait(hero.HOPSTER, "air", 1)
    img.alpha_composite(p, (int(pts[8][0]) - 20, int(pts[8][1]) - 34))
    d.polygon([(x1, y1 - 2), (x1 - 10, y1 - 8), (x1 - 6, y1 + 2)], fill=col("accent"))
    d.text((520, 176), "odbijaj\nsie od\nscian!", font=mid, fill=col("ink"))
    wall_bit = wall().crop((0, 0, 30, 124)).resize((20, 80))
    img.alpha_composite(wall_bit, (596, 96))

    card((16, 262, 624, 446), "Kombo")
    lines = ["Skok o 2 lub wiecej pieter naraz zaczyna kombo.",
             "Kolejne takie skoki, zanim zegar kombo sie skonczy, dodaja pietra.",
             "Skok o 1 pietro albo zejscie nizej konczy kombo.",
             "Punkty: 10 za kazde pietro + (pietra kombo) do kwadratu.",
             "Przyklad: trzy skoki po 3 pietra = kombo 9 = 81 punktow!"]
    for k, line in enumerate(lines):
        d.ellipse((32, 306 + k * 26, 42, 316 + k * 26), fill=col("accent"))
        d.text((52, 301 + k * 26), line, font=mid, fill=col("ink"))
    img.alpha_composite(meter_frame().resize((28, 96)), (580, 300))
    outlined_text(img, (320, 464), "Nie daj sie zepchnac ponizej ekranu - plansza przyspiesza!", mid,
                  (255, 255, 255, 255), ol, 2, anchor="mm")
    return img


def builders():
    """Index -> builder for every picture of data.dat."""
    b = {}
    for t in range(5):
        b[1 + t] = lambda t=t: background_tile(t)
    b[6] = title_background
    b[7] = title_panel
    b[8] = title_overlay
    b[9] = title_picture
    b[10] = lambda: paper_piece("top")
    b[11] = lambda: paper_piece("middle")
    b[56] = lambda: paper_piece("bottom")
    b[12] = clock_face
    b[13] = clock_hand
    b[14] = combo_bubble
    b[15] = meter_fill
    b[16] = meter_frame
    for m in range(11):
        for k in range(3):
            b[17 + 3 * m + k] = lambda m=m, k=k: floor_tiles(m)[k]
    b[55] = lambda: game_over_panel(False)
    b[57] = start_floor_emblem
    for v in range(3):
        b[58 + v] = lambda v=v: logo(v)
    b[61] = lambda: game_over_panel(True)
    b[62] = logo_shadow
    b[63] = instructions
    b[64] = popup_panel
    b[65] = lambda: button("TAK", False, True)
    b[69] = lambda: button("TAK", True, True)
    b[70] = lambda: button("NIE", False, False)
    b[72] = lambda: button("NIE", True, False)
    b[66] = hurry_sign
    b[67] = place_badge
    b[68] = record_badge
    b[71] = menu_cursor
    for r in range(12):
        b[73 + r] = lambda r=r: rank_emblem(r)
    b[85] = browser_panel
    b[86] = after_game_panel
    b[87] = notice_panel
    b[88] = film_decor
    for lv in range(10):
        b[89 + lv] = lambda lv=lv: banner(lv)
    b[99] = wall
    for i in range(11):
        b[100 + i] = lambda i=i: sign(i)
    b[111] = sort_legend
    for i in range(112, 116):
        b[i] = sort_mark
    for f in range(8):
        b[116 + f] = lambda f=f: star_frame(f)
    b[124] = trophy
    b[125] = unlock_background
    b[126] = replay_panel
    b[127] = lambda: input_mark("left")
    b[128] = lambda: input_mark("right")
    b[129] = lambda: input_mark("jump")
    b[130] = cheering_hero
    b[131] = profile_paper
    b[132] = lambda: dialog_panel(440, 100)
    b[133] = profile_list
    b[134] = profile_decor
    b[135] = lambda: dialog_panel(470, 175, with_hero=True)  # the welcome text is 420 wide
    return b


OPAQUE = {1, 2, 3, 4, 5, 6, 125}  # pictures that cover their whole area
