#!/usr/bin/python3
"""asset_gen ASSETS_DIR STAGE_DIR

Makes every datafile object of the game and the shipped characters from the style file
(assets/art/style.json) and our own drawing, synthesis and composition code:

  STAGE/loading/  data/loading.dat: palette and logo
  STAGE/data/     data/data.dat: palette, pictures, fonts 50-54 (indices as src/media/data_index.h)
  STAGE/sfx/      data/sfx13.dat: the 22 Ogg Vorbis sounds in the effects table's object order
  STAGE/characters/<name>/        character folders (ready to copy into the game folder)
  STAGE/characters_dat/<name>/    sources of character datafiles (packed by pack_datafile.sh)

Each datafile directory gets a manifest ("TYPE FILE" per line, object order) for pack_datafile.sh.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import draw  # noqa: E402


class Manifest:
    def __init__(self, directory):
        self.dir = directory
        os.makedirs(directory, exist_ok=True)
        self.lines = []

    def add(self, kind, stem, ext):
        name = "%03d_%s.%s" % (len(self.lines), stem, ext)
        self.lines.append("%s %s" % (kind, name))
        return os.path.join(self.dir, name)

    def close(self):
        with open(os.path.join(self.dir, "manifest"), "w") as f:
            f.write("\n".join(self.lines) + "\n")


def save_palette(path, colours):
    img = Image.new("P", (16, 16))
    flat = []
    for c in colours:
        flat += list(c)
    img.putpalette(flat)
    img.putdata(list(range(256)))
    img.save(path, "PCX")


def game_palette():
    """A general 256-colour palette (the game draws in 16-bit; this one serves 8-bit pictures)."""
    pal = [(0, 0, 0)]
    for r in range(6):
        for g in range(7):
            for b in range(6):
                pal.append((r * 51, g * 42, b * 51))
    while len(pal) < 256:
        v = (len(pal) - 253) * 80 if len(pal) >= 253 else 0
        pal.append((v, v, v))
    return pal[:256]


def build_loading(stage):
    import pictures
    m = Manifest(os.path.join(stage, "loading"))
    logo = draw.masked(pictures.loading_logo())
    # An 8-bit logo drawn through the loading palette; index 0 is the transparent colour.
    body = logo.quantize(colors=255, method=Image.MEDIANCUT)
    pal = body.getpalette()[:255 * 3]
    colours = [(255, 0, 255)] + [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)]
    colours += [(0, 0, 0)] * (256 - len(colours))
    src = logo.load()
    idx = body.load()
    out = Image.new("P", logo.size, 0)
    po = out.load()
    for y in range(logo.size[1]):
        for x in range(logo.size[0]):
            po[x, y] = 0 if src[x, y] == (255, 0, 255) else idx[x, y] + 1
    flat = []
    for c in colours:
        flat += list(c)
    out.putpalette(flat)
    save_palette(m.add("PAL", "palette", "pcx"), colours)
    out.save(m.add("BMP", "logo", "bmp"), "BMP")
    m.close()


def build_main(stage):
    import fonts
    import pictures
    m = Manifest(os.path.join(stage, "data"))
    save_palette(m.add("PAL", "palette", "pcx"), game_palette())
    builders = pictures.builders()
    count = max(builders) + 1
    font_paths = {}
    for i in range(1, count):
        if 50 <= i <= 54:
            font_paths[i] = m.add("FONT", "font", "bmp" if i <= 52 else "pcx")
            continue
        if i not in builders:
            raise SystemExit("asset_gen: no picture for object %d" % i)
        draw.save_bmp(builders[i](), m.add("BMP", "image", "bmp"), transparent=i not in pictures.OPAQUE)
    order = iter([font_paths[i] for i in range(50, 55)])
    fonts.build_all(lambda kind, stem, ext: next(order))
    m.close()


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: asset_gen.py ASSETS_DIR STAGE_DIR\n")
        return 2
    assets, stage = sys.argv[1], sys.argv[2]
    with open(os.path.join(assets, "art", "style.json")) as f:
        draw.configure(json.load(f))
    import characters
    import sounds
    build_loading(stage)
    build_main(stage)
    sounds.build_effects(Manifest(os.path.join(stage, "sfx")))
    characters.build(stage, Manifest)
    return 0


if __name__ == "__main__":
    sys.exit(main())
