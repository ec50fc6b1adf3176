"""Game fonts as Allegro grid images, rasterised from packaged TrueType fonts: colour fonts
(24-bit BMP, yellow border, magenta cell background) keep their own colours; mono fonts (8-bit
PCX, border 255, background 0, ink 1) are drawn in any colour by the game. A few characters are
replaced by our own symbols (bar segments, bullets, the delete mark, the tick)."""
import math

from PIL import Image, ImageDraw

import draw

YELLOW = (255, 255, 0)
THRESHOLD = 110
PER_ROW = 16


def _glyph_mask(fnt, ch, ascent, pad):
    w = int(math.ceil(fnt.getlength(ch))) + 2 * pad + 1
    h = ascent + pad * 2 + 40
    m = Image.new("L", (max(w, 1), h), 0)
    ImageDraw.Draw(m).text((pad, pad), ch, font=fnt, fill=255)
    return m


def _cells(font_def, first, last):
    """Yields (code, RGBA cell image) for every code of the range."""
    fnt = draw.font(font_def["face"], font_def["size"])
    ascent, descent = fnt.getmetrics()
    pad = font_def.get("outline_width", 0)
    threshold = font_def.get("threshold", THRESHOLD)
    thresholds = font_def.get("char_threshold", {})
    height = ascent + descent + 2 * pad + font_def.get("extra_height", 0)
    special = font_def.get("special", {})
    for code in range(first, last + 1):
        ch = chr(code)
        if code in special:
            yield code, special[code](height)
            continue
        if code > 0x7E:
            yield code, draw.canvas(font_def.get("blank_width", 4), height)
            continue
        w = int(math.ceil(fnt.getlength(ch))) + 2 * pad + font_def.get("spacing", 1)
        cell = draw.canvas(max(w, 1), height)
        fill = Image.new("L", cell.size, 0)
        ImageDraw.Draw(fill).text((pad, pad), ch, font=fnt, fill=255)
        cut = thresholds.get(ch, threshold)
        fill = fill.point(lambda v: 255 if v >= cut else 0)
        if pad:
            ring = Image.new("L", cell.size, 0)
            ImageDraw.Draw(ring).text((pad, pad), ch, font=fnt, fill=255, stroke_width=pad, stroke_fill=255)
            ring = ring.point(lambda v: 255 if v >= cut else 0)
            cell.paste(Image.new("RGBA", cell.size, draw.col(font_def["outline"])), (0, 0), ring)
        if "top" in font_def:
            # The gradient runs over the letters' body; descenders keep the bottom colour.
            grad = Image.new("RGBA", cell.size, tuple(font_def["bottom"]) + (255,))
            body_top = pad + ascent - font_def["size"] * 3 // 4
            draw.vgradient(grad, (0, max(0, body_top), cell.size[0], pad + ascent), font_def["top"], font_def["bottom"])
            cell.paste(grad, (0, 0), fill)
        else:
            cell.paste(Image.new("RGBA", cell.size, (255, 255, 255, 255)), (0, 0), fill)
        yield code, cell


def _tighten(cells):
    """Drops the empty rows above the tallest glyph and below the lowest one."""
    top = min((c.getbbox() or (0, 999, 0, 0))[1] for _, c in cells)
    bottom = max((c.getbbox() or (0, 0, 0, 0))[3] for _, c in cells)
    return [(code, c.crop((0, top, c.size[0], bottom))) for code, c in cells]


def _layout(cells):
    rows = [cells[i:i + PER_ROW] for i in range(0, len(cells), PER_ROW)]
    height = cells[0][1].size[1]
    width = max(sum(c.size[0] + 1 for _, c in r) for r in rows) + 1
    return rows, width, len(rows) * (height + 1) + 1, height


def colour_font(font_def, path, first=0x20, last=0x7E):
    cells = list(_cells(font_def, first, last))
    rows, w, h, ch = _layout(cells)
    img = Image.new("RGB", (w, h), YELLOW)
    y = 1
    for r in rows:
        x = 1
        for _, c in r:
            img.paste(draw.masked(c), (x, y))
            x += c.size[0] + 1
        y += ch + 1
    img.save(path, "BMP")
    return ch


def mono_font(font_def, path, first=0x20, last=0x7E):
    cells = list(_cells(font_def, first, last))
    if font_def.get("tight"):
        cells = _tighten(cells)
    rows, w, h, ch = _layout(cells)
    img = Image.new("P", (w, h), 255)
    pal = [0, 0, 0, 255, 255, 255] + [0, 0, 0] * 253 + [255, 255, 0]
    img.putpalette(pal)
    y = 1
    for r in rows:
        x = 1
        for _, c in r:
            ink = c.getchannel("A").point(lambda a: 1 if a >= 128 else 0)
            img.paste(ink, (x, y))
            x += c.size[0] + 1
        y += ch + 1
    img.save(path, "PCX")
    return ch


# --- our own symbols -------------------------------------------------------------------------

