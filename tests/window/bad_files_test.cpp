// Every file the game reads from its folder is outside input. Each case starts the real game on
// a folder with one kind of bad file or hostile entry and shows what the game does: it starts and
// quits normally with the fallback its log names, or it refuses to start with a message, never
// a crash or a hang, and the player's files it cannot use are left byte for byte as they were.
// Then the same for a full disk: the saves at quit fail and the previous files stay.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

#include "support/game_run.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

void put(const GameFolder &folder, const std::string &relative, const std::string &bytes) {
  fs::create_directories(fs::path(folder.file(relative)).parent_path());
  FILE *f = std::fopen(folder.file(relative).c_str(), "wb");
  ASSERT_NE(f, nullptr) << relative;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string noise(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (auto &c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

void be32(std::string &s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
}

void png_chunk(std::string &png, const char *type, const std::string &data) {
  be32(png, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()))));
}

// A well-formed PNG header that claims a w x h truecolour picture, with no picture data after it.
std::string png_claiming(uint32_t w, uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  png_chunk(png, "IHDR", ihdr);
  png_chunk(png, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  png_chunk(png, "IEND", "");
  return png;
}

// A picture of one colour: no frame can be found on it.
std::string one_colour_png(const GameFolder &folder) {
  const std::string out = folder.file("one.png");
  command_output({"/usr/bin/convert", "-size", "40x40", "xc:#008080", out});
  return read_file(out);
}

// A datafile of one named font object of 0xFF bytes, which the library's reader fails on and then
// frees the object's name twice.
std::string datafile_with_damaged_font() {
  std::string s = "slh.ALL.";
  be32(s, 1);
  s += "propNAME";
  be32(s, 4);
  s += "FONTFONT";
  be32(s, 64);
  be32(s, 64);
  return s + std::string(64, '\xff');
}

// A datafile of the library whose objects are plain data where a palette and pictures belong.
std::string datafile_of_data_objects(const GameFolder &folder) {
  put(folder, "dat_src/a_palette", "not a palette");
  put(folder, "dat_src/b_frame", "not a picture");
  const std::string out = folder.file("dat_src/wrong.dat");
  command_output({"/usr/bin/dat", "-a", "-t", "DATA", out, folder.file("dat_src/a_palette"), folder.file("dat_src/b_frame")});
  const std::string bytes = read_file(out);
  fs::remove_all(folder.file("dat_src"));
  return bytes;
}

struct Case {
  const char *name;
  std::function<void(const GameFolder &)> setup;
  std::vector<std::string> args;     // command line after the program
  bool starts;                       // true: reaches the menu and quits with 0; false: start-up fails with 1
  std::vector<std::string> logged;   // lines the log must hold, in this order
  std::string told;                  // what a failed start tells the player (standard error)
  std::vector<std::string> kept;     // files that must stay exactly as the case wrote them
};

std::vector<Case> cases() {
  return {
      {"settings file of noise", [](const GameFolder &f) { put(f, "skyhop.cfg", noise(3000, 1)); }, {}, true,
       {"wczyty. config file\n", "Game started 1 times\n", "\nMOJE MENU LOOP\n", "Saving config\nSaving profile"}, "", {}},
      {"empty settings file", [](const GameFolder &f) { put(f, "skyhop.cfg", ""); }, {}, true,
       {"Game started 1 times\n", "\nMOJE MENU LOOP\n"}, "", {}},
      {"huge settings file", [](const GameFolder &f) { put(f, "skyhop.cfg", std::string(4 << 20, 'A')); }, {}, true,
       {"Game started 1 times\n", "\nMOJE MENU LOOP\n"}, "", {}},
      {"settings file that is a folder", [](const GameFolder &f) { fs::create_directories(f.file("skyhop.cfg/x")); },
       {}, true, {"Resetting to default config\n", "\nMOJE MENU LOOP\n", "Saving config\n    *** failed\nSaving profile"},
       "", {}},
      {"profiles that is a file", [](const GameFolder &f) { put(f, "profiles", "my notes"); }, {}, false,
       {"Sprawdzam folder profilu  \n", "  *** failed!\n"}, "Failed to create profile directory.", {"profiles"}},
      {"profile entry that is a file", [](const GameFolder &f) { put(f, "profiles/Ola", "not a folder"); }, {}, true,
       {" created profile 'guest'\n", "\nMOJE MENU LOOP\n"}, "", {"profiles/Ola"}},
      {"guest profile of noise",
       [](const GameFolder &f) { put(f, "profiles/guest/guest.skp", noise(1396, 2)); }, {}, true,
       {" profile not found 'guest'\n", " created profile 'guest'\n", "\nMOJE MENU LOOP\n"}, "", {}},
      {"truncated profile named on the command line",
       [](const GameFolder &f) { put(f, "profiles/Ola/Ola.skp", noise(700, 3)); }, {"profiles/Ola/Ola.skp"}, false,
       {"*** Failed!\n"}, "is not a vaild Skyhop profile.", {"profiles/Ola/Ola.skp"}},
      {"huge profile of the last player",
       [](const GameFolder &f) {
         put(f, "profiles/Ola/Ola.skp", noise(3 << 20, 4));
         put(f, "profiles/Ola/Ola_stats.txt", noise(5000, 5));
       },
       {"profiles/Ola/Ola.skp"}, false, {"*** Failed!\n"}, "is not a vaild Skyhop profile.",
       {"profiles/Ola/Ola.skp", "profiles/Ola/Ola_stats.txt"}},
      {"statistics text that is a folder",
       [](const GameFolder &f) { fs::create_directories(f.file("profiles/guest/guest_stats.txt")); }, {}, false,
       {"failed to create profile guest\n", "  *** failed!\n"}, "Blad tworzenia profilu", {}},
      {"gamepad.txt of noise", [](const GameFolder &f) { put(f, "gamepad.txt", noise(100000, 6)); }, {}, true,
       {"Instaluje  joystick/gamepad\n", "\nMOJE MENU LOOP\n"}, "", {"gamepad.txt"}},
      {"hostile character folders",
       [](const GameFolder &f) {
         put(f, "characters/tags/tags.txt",
             "[unknown] x\n[frames]\tmissing.png\n[frames] ../hopster_the_hopper/hopster.png\n[jumplo] a\n[jumplo] b\n");
         put(f, "characters/cut/cut.txt", "[frames] cut.png\n");
         put(f, "characters/cut/cut.png", read_file(f.file("characters/hopster_the_hopper/hopster.png")).substr(0, 300));
         put(f, "characters/huge/huge.txt", "[frames] huge.png\n");
         put(f, "characters/huge/huge.png", png_claiming(30000, 30000));
         put(f, "characters/plain/plain.txt", "[frames] plain.png\n");
         put(f, "characters/plain/plain.png", one_colour_png(f));
         put(f, "characters/wrongdat/wrongdat.txt", "[datafile] wrong.dat\n");
         put(f, "characters/wrongdat/wrong.dat", datafile_of_data_objects(f));
         put(f, "characters/fontdat/fontdat.txt", "[datafile] font.dat\n");
         put(f, "characters/fontdat/font.dat", datafile_with_damaged_font());
         put(f, "characters/noisedat/noisedat.txt", "[datafile] noise.dat\n");
         put(f, "characters/noisedat/noise.dat", noise(20000, 7));
         put(f, "characters/longline/longline.txt", std::string(2 << 20, 'x'));
         put(f, "characters/stray", "a file among the folders");
       },
       {}, true,
       {"Szukam dostepnych postaci    \n", "Laduje  SFX\n", "\nMOJE MENU LOOP\n"},
       "", {"characters/stray"}},
      {"no usable character",
       [](const GameFolder &f) {
         fs::remove_all(f.file("characters"));
         put(f, "characters/cut/cut.txt", "[frames] cut.png\n");
         put(f, "characters/cut/cut.png", std::string("\x89PNG\r\n\x1a\n", 8));
       },
       {}, false, {" cut: error\n", " *** no characters available\n"}, "No characters available.", {}},
  };
}

TEST(BadFiles, TheGameStartsWithItsFallbackOrRefusesWithAMessageAndKeepsThePlayersFiles) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    GameFolder folder;
    c.setup(folder);
    std::map<std::string, std::string> before;
    for (const auto &k : c.kept) before[k] = folder.read(k);

    GameWindow game(folder, c.args);
    int exit_code = -1;
    if (c.starts) {
      ASSERT_TRUE(game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
      // Escape closes the first-run dialog, the menus and the credits once loading is over.
      for (int i = 0; i < 40 && game.running(); i++) {
        game.press("Escape");
        exit_code = game.wait_exit(1);
      }
      EXPECT_EQ(exit_code, 0) << folder.read("stderr.txt") << folder.read("log.txt");
    } else {
      exit_code = game.wait_exit(60);
      EXPECT_EQ(exit_code, 1) << folder.read("stderr.txt") << folder.read("log.txt");
      EXPECT_NE(folder.read("stderr.txt").find(c.told), std::string::npos) << folder.read("stderr.txt");
    }
    const std::string log = folder.read("log.txt");
    std::size_t at = 0;
    for (const std::string &line : c.logged) {
      const std::size_t found = log.find(line, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
      if (found != std::string::npos) at = found + 1;
    }
    // The character folders are listed in the file system's order.
    if (std::string(c.name) == "hostile character folders") {
      for (const char *line : {" hopster_the_hopper: ok\n", " frida_the_frog: ok\n", " tags: error\n", " cut: error\n",
                               " huge: error\n", " wrongdat: error\n", " fontdat: error\n",
                               " noisedat: error\n", " longline: error\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
      EXPECT_EQ(log.find(" stray:"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Done...\n"), std::string::npos) << log;
    for (const auto &[file, bytes] : before) EXPECT_EQ(folder.read(file), bytes) << file << " changed";
  }
}

// The saves at quit meet a full disk (a file-size limit on the game, so every write past a few
// bytes fails as on a full disk): the settings file, the profile and its statistics and the
// replays stay byte for byte those of the previous run, no temporary is left, and the game
// still quits normally.
TEST(BadFiles, SavesThatMeetAFullDiskKeepThePreviousFiles) {
  GameFolder folder;
  {
    GameWindow first(folder);
    ASSERT_TRUE(first.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    int exit_code = -1;
    for (int i = 0; i < 40 && first.running(); i++) {
      first.press("Escape");
      exit_code = first.wait_exit(1);
    }
    ASSERT_EQ(exit_code, 0) << folder.read("log.txt");
  }
  put(folder, "profiles/guest/replays/best.skr", noise(2212 + 50, 8));
  std::map<std::string, long> files = folder.files();
  files.erase("log.txt");
  files.erase("stderr.txt");
  ASSERT_TRUE(files.count("skyhop.cfg") && files.count("profiles/guest/guest.skp") &&
              files.count("profiles/guest/guest_stats.txt"));
  std::map<std::string, std::string> before;
  for (const auto &[file, size] : files) before[file] = folder.read(file);

  // The limit passes to the game; writes beyond it fail with EFBIG instead of a signal.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 100;
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  GameWindow second(folder);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_TRUE(second.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
  int exit_code = -1;
  for (int i = 0; i < 40 && second.running(); i++) {
    second.press("Escape");
    exit_code = second.wait_exit(1);
  }
  EXPECT_EQ(exit_code, 0) << folder.read("stderr.txt");
  for (const auto &[file, bytes] : before) EXPECT_EQ(folder.read(file), bytes) << file << " changed";
  for (const auto &[file, size] : folder.files())
    EXPECT_EQ(file.find(".tmp"), std::string::npos) << file << " left behind";
}

}  // namespace
