"""Our music: pieces composed here as note lists, written as Standard MIDI files and played by
FluidSynth through the General MIDI soundfont of the timgm6mb-soundfont package. Each piece ends
on a bar line and its reverb tail is folded back onto its start, so it loops without a seam."""
import array
import os
import random
import struct
import subprocess
import tempfile
import wave

SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
RATE = 22050
PPQ = 480


class Song:
    def __init__(self, bpm, bars):
        self.bpm, self.bars = bpm, bars
        self.events = []  # (tick, order, bytes)

    def program(self, ch, prog):
        self.events.append((0, 0, bytes([0xC0 | ch, prog])))

    def volume(self, ch, v):
        self.events.append((0, 0, bytes([0xB0 | ch, 7, v])))

    def note(self, ch, beat, length, n, vel):
        on = int(round(beat * PPQ))
        off = int(round((beat + length) * PPQ)) - 1
        self.events.append((on, 2, bytes([0x90 | ch, n, vel])))
        self.events.append((off, 1, bytes([0x80 | ch, n, 0])))

    def midi(self):
        tempo = 60000000 // self.bpm
        track = bytearray()
        last = 0
        body = [(0, -1, b"\xff\x51\x03" + tempo.to_bytes(3, "big"))] + sorted(self.events)
        for tick, _, data in body:
            track += _varlen(tick - last) + data
            last = tick
        track += _varlen(int(self.bars * 4 * PPQ) - last) + b"\xff\x2f\x00"
        return b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ) + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)


def _varlen(v):
    v = max(0, v)
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


CHORDS = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10)}
NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11, "Bb": 10}


def chord(name):
    root = name.rstrip("m7")
    qual = name[len(root):]
    return NAMES[root], CHORDS[qual]


def melody_phrase(rnd, progression, scale, start_note, beats_per_chord, rhythm_bank):
    """A phrase over the chords: chord tones on strong beats, scale steps between."""
    notes, beat, prev = [], 0.0, start_note
    for name in progression:
        root, tones = chord(name)
        pcs = {(root + t) % 12 for t in tones}
        rhythm = rnd.choice(rhythm_bank)
        b = 0.0
        for length in rhythm:
            if b >= beats_per_chord:
                break
            strong = b == int(b) and int(b) % 2 == 0
            candidates = [n for n in range(prev - 5, prev + 6) if n % 12 in (pcs if strong else scale)]
            candidates = [n for n in candidates if 62 <= n <= 86] or [prev]
            near = sorted(candidates, key=lambda c: abs(c - prev))[:4]
            moving = [c for c in near if c != prev]
            # mostly step or leap a little; repeat a note now and then
            n = rnd.choice(moving) if moving and rnd.random() < 0.8 else rnd.choice(near)
            if rnd.random() < 0.12 and not strong:
                b += length  # a breath
                continue
            notes.append((beat + b, min(length, beats_per_chord - b) * 0.95, n))
            prev = n
            b += length
        beat += beats_per_chord
    return notes, prev