def bar_segment(full, width=11):
    def make(height):
        c = draw.canvas(width, height)
        d = ImageDraw.Draw(c)
        top, bottom = height // 2 - 9, height // 2 + 7
        if full:
            d.rounded_rectangle((1, top, width - 2, bottom), 3, fill=draw.col("gold"), outline=draw.col("outline"), width=2)
            d.line((4, top + 3, 4, bottom - 4), fill=(255, 250, 200, 255), width=1)
        else:
            d.rounded_rectangle((1, top, width - 2, bottom), 3, fill=(60, 60, 90, 255), outline=draw.col("outline"), width=2)
        return c
    return make


def mono_symbol(kind, width=12):
    def make(height):
        c = draw.canvas(width, height)
        d = ImageDraw.Draw(c)
        cy = height // 2
        ink = (255, 255, 255, 255)
        if kind == "folder":
            d.rectangle((1, cy - 4, width - 2, cy + 4), outline=ink)
            d.rectangle((1, cy - 6, 5, cy - 4), fill=ink)
            d.line((1, cy - 1, width - 2, cy - 1), fill=ink)
        elif kind == "file":
            d.polygon([(3, cy - 5), (7, cy - 5), (9, cy - 3), (9, cy + 5), (3, cy + 5)], outline=ink)
            d.line((4, cy - 1, 8, cy - 1), fill=ink)
            d.line((4, cy + 2, 8, cy + 2), fill=ink)
        elif kind == "new":
            d.ellipse((1, cy - 5, 11, cy + 5), outline=ink)
            d.line((6, cy - 3, 6, cy + 3), fill=ink)
            d.line((3, cy, 9, cy), fill=ink)
        return c
    return make


def tick_glyph(height):
    c = draw.canvas(24, height)
    d = ImageDraw.Draw(c)
    cy = height // 2
    pts = [(3, cy), (9, cy + 7), (21, cy - 9)]
    d.line(pts, fill=draw.col("outline"), width=8, joint="curve")
    d.line(pts, fill=(120, 235, 110, 255), width=4, joint="curve")
    return c


def delete_glyph(height):
    c = draw.canvas(26, height)
    d = ImageDraw.Draw(c)
    cy = height // 2
    body = [(2, cy), (9, cy - 8), (23, cy - 8), (23, cy + 8), (9, cy + 8)]
    d.polygon(body, fill=(235, 90, 80, 255), outline=draw.col("outline"), width=2)
    d.line((12, cy - 4, 19, cy + 4), fill=(255, 255, 255, 255), width=2)
    d.line((12, cy + 4, 19, cy - 4), fill=(255, 255, 255, 255), width=2)
    return c


def build_all(stage_add):
    """Writes fonts 50-54; stage_add(type, stem, ext) returns the path of the next object."""
    heights = {}
    heights[50] = colour_font({"face": "display", "size": 30, "outline_width": 2, "outline": "outline",
                               "top": (255, 250, 190), "bottom": (255, 170, 40), "spacing": 0},
                              stage_add("FONT", "font_credits", "bmp"))
    # The menu font is narrow enough for the menus' fixed columns ("Poziom Startowy:" before the
    # start-floor tiles 215 pixels on, a key label before its key 101 pixels on) and tall enough
    # that rows (height - 12) apart do not touch: the extra height is blank below the letters.
    heights[51] = colour_font({"face": "display", "size": 18, "outline_width": 1, "outline": "outline",
                               "top": (255, 255, 250), "bottom": (255, 215, 120), "spacing": 0,
                               "extra_height": 7,
                               "special": {ord("{"): bar_segment(False), ord("}"): bar_segment(True)}},
                              stage_add("FONT", "font_menu", "bmp"))
    # The big font's results rows put "Naj. Combo:" at x 200 and the value right-aligned at 440:
    # at this size and the face's own spacing a four-digit combo still fits after the label, and
    # the rows, 30 pixels apart, keep clear of each other.
    heights[52] = colour_font({"face": "rounded", "size": 23, "outline_width": 2, "outline": "outline",
                               "top": (255, 255, 255), "bottom": (180, 225, 255), "spacing": 0,
                               "special": {ord("%"): tick_glyph, 0xA4: delete_glyph}},
                              stage_add("FONT", "font_big", "bmp"), last=0xA4)
    # At this small size i and j are cut finer than the rest, so that their dots stand apart from
    # their stems ("quit", "jumped" and "in a Row" in the profile view); the other letters keep
    # the default cut, which keeps 8 apart from B and K from k.
    heights[53] = mono_font({"face": "condensed", "size": 9, "spacing": 1, "tight": True,
                             "char_threshold": {"i": 140, "j": 140}},
                            stage_add("FONT", "font_small", "pcx"))
    # The scroller font sets the replay browser's columns: "KOMBO" right-aligned 50 pixels after
    # "WYSO." ends, and a date such as "13 Dec 2026" in the 94 pixels from its column to the
    # info box's edge. The condensed face at its own advances fits both; its ink is cut a little
    # finer (a higher threshold) so the dots of i and j stay apart from their stems.
    heights[54] = mono_font({"face": "condensed", "size": 12, "spacing": 0, "tight": True, "threshold": 140,
                             "special": {ord("~"): mono_symbol("new"), ord("{"): mono_symbol("file"),
                                         ord("}"): mono_symbol("folder")}},
                            stage_add("FONT", "font_scroller", "pcx"))
    return heights
