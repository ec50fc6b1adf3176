// `cmake --install` into a private prefix, as a player installs for themself: the game folder
// with the program, its datafiles and characters and an empty screenshots folder; the icon; a desktop entry that names the
// installed program and passes desktop-file-validate; skyhop on the PATH. The installed game
// runs from its own folder and writes there, a reinstall leaves the player's files alone, and a
// prefix the desktop entry could not name safely is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/game_run.h"
#include "support/replay_files.h"

namespace fs = std::filesystem;

namespace {

struct Prefix {
  fs::path path;
  explicit Prefix(const std::string &leaf = "prefix") {
    path = fs::temp_directory_path() / ("skyhop-install-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    path /= leaf;
  }
  ~Prefix() { fs::remove_all(path.parent_path()); }
};

RunResult install_into(const fs::path &prefix) {
  return run_program(SKYHOP_CMAKE_COMMAND, {"--install", SKYHOP_BINARY_DIR, "--prefix", prefix.string()}, "/", {}, 120);
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const fs::path &file) {
  const std::string bytes = read_file(file.string());
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
           int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
  };
  return {be(16), be(20)};
}

TEST(Install, TheGameFolderTheIconAndADesktopEntryThatStartsIt) {
  Prefix prefix;
  const RunResult r = install_into(prefix.path);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const fs::path game = prefix.path / "share/skyhop";

  // The folder as built, file for file, and nothing the game wrote while it ran in build/game.
  const fs::path built = SKYHOP_GAME_DIR;
  for (const char *f : {"skyhop", "data/loading.dat", "data/data.dat", "data/sfx13.dat",
                        "characters/hopster_the_hopper/hopster_the_hopper.txt",
                        "characters/hopster_the_hopper/hopster.png", "characters/frida_the_frog/frida.dat"}) {
    ASSERT_TRUE(fs::is_regular_file(game / f)) << f;
    EXPECT_EQ(read_file((game / f).string()), read_file((built / f).string())) << f;
  }
  for (const char *f : {"log.txt", "skyhop.cfg", "profiles", "characters/.stamp"})
    EXPECT_FALSE(fs::exists(game / f)) << f;
  // F1's folder, empty: pictures taken while playing in build/game are not installed.
  EXPECT_TRUE(fs::is_directory(game / "screenshots"));
  EXPECT_TRUE(fs::is_empty(game / "screenshots"));
  EXPECT_EQ(access((game / "skyhop").c_str(), X_OK), 0);

  // Writable by the one who installed it, every folder of it.
  for (const auto &e : fs::recursive_directory_iterator(game)) {
    if (!e.is_directory()) continue;
    EXPECT_EQ(access(e.path().c_str(), W_OK), 0) << e.path();
  }
  EXPECT_EQ(access(game.c_str(), W_OK), 0);

  for (int size : {48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    EXPECT_EQ(png_size(prefix.path / ("share/icons/hicolor/" + s + "x" + s + "/apps/skyhop.png")), std::make_pair(size, size)) << size;
  }

  const fs::path entry = prefix.path / "share/applications/skyhop.desktop";
  const std::string text = read_file(entry.string());
  EXPECT_NE(text.find("\nExec=\"" + (game / "skyhop").string() + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=" + (prefix.path / "share/icons/hicolor/256x256/apps/skyhop.png").string() + "\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("\nCategories=Game;ArcadeGame;\n"), std::string::npos) << text;
  // The taskbar matches the window's class with the launcher.
  EXPECT_NE(text.find("\nStartupWMClass=skyhop\n"), std::string::npos) << text;
  // The manual page, where man finds it below the prefix.
  EXPECT_TRUE(fs::is_regular_file(prefix.path / "share/man/man6/skyhop.6"));
  if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    const RunResult v = run_program("/usr/bin/desktop-file-validate", {entry.string()}, "/");
    EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
    EXPECT_EQ(v.out + v.err, "");
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (desktop-file-utils, installed by scripts/setup.sh tests)";
  }

  // skyhop on the PATH is a link to the program; started through it, the game works in its own
  // folder: a replay check there writes the log beside the program.
  const fs::path link = prefix.path / "bin/skyhop";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::equivalent(link, game / "skyhop"));
  ASSERT_TRUE(write_test_replay(prefix.path.parent_path().string() + "/", "game.skr", "Ola", 120, 12, 0));
  const RunResult check =
      run_program(link.string(), {"-check", (prefix.path.parent_path() / "game.skr").string()}, "/", {"DISPLAY="});
  EXPECT_EQ(check.exit_code, 0) << check.err;
  EXPECT_NE(check.out.find("skrcheck_results"), std::string::npos) << check.out;
  EXPECT_NE(read_file((game / "log.txt").string()).find("Skyhop v1.4 - log file"), std::string::npos);

  // The verifier beside the link: a program of its own that loads no game, X11 or sound library
  // (statically linked, or the C and C++ runtimes at most) and reads a relative name from the
  // folder it starts in, with the game's report.
  const fs::path verifier = prefix.path / "bin/skyhop-check";
  ASSERT_TRUE(fs::is_regular_file(verifier));
  EXPECT_FALSE(fs::is_symlink(verifier));
  EXPECT_EQ(access(verifier.c_str(), X_OK), 0);
  const RunResult ldd = run_program("/usr/bin/ldd", {verifier.string()}, "/");
  if (ldd.out.find("not a dynamic executable") == std::string::npos &&
      ldd.err.find("not a dynamic executable") == std::string::npos) {
    ASSERT_EQ(ldd.exit_code, 0) << ldd.err;
    std::istringstream lines(ldd.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string library;
      words >> library;
      // The C library and its parts, the C++ runtime, and the sanitizers' runtimes in their build.
      bool runtime = library.find("ld-linux") != std::string::npos;
      for (const char *prefix : {"linux-vdso", "libc.so", "libm.so", "libdl.so", "libpthread.so", "librt.so",
                                 "libstdc++", "libgcc_s", "libasan", "libubsan"})
        runtime = runtime || library.rfind(prefix, 0) == 0;
      EXPECT_TRUE(runtime) << "skyhop-check loads " << line;
    }
  }
  const RunResult relative = run_program(verifier.string(), {"game.skr"}, prefix.path.parent_path().string());
  EXPECT_EQ(relative.exit_code, 0) << relative.out << relative.err;
  EXPECT_EQ(relative.out, check.out);

  // A reinstall over a played folder replaces the game's own files and nothing of the player's.
  fs::create_directories(game / "profiles/Ola/replays");
  const std::string cfg = "settings bytes", skp = "profile bytes", skr = "replay bytes";
  auto put = [&](const fs::path &p, const std::string &b) {
    FILE *f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  };
  put(game / "skyhop.cfg", cfg);
  put(game / "profiles/Ola/Ola.skp", skp);
  put(game / "profiles/Ola/replays/best.skr", skr);
  const RunResult again = install_into(prefix.path);
  ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(read_file((game / "skyhop.cfg").string()), cfg);
  EXPECT_EQ(read_file((game / "profiles/Ola/Ola.skp").string()), skp);
  EXPECT_EQ(read_file((game / "profiles/Ola/replays/best.skr").string()), skr);
  EXPECT_TRUE(fs::is_symlink(link));
}

// A path the desktop would read as more than a file name (a quote ending the argument, a dollar
// or backquote for a shell, a percent field code, a line break starting a new key) is refused:
// the install fails and writes no entry.
TEST(Install, APrefixTheDesktopEntryCannotNameSafelyIsRefused) {
  for (const char *leaf : {"a\"b", "a$b", "a`b", "a%fb", "a\nExec=x"}) {
    Prefix prefix(leaf);
    const RunResult r = install_into(prefix.path);
    EXPECT_NE(r.exit_code, 0) << leaf;
    EXPECT_NE((r.out + r.err).find("cannot name safely"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(prefix.path / "share/applications/skyhop.desktop")) << leaf;
  }
}

// The package's layout (the install component a Debian package is made from): the program in
// /usr/games, its data in /usr/share/games/skyhop, where the program finds it; the desktop entry
// naming the icon by its theme name; the manual page compressed; the metadata; the package's own
// documents; and nothing of the user's install (no game folder with the program in it, no link).
TEST(Install, TheDebianLayoutPutsTheProgramInGamesAndItsDataInSharedGames) {
  Prefix stage;
  const RunResult r = run_program(SKYHOP_CMAKE_COMMAND, {"--install", SKYHOP_BINARY_DIR, "--component", "deb", "--prefix", "/usr"},
                                  "/", {"DESTDIR=" + stage.path.string()}, 120);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const fs::path usr = stage.path / "usr", data = usr / "share/games/skyhop", built = SKYHOP_GAME_DIR;
  EXPECT_EQ(read_file((usr / "games/skyhop").string()), read_file((built / "skyhop").string()));
  EXPECT_EQ(access((usr / "games/skyhop").c_str(), X_OK), 0);
  for (const char *f : {"data/loading.dat", "data/data.dat", "data/sfx13.dat",
                        "characters/hopster_the_hopper/hopster_the_hopper.txt", "characters/frida_the_frog/frida.dat"}) {
    ASSERT_TRUE(fs::is_regular_file(data / f)) << f;
    EXPECT_EQ(read_file((data / f).string()), read_file((built / f).string())) << f;
  }
  for (const char *f : {"log.txt", "skyhop.cfg", "profiles", "screenshots", "skyhop", "characters/.stamp"})
    EXPECT_FALSE(fs::exists(data / f)) << f;
  for (const char *f : {"bin/skyhop", "share/skyhop", "share/man/man6/skyhop.6"})
    EXPECT_FALSE(fs::exists(usr / f)) << f;
  for (int size : {48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    EXPECT_EQ(png_size(usr / ("share/icons/hicolor/" + s + "x" + s + "/apps/skyhop.png")), std::make_pair(size, size));
  }
  const std::string page = read_file((usr / "share/man/man6/skyhop.6.gz").string());
  EXPECT_EQ(page.compare(0, 2, "\x1f\x8b"), 0) << "gzip";
  EXPECT_TRUE(fs::is_regular_file(usr / "share/metainfo/org.example.skyhop.metainfo.xml"));
  EXPECT_TRUE(fs::is_regular_file(usr / "share/doc/skyhop/copyright"));
  EXPECT_TRUE(fs::is_regular_file(usr / "share/doc/skyhop/changelog.gz"));

  const fs::path entry = usr / "share/applications/skyhop.desktop";
  const std::string text = read_file(entry.string());
  EXPECT_NE(text.find("\nExec=/usr/games/skyhop\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=skyhop\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nStartupWMClass=skyhop\n"), std::string::npos) << text;
  const RunResult v = run_program("/usr/bin/desktop-file-validate", {entry.string()}, "/");
  EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
  EXPECT_EQ(v.out + v.err, "");

  // Started from its games folder, the program works in the data folder: a replay check there
  // runs and writes its log beside data/ (the staged tree belongs to us here).
  ASSERT_TRUE(write_test_replay(stage.path.parent_path().string() + "/", "game.skr", "Ola", 120, 12, 0));
  const RunResult check = run_program((usr / "games/skyhop").string(),
                                      {"-check", "-tiny", (stage.path.parent_path() / "game.skr").string()}, "/",
                                      {"DISPLAY="});
  EXPECT_EQ(check.exit_code, 0) << check.err;
  EXPECT_NE(check.out.find("<skrcheck_results file_status=\"ok\""), std::string::npos) << check.out;
  EXPECT_NE(read_file((data / "log.txt").string()).find("Skyhop v1.4 - log file"), std::string::npos);
  EXPECT_FALSE(fs::exists(usr / "games/log.txt"));
}

}  // namespace
