"""The characters: one drawing routine for a round little hopper, posed by a few joint angles,
and the two casts that use it (Hopster, an orange hare with a red scarf, and Frida, a frog).
Drawn four times larger and scaled down for smooth edges."""
import math

from PIL import Image, ImageDraw

import draw

S = 4            # drawing scale
FRAME_W, FRAME_H = 40, 46

HOPSTER = {
    "body": (250, 150, 60), "belly": (255, 232, 190), "dark": (120, 60, 30),
    "scarf": (220, 50, 60), "shoe": (60, 110, 220), "ears": "hare", "eye": (40, 30, 30),
}
FRIDA = {
    "body": (90, 190, 80), "belly": (230, 245, 170), "dark": (30, 90, 40),
    "scarf": (250, 200, 50), "shoe": (240, 110, 160), "ears": "frog", "eye": (30, 30, 40),
}

# name: (lean, arm_front, arm_back, leg_front, leg_back, bob, eyes, mouth, ears)
# angles in degrees: arms 0 = hanging down, 90 = forward, 180 = up; legs 0 = straight down.
POSES = [
    ("stand",    0,   10,  -10,   0,   0,  0, "open",  "smile", 10),
    ("run1",     8,   70,  -50,  35, -30,  1, "open",  "smile", 30),
    ("run2",     8,   20,  -10,  10,  -5, -1, "open",  "smile", 25),
    ("run3",     8,  -50,   70, -30,  35,  1, "open",  "smile", 30),
    ("run4",     8,  -10,   20,  -5,  10, -1, "open",  "smile", 25),
    ("rise",    -5,  160,  140,  25, -20, -2, "open",  "grin",  45),
    ("air",      0,  110,  -60,  40, -35, -1, "open",  "grin",  35),
    ("fall",     0,  170,  150, -15,  20,  0, "wide",  "o",     -20),
    ("straight", 0,  175,  175,   5,  -5, -2, "open",  "grin",  50),
    ("idle1",    0,   10,  -10,   0,   0,  0, "front", "smile", 10),
    ("idle2",   -4,  120,  -10,   0,   0,  0, "up",    "smile", 5),
    ("scared",  -6,  150,  150,  12, -12,  0, "wide",  "o",     -35),
    ("ball",     0,   90,   90,  80,  80,  0, "shut",  "grin",  60),
    ("balance1", 18, 150,   40,   0, -25,  0, "wide",  "o",     0),
    ("balance2", 22,  60,  160,   0, -35,  0, "wide",  "o",     -10),
]


def _limb(d, x, y, angle, length, width, colour, outline, s):
    a = math.radians(angle)
    ex, ey = x + math.sin(a) * length, y + math.cos(a) * length
    d.line((x, y, ex, ey), fill=outline, width=int(width + 2 * s))
    d.line((x, y, ex, ey), fill=colour, width=int(width))
    return ex, ey


def shade_t(c, f):
    return draw.shade(c, f) + (255,)


