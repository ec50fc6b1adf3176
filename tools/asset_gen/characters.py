"""The shipped characters. Hopster (the default) is a folder with a PNG sprite sheet and Ogg
sounds named by his text file; Frida the frog is a character datafile with her frames, her own
sounds and her own music, so both ways of loading a character are in real use."""
import os
import shutil
import subprocess

from PIL import Image

import draw
import hero
import music
import sounds

OGGENC = shutil.which("oggenc") or "/usr/bin/oggenc"


def encode(wav, ogg):
    subprocess.run([OGGENC, "-Q", "-q", "3", "-o", ogg, wav], check=True)
    os.remove(wav)


def hopster(stage):
    name = "hopster_the_hopper"
    folder = os.path.join(stage, "characters", name)
    os.makedirs(folder, exist_ok=True)
    hero.sheet(hero.HOPSTER, os.path.join(folder, "hopster.png"))
    tags = {"jump_lo": "[jumplo]", "jump_med": "[jumpmed]", "jump_hi": "[jumphi]", "greeting": "[greeting]",
            "pause": "[pause]", "death": "[death]", "edge": "[edge]"}
    lines = ["Hopster the Hopper - the hero of Skyhop.",
             "Frames: 15 on one sheet, background colour at (0, 0), magenta is see-through.",
             "",
             "[frames] hopster.png",
             ""]
    for key, samples in sounds.character_sounds("hare").items():
        wav = os.path.join(folder, key + ".wav")
        sounds.write_wav(wav, samples)
        encode(wav, os.path.join(folder, key + ".ogg"))
        lines.append("%s %s.ogg" % (tags[key], key))
    lines.append("")
    lines.append("No [bgmusic]: Hopster climbs to the standard game music.")
    with open(os.path.join(folder, name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def frida(stage, manifest_class):
    name = "frida_the_frog"
    folder = os.path.join(stage, "characters", name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".txt"), "w") as f:
        f.write("Frida the Frog: frames, sounds and her own tune live in one datafile.\n\n"
                "[datafile] frida.dat\n")
    m = manifest_class(os.path.join(stage, "characters_dat", name))
    frames = hero.frames(hero.FRIDA)
    pal_img = Image.new("RGB", (hero.FRAME_W * 15, hero.FRAME_H))
    for i, fr in enumerate(frames):
        pal_img.paste(draw.masked(fr), (i * hero.FRAME_W, 0))
    q = pal_img.quantize(colors=255)
    pal = q.getpalette()[:255 * 3]
    colours = [(255, 0, 255)] + [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)]
    colours += [(0, 0, 0)] * (256 - len(colours))
    img = Image.new("P", (16, 16))
    flat = []
    for c in colours:
        flat += list(c)
    img.putpalette(flat)
    img.putdata(list(range(256)))
    img.save(m.add("PAL", "palette", "pcx"), "PCX")
    for fr in frames:
        draw.save_bmp(fr, m.add("BMP", "frame", "bmp"))
    snd = sounds.character_sounds("frog")
    for key in ("jump_lo", "jump_med", "jump_hi", "greeting", "pause", "death", "edge"):
        sounds.write_wav(m.add("OGG", key, "wav"), snd[key])
    music.render("frog", m.add("OGG", "music", "wav"))
    # A sound object counts only when one more object follows it.
    with open(m.add("DATA", "end", "txt"), "w") as f:
        f.write("end\n")
    m.close()


def build(stage, manifest_class):
    hopster(stage)
    frida(stage, manifest_class)