def compose(kind):
    if kind == "menu":
        song, key_scale = Song(100, 32), {0, 2, 4, 5, 7, 9, 10}
        a = ["F", "C", "Dm", "Bb", "F", "C", "Bb", "C"]
        b = ["Dm", "Bb", "F", "C", "Gm", "Bb", "C", "C"]
        form = [a, a, b, a]
        lead, keys, bass, pad = (0, 11), (1, 4), (2, 33), (3, 89)
        rhythms = [[1, 1, 2], [1.5, 0.5, 1, 1], [2, 1, 1], [1, 0.5, 0.5, 2], [3, 1]]
        seed, drum_level = 11, 1
    elif kind == "game":
        song, key_scale = Song(140, 40), {9, 11, 0, 2, 4, 5, 7}
        a = ["Am", "F", "C", "G", "Am", "F", "G", "E"]
        b = ["F", "G", "Em", "Am", "Dm", "F", "G", "G"]
        form = [a, a, b, a, b]
        lead, keys, bass, pad = (0, 80), (1, 0), (2, 38), (3, 48)
        rhythms = [[0.5, 0.5, 1, 1, 1], [1, 0.5, 0.5, 2], [0.5, 0.5, 0.5, 0.5, 2], [1.5, 0.5, 1, 1]]
        seed, drum_level = 23, 2
    else:  # the frog's own tune
        song, key_scale = Song(116, 16), {7, 9, 11, 0, 2, 4, 6}
        a = ["G", "Em", "C", "D", "G", "Em", "C", "D"]
        b = ["C", "D", "G", "Em", "C", "D", "G", "G"]
        form = [a, b]
        lead, keys, bass, pad = (0, 12), (1, 45), (2, 32), (3, 11)
        rhythms = [[1, 1, 1, 1], [0.5, 0.5, 1, 2], [1.5, 0.5, 2]]
        seed, drum_level = 5, 0
    rnd = random.Random(seed)
    for ch, prog in (lead, keys, bass, pad):
        song.program(ch, prog)
    song.volume(lead[0], 100)
    song.volume(keys[0], 80)
    song.volume(bass[0], 100)
    song.volume(pad[0], 60 if kind != "frog" else 50)

    phrases = {}
    bar = 0
    prev = 72
    for section_no, section in enumerate(form):
        key = id(section)
        if key not in phrases:
            phrases[key], prev = melody_phrase(rnd, section, key_scale, prev, 4, rhythms)
        phrase = phrases[key]
        # the repeat of a section varies its last two bars
        if section_no > 0 and form[section_no - 1] is section:
            tail, _ = melody_phrase(rnd, section[-2:], key_scale, phrase[-1][2], 4, rhythms)
            phrase = [n for n in phrase if n[0] < 24] + [(s + 24, l, n) for s, l, n in tail]
        for start, length, n in phrase:
            song.note(lead[0], bar * 4 + start, length, n, 92 if kind != "menu" else 80)
        for i, name in enumerate(section):
            beat = (bar + i) * 4
            root, tones = chord(name)
            base = 48 + root if root < 7 else 36 + root
            voicing = [base + 12 + t for t in tones]
            if kind == "menu":
                for k in range(8):
                    song.note(keys[0], beat + k * 0.5, 0.5, voicing[k % len(voicing)] + (12 if k in (3, 7) else 0), 55)
                song.note(bass[0], beat, 1.5, base - 12, 90)
                song.note(bass[0], beat + 1.5, 0.5, base - 12 + 7, 70)
                song.note(bass[0], beat + 2, 2, base - 12, 85)
            elif kind == "game":
                for k in (0, 1.5, 3):
                    for v in voicing:
                        song.note(keys[0], beat + k, 0.4, v, 60)
                for k in range(8):
                    song.note(bass[0], beat + k * 0.5, 0.45, base - 12 + (12 if k % 4 == 3 else 0), 95)
            else:
                for k in (0, 1, 2, 3):
                    song.note(keys[0], beat + k, 0.3, voicing[k % 3] + 12, 70)
                song.note(bass[0], beat, 1, base - 12, 90)
                song.note(bass[0], beat + 2, 1, base - 12 + 7, 80)
            for v in voicing:
                if kind != "game" or section is b:
                    song.note(pad[0], beat, 4, v, 45)
            # drums on channel 10
            for k in range(8):
                t = beat + k * 0.5
                if drum_level == 0:
                    song.note(9, t, 0.25, 70, 45 + (20 if k % 2 == 0 else 0))  # maracas
                    if k in (3, 7):
                        song.note(9, t, 0.25, 76, 60)  # wood block
                    continue
                song.note(9, t, 0.25, 42, 50 if drum_level == 1 else 70)
                if k in (0, 4) or (drum_level == 2 and k == 5):
                    song.note(9, t, 0.25, 36, 90 if drum_level == 2 else 70)
                if k in (2, 6):
                    song.note(9, t, 0.25, 38 if drum_level == 2 else 37, 85 if drum_level == 2 else 60)
            if i == 0 and drum_level == 2:
                song.note(9, beat, 1, 49, 80)
        bar += len(section)
    return song


def render(kind, path):
    """Writes the piece as a loopable 22050 Hz stereo WAV."""
    song = compose(kind)
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "song.mid")
        raw = os.path.join(tmp, "raw.wav")
        with open(mid, "wb") as f:
            f.write(song.midi())
        subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-F", raw, SOUNDFONT, mid],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with wave.open(raw, "rb") as w:
            channels, rate = w.getnchannels(), w.getframerate()
            data = array.array("h", w.readframes(w.getnframes()))
    frames = int(round(song.bars * 4 * 60 / song.bpm * rate))
    total = frames * channels
    if len(data) < total:
        data.extend([0] * (total - len(data)))
    loop = [float(v) for v in data[:total]]
    for i in range(total, len(data)):  # fold the tail back onto the start
        loop[i - total] += data[i]
    peak = max(1.0, max(abs(v) for v in loop))
    scale = 0.89 * 32767 / peak
    out = array.array("h", (int(v * scale) for v in loop))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(out.tobytes())
