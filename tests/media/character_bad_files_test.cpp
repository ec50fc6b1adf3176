// A character that passed the start-up scan meets bad files when a game starts: sounds that are
// noise, cut short or folders, music that is no MIDI or a MIDI cut short, a sheet that claims a
// huge picture or is cut short, datafiles whose objects are of the wrong types or whose picture
// objects are huge or cut. A sound that fails stays silent and the rest loads; frames that fail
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

std::string noise(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (auto &c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

void put(const std::string &path, const std::string &bytes) {
  fs::create_directories(fs::path(path).parent_path());
  write_bytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
}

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

// A datafile of the library holding the files as objects of one type, named as its tool names them.
void pack(const std::string &datafile, const char *type, const std::vector<std::string> &files) {
  const std::string here = fs::current_path().string() + "/";
  std::vector<std::string> args = {"-a", "-t", type, here + datafile};
  for (const std::string &f : files) args.push_back(here + f);
  const RunResult r = run_program("/usr/bin/dat", args, here);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
}

// A good 15-frame sheet, so only the file under test is bad.
void good_sheet(const std::string &path) {
  BITMAP *b = create_bitmap_ex(24, 1 + 15 * 11, 14);
  clear_to_color(b, makecol24(10, 200, 250));
  for (int k = 0; k < 15; k++) rectfill(b, 1 + k * 11, 1, 10 + k * 11, 12, makecol24(200, 30, 30));
  ASSERT_EQ(save_bitmap(path.c_str(), b, nullptr), 0);
  destroy_bitmap(b);
}

struct Case {
  const char *what;
  std::string text;                        // the character's text file
  std::function<void()> files;             // writes its files into characters/hero/
  bool frames;                             // character_load_frames succeeds
  std::function<bool(const character &)> sounds;  // what the loaded sounds look like
};

TEST(CharacterBadFiles, BadSoundsStaySilentBadFramesStopTheGameNothingCrashes) {
  set_color_depth(16);
  set_color_conversion(COLORCONV_TOTAL);
  const std::string dir = "characters/hero/";
  auto sheet_and = [&](const std::function<void()> &more) {
    return [&, more] {
      good_sheet(dir + "sheet.png");
      more();
    };
  };
  const Case cases[] = {
      {"an Ogg of noise", "[frames] sheet.png\n[jumplo] a.ogg\n[jumphi] ok.wav\n",
       sheet_and([&] {
         put(dir + "a.ogg", noise(5000, 1));
         write_wav(dir + "ok.wav", 1, 22050, 100);
       }),
       true, [](const character &c) { return c.jump_lo == nullptr && c.jump_hi != nullptr; }},
      {"an Ogg cut short", "[frames] sheet.png\n[death] cut.ogg\n",
       sheet_and([&] {
         ASSERT_TRUE(write_ogg(dir + "whole.ogg", 1, 22050, 4000));
         const std::vector<unsigned char> whole = read_bytes(dir + "whole.ogg");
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
         pack(dir + "d.dat", "PNG", {dir + "src/huge.png"});
       },
       false, nullptr},
      {"a datafile whose picture object is cut short", "[datafile] d.dat\n",
       [&] {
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
         pack(dir + "d.dat", "DATA", {dir + "src/a", dir + "src/b"});
       },
       false, nullptr},
      {"a datafile of noise", "[datafile] n.dat\n", [&] { put(dir + "n.dat", noise(20000, 5)); }, false, nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir scratch;
    fs::create_directories(dir);
    write_text(dir + "hero.txt", k.text);
    k.files();
    character c{};
    character_init(&c, "hero", k.text.rfind("[datafile]", 0) == 0 ? 1 : 0);
    EXPECT_EQ(character_load_frames(&c), k.frames);
    if (k.frames) {
      EXPECT_TRUE(character_load_sounds(&c));
      EXPECT_TRUE(k.sounds(c));
    }
    character_free(&c);
    EXPECT_STREQ(c.name, "brak");
  }
}

}  // namespace
