"""Our sound effects, synthesised sample by sample (plain Python, no libraries): the 22 objects
of the effects datafile, and the characters' own sounds. Written as 16-bit WAV files; the
datafile packer turns them into Ogg Vorbis."""
import array
import math
import random
import wave

import music

RATE = 22050
TAU = 2 * math.pi


def note_hz(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def tone(freq, seconds, shape="sine", attack=0.005, decay=None, glide_to=None, vibrato=0.0, gain=1.0):
    """One voice. decay: exponential fall time constant in seconds (None = flat with release)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if glide_to is None else freq * (glide_to / freq) ** (i / max(1, n - 1))
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 6 * t)
        phase += f / RATE
        p = phase % 1.0
        if shape == "sine":
            v = math.sin(TAU * p)
        elif shape == "square":
            v = 0.6 if p < 0.5 else -0.6
            v = v * 0.7 + 0.3 * math.sin(TAU * p)  # softened
        elif shape == "tri":
            v = 4 * abs(p - 0.5) - 1
        else:  # bell partials
            v = math.sin(TAU * p) + 0.4 * math.sin(TAU * p * 2.76) * math.exp(-t * 9) + 0.2 * math.sin(TAU * p * 5.4) * math.exp(-t * 14)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay:
            env *= math.exp(-t / decay)
        else:
            env *= min(1.0, (seconds - t) / 0.02)
        out[i] = v * env * gain
    return out


def noise(seconds, cutoff=0.3, decay=0.1, seed=1, gain=1.0, sweep=None):
    """Low-passed noise burst; sweep=(start, end) moves the filter over time."""
    rnd = random.Random(seed)
    n = int(seconds * RATE)
    out = [0.0] * n
    y = 0.0
    for i in range(n):
        t = i / RATE
        a = cutoff if sweep is None else sweep[0] + (sweep[1] - sweep[0]) * i / max(1, n - 1)
        y += a * ((rnd.random() * 2 - 1) - y)
        env = math.exp(-t / decay) if decay else min(1.0, t / 0.05, (seconds - t) / 0.1)
        out[i] = y * env * gain
    return out


def mix(length, *parts):
    """parts: (start seconds, samples, gain)."""
    out = [0.0] * int(length * RATE)
    for start, samples, g in parts:
        o = int(start * RATE)
        for i, v in enumerate(samples):
            if o + i < len(out):
                out[o + i] += v * g
    return out


def normalise(samples, peak=0.85):
    m = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / m for v in samples]


def write_wav(path, samples, rate=RATE, channels=1):
    data = array.array("h", (max(-32767, min(32767, int(v * 32767))) for v in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


# --- the effects ---------------------------------------------------------------------------

def combo(level):
    """Rising arpeggios: higher, longer and brighter with every combo level."""
    base = 64 + level * 2
    steps = [0, 4, 7, 12, 16, 19, 24][:3 + (level + 1) // 2]
    dt = 0.075 - level * 0.003
    parts = []
    for k, s in enumerate(steps):
        parts.append((k * dt, tone(note_hz(base + s), 0.45, "bell", decay=0.18), 0.6))
        if level >= 4:
            parts.append((k * dt, tone(note_hz(base + s + 12), 0.3, "sine", decay=0.1), 0.2))
    end = len(steps) * dt
    parts.append((end, tone(note_hz(base + 24), 0.6, "bell", decay=0.25), 0.5))
    if level >= 7:
        for k in range(6):
            parts.append((end + k * 0.05, tone(note_hz(base + 28 + (k % 3) * 5), 0.2, "sine", decay=0.06), 0.18))
    return normalise(mix(end + 0.7, *parts))


def milestone():
    parts = [(k * 0.09, tone(note_hz(n), 0.8, "bell", decay=0.3), 0.5) for k, n in enumerate((84, 88, 91, 96))]
    parts.append((0.36, tone(note_hz(100), 0.7, "sine", decay=0.2, vibrato=0.01), 0.2))
    return normalise(mix(1.2, *parts))


def hiscore():
    seq = [(0.0, 67, 0.14), (0.15, 72, 0.14), (0.30, 76, 0.14), (0.45, 79, 0.3), (0.78, 76, 0.12), (0.92, 79, 0.6)]
    parts = []
    for start, n, d in seq:
        parts.append((start, tone(note_hz(n), d, "square", attack=0.01), 0.35))
        parts.append((start, tone(note_hz(n - 12), d, "tri", attack=0.01), 0.3))
    parts.append((0.92, tone(note_hz(84), 0.6, "bell", decay=0.3), 0.25))
    return normalise(mix(1.6, *parts))


def deep_fall():
    return normalise(mix(1.5, (0, tone(1100, 1.45, "sine", attack=0.02, glide_to=140, vibrato=0.02), 0.8),
                         (0, noise(1.45, decay=None, sweep=(0.25, 0.02), seed=3), 0.15)))


def hurry_up():
    parts = []
    for k in range(4):
        parts.append((k * 0.24, tone(880 if k % 2 == 0 else 660, 0.22, "square", attack=0.005), 0.5))
    return normalise(mix(1.0, *parts))


def clock():
    tick = mix(0.05, (0, noise(0.04, cutoff=0.7, decay=0.008, seed=4), 0.6), (0, tone(2400, 0.04, "sine", decay=0.01), 0.4))
    tock = mix(0.05, (0, noise(0.04, cutoff=0.5, decay=0.01, seed=5), 0.6), (0, tone(1700, 0.04, "sine", decay=0.012), 0.4))
    return normalise(mix(1.0, (0, tick, 1), (0.18, tock, 1), (0.36, tick, 1),
                         (0.5, tone(note_hz(88), 0.5, "bell", decay=0.2), 0.4)))


def impact():
    return normalise(mix(0.6, (0, tone(90, 0.5, "sine", attack=0.002, glide_to=35, decay=0.15), 1.0),
                         (0, noise(0.4, cutoff=0.15, decay=0.08, seed=6), 0.7),
                         (0.02, noise(0.2, cutoff=0.6, decay=0.03, seed=7), 0.25)))


def landing():
    return normalise(mix(0.1, (0, tone(160, 0.09, "sine", attack=0.001, glide_to=70, decay=0.03), 1.0),
                         (0, noise(0.05, cutoff=0.2, decay=0.01, seed=8), 0.4)), 0.6)


def menu_select():
    return normalise(mix(0.18, (0, tone(note_hz(88), 0.08, "sine", decay=0.05), 0.6),
                         (0.05, tone(note_hz(93), 0.12, "bell", decay=0.05), 0.6)), 0.7)


def menu_move():
    return normalise(tone(1300, 0.045, "sine", attack=0.001, decay=0.012), 0.5)


def leave():
    return normalise(mix(0.7, (0, noise(0.65, decay=None, sweep=(0.02, 0.4), seed=9), 1.0),
                         (0.3, tone(note_hz(79), 0.35, "bell", decay=0.12), 0.3)))


def build_effects(m):
    """The 22 objects of sfx13.dat in object order."""
    table = {0: milestone, 2: "game", 3: "menu", 4: hiscore, 7: deep_fall, 10: hurry_up,
             11: menu_select, 12: menu_move, 13: clock, 14: impact, 16: landing, 19: leave}
    levels = {8: 0, 18: 1, 9: 2, 17: 3, 21: 4, 1: 5, 5: 6, 6: 7, 15: 8, 20: 9}
    for obj in range(22):
        path = m.add("OGG", "sound", "wav")
        if obj in levels:
            write_wav(path, combo(levels[obj]))
        elif table[obj] in ("game", "menu"):
            music.render(table[obj], path)
        else:
            write_wav(path, table[obj]())
    m.close()


# --- character sounds ----------------------------------------------------------------------

def boing(f0, f1, seconds):
    return normalise(mix(seconds + 0.05, (0, tone(f0, seconds, "tri", attack=0.003, glide_to=f1, decay=seconds / 2), 0.8),
                         (0, tone(f0 * 2, seconds, "sine", glide_to=f1 * 2, decay=seconds / 4), 0.25)), 0.7)


def croak(f0, seconds, seed=1):
    n = int(seconds * RATE)
    out = [0.0] * n
    for i in range(n):
        t = i / RATE
        pulse = 1.0 if (t * (f0 + 40 * t / seconds)) % 1.0 < 0.18 else -0.2
        out[i] = pulse * math.sin(math.pi * t / seconds) * (0.6 + 0.4 * math.sin(TAU * 28 * t))
    return normalise(mix(seconds + 0.05, (0, out, 0.7), (0, noise(seconds, cutoff=0.3, decay=None, seed=seed), 0.12)), 0.7)


def character_sounds(kind):
    """name -> samples for the jump, greeting, pause, death and edge sounds."""
    if kind == "hare":
        return {
            "jump_lo": boing(300, 600, 0.16), "jump_med": boing(380, 900, 0.2), "jump_hi": boing(450, 1400, 0.28),
            "greeting": normalise(mix(0.5, (0, tone(note_hz(79), 0.14, "sine", vibrato=0.01), 0.6),
                                      (0.16, tone(note_hz(84), 0.28, "sine", glide_to=note_hz(86), vibrato=0.015), 0.6))),
            "pause": normalise(mix(0.4, (0, tone(note_hz(76), 0.12, "tri"), 0.6), (0.14, tone(note_hz(69), 0.2, "tri", decay=0.1), 0.6))),
            "death": normalise(tone(900, 1.1, "tri", glide_to=180, vibrato=0.03, decay=0.8)),
            "edge": normalise(tone(500, 0.45, "sine", vibrato=0.08, decay=0.3), 0.6),
        }
    return {
        "jump_lo": croak(90, 0.14, 1), "jump_med": croak(120, 0.18, 2), "jump_hi": croak(160, 0.24, 3),
        "greeting": normalise(mix(0.7, (0, croak(110, 0.2, 4), 1), (0.3, croak(140, 0.25, 5), 1))),
        "pause": croak(80, 0.3, 6),
        "death": normalise(mix(1.2, (0, tone(700, 1.1, "square", glide_to=120, decay=0.6), 0.5), (0, croak(70, 0.3, 7), 0.6))),
        "edge": normalise(tone(300, 0.4, "tri", vibrato=0.1, decay=0.3), 0.6),
    }
