#!/usr/bin/env python3
"""Draws the score server's pixel art (the character and a floor tile) and writes it as PNG bytes
into src/server/page_art.cpp, so the server carries its pictures inside the program.

Run from the repository's root after changing a picture: python3 tools/server_art.py
Standard library only (zlib, struct)."""
import struct
import sys
import zlib

# The game's colours: outline, fur, belly, scarf, eye; grass, soil, soil shade.
PALETTE = {
    '.': None,
    'k': (0x33, 0x1c, 0x14),
    'o': (0xff, 0xa2, 0x42),
    'd': (0xc7, 0x80, 0x54),
    'b': (0xfc, 0xce, 0xb0),
    'r': (0xd8, 0x3a, 0x2e),
    'w': (0xff, 0xf7, 0xed),
    'g': (0x7f, 0xc0, 0x3a),
    'G': (0x5d, 0x93, 0x24),
    's': (0x90, 0x68, 0x34),
    'S': (0x5c, 0x45, 0x36),
    'y': (0xff, 0xe0, 0x5a),
}

CHARACTER = [
    "....kk....kk....",
    "...kok...kok....",
    "...kok...kok....",
    "...kook.kook....",
    "..kooooooooook..",
    "..koowkoooowkok.",
    "..koowkoooowkok.",
    "..kooooddoooook.",
    "...kooobboook...",
    "..krrrrrrrrrk...",
    ".krrrkbbbbkrrk..",
    ".kk.kobbbbokrk..",
    "....kobbbbok.k..",
    "....koooooook...",
    "....kook.kook...",
    "....kkk...kkk...",
]

FLOOR = [
    "gggyggggggggyggg",
    "gGggggGgggggggGg",
    "GGGGGGGGGGGGGGGG",
    "ssssSsssssssSsss",
    "sssssssSssssssss",
    "SsssssssssSsssss",
    "ssSsssssssssssSs",
    "SSSSSSSSSSSSSSSS",
]


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b''
    for row in rows:
        assert len(row) == width, row
        raw += b'\x00'
        for ch in row:
            c = PALETTE[ch]
            raw += bytes((0, 0, 0, 0)) if c is None else bytes(c + (255,))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def literal(data):
    lines, line = [], ''
    for b in data:
        piece = '\\x%02x' % b
        if len(line) + len(piece) > 96:
            lines.append('    "' + line + '"')
            line = ''
        line += piece
    lines.append('    "' + line + '"')
    return '\n'.join(lines)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'src/server/page_art.cpp'
    pictures = [('art_character_png', png(CHARACTER)), ('art_floor_png', png(FLOOR))]
    text = ('// Written by tools/server_art.py from the pictures drawn there; change them there.\n'
            '#include "server/pages.h"\n\n')
    for name, data in pictures:
        text += ('const std::string &%s() {\n  static const std::string bytes(\n%s,\n      %d);\n  return bytes;\n}\n\n'
                 % (name, literal(data), len(data)))
    with open(out, 'w') as f:
        f.write(text.rstrip('\n') + '\n')


if __name__ == '__main__':
    main()
