// A character that passed the start-up scan meets bad files when a game starts: sounds that are
// noise, cut short or folders, music that is no MIDI or a MIDI cut short, a sheet that claims a
// huge picture or is cut short, datafiles whose objects are of the wrong types or whose picture
// objects are huge or cut, or whose objects of any kind claim more than they hold or are built
// wrong (fonts, pictures, sprites, samples, tracks, nested datafiles). A sound that fails stays silent and the rest loads; frames that fail
// make the game not start. Nothing crashes, and nothing leaks (the sanitizer build checks).
#include <allegro.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <zlib.h>

#include "media/character.h"
#include "media/media_support.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

// Each byte is bits 16 to 23 of a linear congruential step, so a given seed always gives the same
// bytes and every noise case is the same on every run.
std::string noise(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (auto &c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

// The parent folders are created first, so a path such as characters/hero/src/huge.png works even
// before anything else has made src.
void put(const std::string &path, const std::string &bytes) {
  fs::create_directories(fs::path(path).parent_path());
  write_bytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// Appends v most significant byte first; for example 13 becomes the bytes 00 00 00 0D.
void be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
}

// Builds only the signature and one header chunk: the length field says 13, which is the 4 width
// bytes, the 4 height bytes and the 5 fixed bytes after them, and the chunk ends with zlib's CRC
// over the type and data. No picture data follows, so a reader sees only the claimed size.
std::string png_claiming(uint32_t w, uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n", body = "IHDR";
  be32(body, w);
  be32(body, h);
  body += std::string("\x08\x02\x00\x00\x00", 5);
  be32(png, 13);
  png += body;
  be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
  return png;
}

// Forms that return a value, so the byte strings below can be built in one expression.
std::string be16s(uint32_t v) { return {char((v >> 8) & 0xff), char(v & 0xff)}; }
std::string be32s(uint32_t v) {
  std::string s;
  be32(s, v);
  return s;
}

// One object as the library stores it, uncompressed, with a name as its tool gives every object
// (a failing object with a property is what crashed the library's reader).
std::string dat_object(const char *type, const std::string &data, uint32_t claimed_size) {
  // The name property carries the 4 bytes OBJ1. After the type, the packed size and the unpacked
  // size are both set to claimed_size, so a caller can claim more bytes than data holds.
  return "propNAME" + be32s(4) + "OBJ1" + std::string(type, 4) + be32s(claimed_size) + be32s(claimed_size) + data;
}
// The honest form, where both sizes equal the length of data.
std::string dat_object(const char *type, const std::string &data) {
  return dat_object(type, data, uint32_t(data.size()));
}

// A hand-made character datafile: a palette and 15 small 8-bit frames, then the extra objects.
std::string character_datafile(const std::vector<std::string> &extra) {
  std::string pal;
  // 256 entries of 4 bytes, 1024 bytes in all; each colour value is i / 4, so it stays between 0
  // and 63.
  for (int i = 0; i < 256; i++) pal += std::string{char(i / 4), char(i / 4), char(63 - i / 4), 0};
  // The object count covers the palette, the 15 frames and the extras; with one extra object it is
  // 17.
  std::string s = "slh.ALL." + be32s(uint32_t(1 + 15 + extra.size())) + dat_object("PAL ", pal);
  // Each frame has depth 8, width 3 and height 2, followed by 6 pixel bytes of value k + 1, so no
  // two frames are alike.
  for (int k = 0; k < 15; k++) s += dat_object("BMP ", be16s(8) + be16s(3) + be16s(2) + std::string(6, char(k + 1)));
  for (const std::string &o : extra) s += o;
  return s;
}

// A datafile of the library holding the files as objects of one type, named as its tool names them.
void pack(const std::string &datafile, const char *type, const std::vector<std::string> &files) {
  const std::string here = fs::current_path().string() + "/";
  // Paths are made absolute because the tool runs with here as its working folder; -t gives every
  // added file the same object type.
  std::vector<std::string> args = {"-a", "-t", type, here + datafile};
  for (const std::string &f : files) args.push_back(here + f);
  const RunResult r = run_program("/usr/bin/dat", args, here);
  // The tool's output is printed only if it fails, which shows why no datafile was made.
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
}

// A good 15-frame sheet, so only the file under test is bad.
void good_sheet(const std::string &path) {
  // 15 frames of 10 pixels with a one-pixel border around each give a width of 1 + 15 * 11 = 166;
  // the height of 14 is 12 frame rows plus a border row above and below.
  BITMAP *b = create_bitmap_ex(24, 1 + 15 * 11, 14);
  clear_to_color(b, makecol24(10, 200, 250));
  // Frame k fills columns 1 + 11k to 10 + 11k and rows 1 to 12, leaving background between the
  // frames.
  for (int k = 0; k < 15; k++) rectfill(b, 1 + k * 11, 1, 10 + k * 11, 12, makecol24(200, 30, 30));
  ASSERT_EQ(save_bitmap(path.c_str(), b, nullptr), 0);
  destroy_bitmap(b);
}

struct Case {
  const char *what;
  std::string text;                        // the character's text file
  std::function<void()> files;             // writes its files into characters/hero/
  bool frames;                             // character_load_frames succeeds
  // Only called when frames is true, so the cases whose frames fail leave it null.
  std::function<bool(const character &)> sounds;  // what the loaded sounds look like
};

TEST(CharacterBadFiles, BadSoundsStaySilentBadFramesStopTheGameNothingCrashes) {
  set_color_depth(16);
  // Loaded pictures are converted to the 16-bit depth set above, whatever depth their files have.
  set_color_conversion(COLORCONV_TOTAL);
  const std::string dir = "characters/hero/";
  auto sheet_and = [&](const std::function<void()> &more) {
    // more is captured by copy so the returned function still holds it after sheet_and returns;
    // dir is captured by reference and lives for the whole test.
    return [&, more] {
      good_sheet(dir + "sheet.png");
      more();
    };
  };
  const Case cases[] = {
      {"an Ogg of noise", "[frames] sheet.png\n[jumplo] a.ogg\n[jumphi] ok.wav\n",
       sheet_and([&] {
         // The noise has an Ogg name, while ok.wav is a real sound, so the check shows that one
         // bad sound leaves the others loaded.
         put(dir + "a.ogg", noise(5000, 1));
         write_wav(dir + "ok.wav", 1, 22050, 100);
       }),
       true, [](const character &c) { return c.jump_lo == nullptr && c.jump_hi != nullptr; }},
      {"an Ogg cut short", "[frames] sheet.png\n[death] cut.ogg\n",
       sheet_and([&] {
         ASSERT_TRUE(write_ogg(dir + "whole.ogg", 1, 22050, 4000));
         const std::vector<unsigned char> whole = read_bytes(dir + "whole.ogg");
         // Only the first third of a valid file is kept. The check accepts either no sound at all
         // or a sound shorter than the whole one.
         write_bytes(dir + "cut.ogg", std::vector<unsigned char>(whole.begin(), whole.begin() + long(whole.size() / 3)));
       }),
       true, [](const character &c) { return c.death == nullptr || c.death->len < 4000; }},
      {"an Ogg that is a folder", "[frames] sheet.png\n[edge] dir.ogg\n",
       sheet_and([&] { fs::create_directories(dir + "dir.ogg"); }), true,
       [](const character &c) { return c.edge == nullptr; }},
      {"a WAV of noise", "[frames] sheet.png\n[pause] p.wav\n", sheet_and([&] { put(dir + "p.wav", noise(3000, 2)); }),
       true, [](const character &c) { return c.pause == nullptr; }},
      {"a MIDI of noise", "[frames] sheet.png\n[bgmusic] m.mid\n",
       sheet_and([&] { put(dir + "m.mid", noise(3000, 3)); }), true,
       [](const character &c) { return c.music_midi == nullptr && c.music == nullptr; }},
      {"a MIDI cut after its header", "[frames] sheet.png\n[bgmusic] m.midi\n",
       sheet_and([&] {
         write_midi(dir + "whole.mid");
         const std::vector<unsigned char> whole = read_bytes(dir + "whole.mid");
         // Only the first 20 bytes are kept, which is enough for a header with nothing after it.
         write_bytes(dir + "m.midi", std::vector<unsigned char>(whole.begin(), whole.begin() + 20));
       }),
       true, [](const character &c) { return c.music == nullptr; }},
      {"music of noise named as Ogg", "[frames] sheet.png\n[bgmusic] m.ogg\n",
       sheet_and([&] { put(dir + "m.ogg", noise(9000, 4)); }), true,
       [](const character &c) { return c.music == nullptr && c.music_midi == nullptr; }},
      {"a sheet claiming a huge picture", "[frames] huge.png\n", [&] { put(dir + "huge.png", png_claiming(40000, 40000)); },
       false, nullptr},
      {"a sheet cut short", "[frames] cut.png\n",
       [&] {
         good_sheet(dir + "whole.png");
         const std::vector<unsigned char> whole = read_bytes(dir + "whole.png");
         write_bytes(dir + "cut.png", std::vector<unsigned char>(whole.begin(), whole.begin() + long(whole.size() * 2 / 3)));
       },
       false, nullptr},
      {"a datafile whose picture object claims a huge picture", "[datafile] d.dat\n",
       [&] {
         put(dir + "src/huge.png", png_claiming(40000, 40000));
         // The huge picture is packed as a PNG object, so the datafile loader, not the sheet
         // loader, meets the claimed size.
         pack(dir + "d.dat", "PNG", {dir + "src/huge.png"});
       },
       false, nullptr},
      {"a datafile whose picture object is cut short", "[datafile] d.dat\n",
       [&] {
         // good_sheet, unlike put, does not create the folder itself.
         fs::create_directories(dir + "src");
         good_sheet(dir + "src/whole.png");
         const std::vector<unsigned char> whole = read_bytes(dir + "src/whole.png");
         write_bytes(dir + "src/cut.png", std::vector<unsigned char>(whole.begin(), whole.begin() + long(whole.size() / 2)));
         pack(dir + "d.dat", "PNG", {dir + "src/cut.png"});
       },
       false, nullptr},
      {"a datafile of plain data objects", "[datafile] d.dat\n",
       [&] {
         put(dir + "src/a", "not a palette");
         put(dir + "src/b", "not a picture");
         // Two objects of the plain data type stand where a palette and pictures are expected.
         pack(dir + "d.dat", "DATA", {dir + "src/a", dir + "src/b"});
       },
       false, nullptr},
      {"a datafile of noise", "[datafile] n.dat\n", [&] { put(dir + "n.dat", noise(20000, 5)); }, false, nullptr},
      // The hand-made datafile of the cases below, undamaged: it loads, and has no sounds.
      {"a hand-made datafile", "[datafile] d.dat\n", [&] { put(dir + "d.dat", character_datafile({})); }, true,
       [](const character &c) { return c.jump_lo == nullptr && c.music == nullptr; }},
      {"a datafile with a font of 0xFF bytes", "[datafile] d.dat\n",
       [&] { put(dir + "d.dat", character_datafile({dat_object("FONT", std::string(64, '\xff'))})); }, false, nullptr},
      {"a datafile with a font of zero bytes", "[datafile] d.dat\n",
       [&] { put(dir + "d.dat", character_datafile({dat_object("FONT", std::string(64, '\0'))})); }, false, nullptr},
      {"a datafile with a font claiming a huge range", "[datafile] d.dat\n",
       [&] {
         // One range is claimed, running from 0x20 to 0x7fffffff, while only 40 bytes of data
         // follow it.
         const std::string font = be16s(0) + be16s(1) + "\x01" + be32s(0x20) + be32s(0x7fffffff) + std::string(40, '\1');
         put(dir + "d.dat", character_datafile({dat_object("FONT", font)}));
       },
       false, nullptr},
      {"a datafile with a font mixing mono and colour ranges", "[datafile] d.dat\n",
       [&] {
         const std::string mono = "\x01" + be32s('A') + be32s('A') + be16s(8) + be16s(2) + "\xff\xff";
         const std::string colour = std::string(1, '\x08') + be32s('B') + be32s('B') + be16s(2) + be16s(2) + "abcd";
         // The header counts two ranges: one written with flag 1 and one with flag 8, so a single
         // font mixes the two kinds.
         put(dir + "d.dat", character_datafile({dat_object("FONT", be16s(0) + be16s(2) + mono + colour)}));
       },
       false, nullptr},
      {"a datafile with a bitmap claiming a huge picture", "[datafile] d.dat\n",
       [&] {
         // A size of 65535 by 65535 is claimed at depth 8, with only 100 bytes behind it.
         const std::string bmp = be16s(8) + be16s(65535) + be16s(65535) + std::string(100, 'x');
         put(dir + "d.dat", character_datafile({dat_object("BMP ", bmp)}));
       },
       false, nullptr},
      {"a datafile with a bitmap of a depth no picture has", "[datafile] d.dat\n",
       [&] {
         put(dir + "d.dat", character_datafile({dat_object("BMP ", be16s(12) + be16s(2) + be16s(2) + std::string(8, 'x'))}));
       },
       false, nullptr},
      {"a datafile with a sample claiming a huge length", "[datafile] d.dat\n",
       [&] {
         // A length of 0x7fffffff is claimed with only 100 bytes present.
         const std::string samp = be16s(8) + be16s(22050) + be32s(0x7fffffff) + std::string(100, 'x');
         put(dir + "d.dat", character_datafile({dat_object("SAMP", samp)}));
       },
       false, nullptr},
      {"a datafile with a MIDI object claiming a huge track", "[datafile] d.dat\n",
       [&] {
         const std::string midi = be16s(120) + be32s(0x7ffffff0) + std::string(100, 'x');
         put(dir + "d.dat", character_datafile({dat_object("MIDI", midi)}));
       },
       false, nullptr},
      {"a datafile with a sprite whose row runs past its width", "[datafile] d.dat\n",
       [&] {
         // The sprite is 2 wide and 1 high, but its data holds a run of 5 bytes.
         const std::string rle = be16s(8) + be16s(2) + be16s(1) + be32s(7) + "\x05" + "abcde" + std::string(1, '\0');
         put(dir + "d.dat", character_datafile({dat_object("RLE ", rle)}));
       },
       false, nullptr},
      {"a datafile holding a datafile with a damaged picture", "[datafile] d.dat\n",
       [&] {
         // The inner datafile counts one object: a 24-bit picture claiming 4000 by 4000 pixels
         // that holds 3 bytes.
         const std::string inner = be32s(1) + dat_object("BMP ", be16s(24) + be16s(4000) + be16s(4000) + "xyz");
         put(dir + "d.dat", character_datafile({dat_object("FILE", inner)}));
       },
       false, nullptr},
      {"a datafile whose last object is cut short", "[datafile] d.dat\n",
       [&] { put(dir + "d.dat", character_datafile({dat_object("DATA", std::string(100, 'x'), 100000)})); }, false,
       nullptr},
      {"a datafile whose palette is cut short", "[datafile] d.dat\n",
       [&] {
         std::string d = character_datafile({});
         // find returns the palette's type field; its two size fields are the 8 bytes after it,
         // and its data starts 12 bytes after it.
         const std::size_t pal = d.find("PAL ");
         d.replace(pal + 4, 8, be32s(768) + be32s(768));
         // 256 of the palette's 1024 bytes are erased, so the object holds 768 bytes and its sizes
         // say 768: it is consistent with itself but shorter than a palette.
         d.erase(pal + 12 + 768, 256);
         put(dir + "d.dat", d);
       },
       false, nullptr},
      {"a datafile with a property of negative size", "[datafile] d.dat\n",
       [&] { put(dir + "d.dat", character_datafile({"propNAME" + be32s(0xffffffff) + dat_object("DATA", "x")})); },
       false, nullptr},
      {"a datafile with an object of the end marker's type", "[datafile] d.dat\n",
       [&] { put(dir + "d.dat", character_datafile({dat_object("\xff\xff\xff\xff", "abcd")})); }, false, nullptr},
      {"a compressed datafile cut short", "[datafile] d.dat\n",
       [&] {
         put(dir + "src.dat", character_datafile({}));
         const std::string here = fs::current_path().string() + "/";
         // -c2 compresses src.dat where it stands, and half of that compressed file becomes d.dat.
         const RunResult r = run_program("/usr/bin/dat", {here + dir + "src.dat", "-c2"}, here);
         ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
         const std::vector<unsigned char> whole = read_bytes(dir + "src.dat");
         write_bytes(dir + "d.dat", std::vector<unsigned char>(whole.begin(), whole.begin() + long(whole.size() / 2)));
       },
       false, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir scratch;
    // Each case gets a fresh ScratchDir, and only after that are its folder and files written.
    fs::create_directories(dir);
    write_text(dir + "hero.txt", k.text);
    k.files();
    character c{};
    // rfind from position 0 tests whether the text starts with [datafile]; only then is 1 passed.
    character_init(&c, "hero", k.text.rfind("[datafile]", 0) == 0 ? 1 : 0);
    EXPECT_EQ(character_load_frames(&c), k.frames);
    if (k.frames) {
      // Sounds are loaded only when the frames loaded, which is the order a game start uses; a bad
      // sound still lets this return true.
      EXPECT_TRUE(character_load_sounds(&c));
      EXPECT_TRUE(k.sounds(c));
    }
    character_free(&c);
    // Even after a failed load, character_free is expected to leave the name as brak.
    EXPECT_STREQ(c.name, "brak");
  }
}

}  // namespace