def draw_pose(cast, pose, s=S):
    """One frame, facing right; coordinates below are frame pixels, multiplied by s."""
    name, lean, arm_f, arm_b, leg_f, leg_b, bob, eyes, mouth, ears = pose
    W, H = FRAME_W * s, FRAME_H * s
    img = draw.canvas(W, H)
    d = ImageDraw.Draw(img)
    ol = draw.col("outline")
    body, belly = cast["body"] + (255,), cast["belly"] + (255,)
    back = shade_t(cast["body"], 0.78)
    ball = name == "ball"
    P = lambda v: v * s
    leg_len = 4 if ball else 6
    hip_y = 39 + bob - (3 if ball else 0)
    body_cx, body_cy = 19 + lean * 0.15, hip_y - 6
    head_cx, head_cy = 19 + lean * 0.45, body_cy - 12 + (3 if ball else 0)
    lw = P(3.2)

    # back leg and arm, behind the body
    kx, ky = _limb(d, P(body_cx - 3), P(hip_y - 1), leg_b, P(leg_len), lw, back, ol, s)
    d.rounded_rectangle((kx - P(2.5), ky - P(1.5), kx + P(4.5), ky + P(1.8)), P(1.5), fill=shade_t(cast["shoe"], 0.75), outline=ol, width=s)
    hx, hy = _limb(d, P(body_cx - 4), P(body_cy - 3), arm_b, P(6.5), P(2.8), back, ol, s)
    d.ellipse((hx - P(1.6), hy - P(1.6), hx + P(1.6), hy + P(1.6)), fill=(225, 225, 225, 255), outline=ol, width=s)
    # body
    d.ellipse((P(body_cx - 8), P(body_cy - 7), P(body_cx + 8), P(body_cy + 7)), fill=body, outline=ol, width=s + s // 2)
    d.ellipse((P(body_cx - 3), P(body_cy - 4), P(body_cx + 6), P(body_cy + 6)), fill=belly)
    # ears
    if cast["ears"] == "hare":
        for side in (-1, 1):
            a = math.radians(side * 12 - ears * 0.35 * (1 if side > 0 else 0.6) - lean * 0.8)
            bx, by = P(head_cx + side * 3.5), P(head_cy - 7)
            tx, ty = bx + math.sin(a) * P(11) * -1, by - math.cos(a) * P(11)
            tx = bx + (tx - bx) * (1 if side > 0 else 1)
            d.line((bx, by, tx, ty), fill=ol, width=int(P(6)))
            d.line((bx, by, tx, ty), fill=body, width=int(P(4)))
            d.line((bx + (tx - bx) * 0.3, by + (ty - by) * 0.3, bx + (tx - bx) * 0.85, by + (ty - by) * 0.85), fill=(255, 170, 160, 255), width=int(P(1.6)))
    # head
    r = 9.5
    d.ellipse((P(head_cx - r), P(head_cy - r), P(head_cx + r), P(head_cy + r)), fill=body, outline=ol, width=s + s // 2)
    # scarf at the neck
    ny = head_cy + r - 1
    d.rounded_rectangle((P(body_cx - 7), P(ny - 1.5), P(body_cx + 7), P(ny + 1.5)), P(1.2), fill=cast["scarf"] + (255,), outline=ol, width=s)
    flap = math.radians(250 - lean * 2 + bob * 8)
    fx, fy = P(body_cx - 6), P(ny)
    d.polygon([(fx, fy - P(1)), (fx + math.sin(flap) * P(7), fy - math.cos(flap) * P(7)), (fx + math.sin(flap) * P(7) + P(1), fy - math.cos(flap) * P(7) + P(3)), (fx, fy + P(1.5))],
              fill=cast["scarf"] + (255,), outline=ol)
    # frog eyes sit on top of the head
    ex, ey = head_cx + 3, head_cy - 2
    if cast["ears"] == "frog":
        for dx in (-4, 4):
            d.ellipse((P(ex + dx - 3.6), P(head_cy - 12), P(ex + dx + 3.6), P(head_cy - 4.5)), fill=body, outline=ol, width=s)
        ey = head_cy - 8
    # muzzle
    if cast["ears"] == "hare":
        d.ellipse((P(head_cx + 1), P(head_cy + 0.5), P(head_cx + 10), P(head_cy + 7.5)), fill=belly)
        d.ellipse((P(head_cx + 7.5), P(head_cy + 0.8), P(head_cx + 10), P(head_cy + 3)), fill=(200, 70, 80, 255))
    for dx in (-2.8, 2.8):
        x = ex + dx
        if eyes == "shut":
            d.arc((P(x - 2), P(ey - 1.5), P(x + 2), P(ey + 2.5)), 200, 340, fill=ol, width=s)
            continue
        rr = 2.9 if eyes == "wide" else 2.4
        d.ellipse((P(x - rr), P(ey - rr - 0.6), P(x + rr), P(ey + rr + 0.6)), fill=(255, 255, 255, 255), outline=ol, width=max(1, s // 2))
        px, py = {"open": (0.9, 0.2), "front": (0, 0.3), "up": (0.7, -1.0), "wide": (0, 0)}[eyes]
        pr = 1.3 if eyes != "wide" else 0.9
        d.ellipse((P(x + px - pr), P(ey + py - pr), P(x + px + pr), P(ey + py + pr)), fill=cast["eye"] + (255,))
    # cheek and mouth
    my = head_cy + 4.5
    d.ellipse((P(head_cx - 2), P(my - 1.5), P(head_cx + 1.5), P(my + 0.5)), fill=(255, 130, 130, 170))
    mx = head_cx + 5
    if mouth == "smile":
        d.arc((P(mx - 2.5), P(my - 2), P(mx + 3), P(my + 2)), 20, 160, fill=ol, width=s)
    elif mouth == "grin":
        d.chord((P(mx - 2.5), P(my - 1.5), P(mx + 3), P(my + 2.8)), 0, 180, fill=(170, 40, 50, 255), outline=ol, width=max(1, s // 2))
    else:
        d.ellipse((P(mx - 1), P(my - 1), P(mx + 1.8), P(my + 2.5)), fill=(170, 40, 50, 255), outline=ol, width=max(1, s // 2))
    if name == "scared":
        d.ellipse((P(head_cx - 9), P(head_cy - 6), P(head_cx - 6.5), P(head_cy - 2)), fill=(150, 210, 255, 255), outline=ol, width=max(1, s // 2))
    # front leg and arm
    kx, ky = _limb(d, P(body_cx + 3), P(hip_y - 1), leg_f, P(leg_len), lw, body, ol, s)
    d.rounded_rectangle((kx - P(2.5), ky - P(1.5), kx + P(4.5), ky + P(1.8)), P(1.5), fill=cast["shoe"] + (255,), outline=ol, width=s)
    hx, hy = _limb(d, P(body_cx + 3), P(body_cy - 3), arm_f, P(6.5), P(2.8), body, ol, s)
    d.ellipse((hx - P(1.7), hy - P(1.7), hx + P(1.7), hy + P(1.7)), fill=(255, 255, 255, 255), outline=ol, width=s)
    out = img.resize((FRAME_W * s // S, FRAME_H * s // S), Image.LANCZOS)
    if ball:
        out = out.rotate(-35, resample=Image.BICUBIC, center=(out.size[0] / 2, out.size[1] * 0.62))
    return out


def frames(cast):
    return [draw_pose(cast, p) for p in POSES]


def sheet(cast, path, background=(0, 128, 128)):
    """15 frames side by side on a plain background, one background column between frames and
    around the sheet, saved as PNG."""
    fs = frames(cast)
    w = 1 + len(fs) * (FRAME_W + 1) + 1
    img = Image.new("RGB", (w, FRAME_H + 3), background)
    for i, f in enumerate(fs):
        img.paste(draw.masked(f), (1 + i * (FRAME_W + 1), 1))
    img.save(path, "PNG")


def portrait(cast, pose_name, scale):
    """A pose drawn scale times larger for menus and pictures (RGBA)."""
    pose = next(p for p in POSES if p[0] == pose_name)
    return draw_pose(cast, pose, S * scale)
