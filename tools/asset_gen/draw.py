"""Drawing helpers shared by every picture of the game: RGBA canvases that end up as 24-bit
BMPs with magenta (255, 0, 255) where they are transparent, outlined text, panels, gradients."""
import math
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

MAGENTA = (255, 0, 255)
STYLE = {}
_font_cache = {}


def configure(style):
    STYLE.clear()
    STYLE.update(style)


def col(name_or_rgb, alpha=255):
    c = STYLE[name_or_rgb] if isinstance(name_or_rgb, str) else name_or_rgb
    return (int(c[0]), int(c[1]), int(c[2]), alpha)


def font(kind, size):
    key = (kind, size)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(STYLE["fonts"][kind], size)
    return _font_cache[key]


def canvas(w, h, fill=(0, 0, 0, 0)):
    return Image.new("RGBA", (w, h), fill)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shade(c, f):
    """f < 1 darkens, f > 1 lightens toward white."""
    if f <= 1:
        return tuple(int(c[i] * f) for i in range(3))
    return mix(c, (255, 255, 255), min(1.0, f - 1))


def vgradient(img, box, top, bottom):
    x0, y0, x1, y1 = box
    d = ImageDraw.Draw(img)
    for y in range(y0, y1 + 1):
        t = (y - y0) / max(1, y1 - y0)
        d.line([(x0, y), (x1, y)], fill=mix(top, bottom, t) + (255,))


def masked(img):
    """Hard-edged RGB picture: pixels under half opacity become the transparent magenta, the
    rest keep their colour. (No art colour comes near pure magenta, so none is punched out.)"""
    rgba = img.convert("RGBA")
    solid = rgba.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    return Image.composite(rgba.convert("RGB"), Image.new("RGB", rgba.size, MAGENTA), solid)


def opaque(img, background=(0, 0, 0)):
    base = Image.new("RGBA", img.size, background + (255,))
    base.alpha_composite(img.convert("RGBA"))
    return base.convert("RGB")


def save_bmp(img, path, transparent=True):
    (masked(img) if transparent else opaque(img)).save(path, "BMP")


def outlined_text(img, xy, text, fnt, fill, outline=None, width=2, anchor="la", shadow=None):
    d = ImageDraw.Draw(img)
    if shadow:
        d.text((xy[0] + shadow[0], xy[1] + shadow[1]), text, font=fnt, fill=shadow[2], anchor=anchor,
               stroke_width=width, stroke_fill=shadow[2])
    d.text(xy, text, font=fnt, fill=fill, anchor=anchor,
           stroke_width=width if outline else 0, stroke_fill=outline)


def gradient_text(img, xy, text, fnt, top, bottom, outline, width=2, anchor="la"):
    """Text filled with a vertical gradient and an outline."""
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).text(xy, text, font=fnt, fill=255, anchor=anchor)
    stroke = Image.new("L", img.size, 0)
    ImageDraw.Draw(stroke).text(xy, text, font=fnt, fill=255, anchor=anchor, stroke_width=width,
                                stroke_fill=255)
    bbox = stroke.getbbox()
    if not bbox:
        return
    grad = canvas(*img.size)
    vgradient(grad, (0, bbox[1], img.size[0] - 1, bbox[3]), top, bottom)
    img.paste(Image.new("RGBA", img.size, outline), (0, 0), stroke)
    img.paste(grad, (0, 0), mask)


def panel(img, box, fill, edge, light=None, radius=14, width=3, shadow=True):
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    if shadow:
        d.rounded_rectangle((x0 + 4, y0 + 5, x1, y1), radius, fill=(0, 0, 0, 110))
        x1 -= 4
        y1 -= 5
    d.rounded_rectangle((x0, y0, x1, y1), radius, fill=col(fill), outline=col(edge), width=width)
    if light:
        # The sheen is laid over the panel; drawn straight in, its low alpha would punch a
        # see-through hole into the picture.
        sheen = Image.new("RGBA", img.size, (0, 0, 0, 0))
        ImageDraw.Draw(sheen).rounded_rectangle((x0 + width + 2, y0 + width + 2, x1 - width - 2, y0 + width + 2 + radius),
                                                radius // 2, fill=col(light, 90))
        img.alpha_composite(sheen)
    return (x0, y0, x1, y1)


def paper(img, box, seed=1, radius=6):
    """A sheet of cream paper with a torn-free soft edge and faint fibres."""
    rnd = random.Random(seed)
    d = ImageDraw.Draw(img)
    x0, y0, x1, y1 = box
    d.rounded_rectangle((x0 + 3, y0 + 4, x1, y1), radius, fill=(0, 0, 0, 90))
    d.rounded_rectangle((x0, y0, x1 - 3, y1 - 4), radius, fill=col("paper"), outline=col("paper_edge"), width=2)
    for _ in range((x1 - x0) * (y1 - y0) // 300):
        x = rnd.randint(x0 + 4, x1 - 8)
        y = rnd.randint(y0 + 4, y1 - 9)
        c = shade(STYLE["paper"], 0.95 + rnd.random() * 0.04)
        d.line([(x, y), (x + rnd.randint(2, 6), y)], fill=c + (255,))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(img, cx, cy, r, fill, outline=None, inner=0.45, n=5, rot=-90, width=2):
    d = ImageDraw.Draw(img)
    d.polygon(star_points(cx, cy, r, r * inner, n, rot), fill=fill, outline=outline, width=width if outline else 0)


def glow(img, box, color, radius=8):
    layer = canvas(*img.size)
    ImageDraw.Draw(layer).ellipse(box, fill=color)
    layer = layer.filter(ImageFilter.GaussianBlur(radius))
    img.alpha_composite(layer)


def cloud(img, cx, cy, w, h, color, seed=0):
    rnd = random.Random(seed)
    d = ImageDraw.Draw(img)
    for i in range(7):
        bw = w * (0.35 + rnd.random() * 0.3)
        bh = h * (0.5 + rnd.random() * 0.4)
        bx = cx - w / 2 + (w - bw) * i / 6
        by = cy - bh / 2 + (rnd.random() - 0.5) * h * 0.3
        d.ellipse((bx, by, bx + bw, by + bh), fill=color)
    d.rounded_rectangle((cx - w / 2 + w * 0.1, cy, cx + w / 2 - w * 0.1, cy + h / 2), int(h / 4), fill=color)


def text_size(fnt, text, stroke=0):
    b = fnt.getbbox(text, stroke_width=stroke)
    return b[2] - b[0], b[3] - b[1]
