// What a distribution package carries besides the game: the manual page renders without a
// warning and names what a player looks up; the software-centre metadata passes appstreamcli's
// validation with no error or warning, with and without screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

TEST(ManualPage, RendersWithoutWarningsAndNamesWhatAPlayerLooksUp) {
  ASSERT_EQ(access("/usr/bin/man", X_OK), 0) << "man is missing (man-db, installed by scripts/setup.sh tests)";
  const RunResult r = run_program("/usr/bin/man", {"--warnings", "-E", "UTF-8", "-l", SKYHOP_SOURCE_DIR "/packaging/skyhop.6"},
                                  "/", {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "") << "groff's warnings";
  for (const char *text : {"SKYHOP(6)", "NAME", "SYNOPSIS", "EXIT STATUS", "ENVIRONMENT", "FILES", "-check", "-tiny",
                           "-kombos", "-jumps", "-keys", "-sd", "-all", "--help", "--version", "SKYHOP_SCALE",
                           "SKYHOP_HOME", "XDG_DATA_HOME", "/usr/games/skyhop", "/usr/share/games/skyhop",
                           "log.txt", "skyhop.cfg", "<skrcheck_results status=\"error\">", "-export",
                           "videos/NAME.webm", "E makes a video", "-scale 2"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  // Nothing wider than the terminal it was set for.
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = r.out.substr(start, end - start);
    std::size_t columns = 0;
    for (unsigned char ch : line) columns += (ch & 0xC0) != 0x80;  // UTF-8: count characters
    EXPECT_LE(columns, 80u) << line;
  }
}

// On a fresh clone there is no build folder yet: the package command configures one itself and
// then builds what the package needs there. (The build itself is stood in for here: the command
// records what it was asked and stops, so the test costs a configure, not a build.)
TEST(PackageCommand, ConfiguresAFolderThatIsNotConfiguredYet) {
  const fs::path work = fs::temp_directory_path() / ("skyhop-make-deb-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "bin");
  const fs::path asked = work / "build-asked.txt";
  {
    std::FILE *f = std::fopen((work / "bin" / "cmake").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\nif [ \"$1\" = --build ]; then echo \"$*\" > '%s'; exit 3; fi\nexec '%s' \"$@\"\n",
                 asked.c_str(), SKYHOP_CMAKE_COMMAND);
    std::fclose(f);
  }
  fs::permissions(work / "bin" / "cmake", fs::perms::owner_all);
  const fs::path fresh = work / "fresh";
  const std::string path = "PATH=" + (work / "bin").string() + ":" + std::getenv("PATH");
  const RunResult r = run_program(SKYHOP_SOURCE_DIR "/scripts/make_deb.sh", {fresh.string()}, "/", {path}, 300);
  EXPECT_EQ(r.exit_code, 3) << "the stand-in build's status ends it\n" << r.out << r.err;
  EXPECT_TRUE(fs::is_regular_file(fresh / "CMakeCache.txt")) << r.err;
  EXPECT_NE(read_file(fresh / "CMakeCache.txt").find("CMAKE_BUILD_TYPE:STRING=RelWithDebInfo"), std::string::npos);
  const std::string build = read_file(asked.string());
  EXPECT_NE(build.find("--build " + fresh.string()), std::string::npos) << build;
  EXPECT_NE(build.find("skyhop skyhop_check"), std::string::npos) << build;
  fs::remove_all(work);
}

// The game is built with Debian's hardening, as lintian looks for it: every symbol bound at start
// (then the tables read-only) and the fortified string and memory functions.
TEST(PackageCommand, TheGameIsBuiltWithDebiansHardening) {
  if (!SKYHOP_HARDENED_GAME) GTEST_SKIP() << "this tree builds the game without Debian's hardening";
  ASSERT_EQ(access("/usr/bin/readelf", X_OK), 0) << "readelf is missing (binutils)";
  const std::string game = std::string(SKYHOP_GAME_DIR) + "/skyhop";
  const RunResult dynamic = run_program("/usr/bin/readelf", {"--wide", "--dynamic", game}, "/");
  EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << dynamic.out;
  const RunResult headers = run_program("/usr/bin/readelf", {"--wide", "--program-headers", game}, "/");
  EXPECT_NE(headers.out.find("GNU_RELRO"), std::string::npos);
  const RunResult symbols = run_program("/usr/bin/readelf", {"--wide", "--dyn-syms", game}, "/");
  EXPECT_NE(symbols.out.find("_chk@"), std::string::npos) << "no fortified function is called";
}

TEST(Metainfo, PassesTheValidatorWithAndWithoutScreenshots) {
  ASSERT_EQ(access("/usr/bin/appstreamcli", X_OK), 0) << "appstreamcli is missing (appstream, scripts/setup.sh tests)";
  const fs::path dir = fs::temp_directory_path() / ("skyhop-metainfo-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    const char *url;
    int screenshots;
  } cases[] = {{"", 0}, {"https://code.example.org/skyhop/raw/main/", 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("SKYHOP_SCREENSHOT_URL=") + c.url);
    const fs::path file = dir / "org.example.skyhop.metainfo.xml";
    fs::remove(file);
    const RunResult made = run_program(SKYHOP_CMAKE_COMMAND,
                                       {"-DSKYHOP_SOURCE=" SKYHOP_SOURCE_DIR, "-DSKYHOP_METAINFO=" + file.string(),
                                        "-DSKYHOP_VERSION=1.4", "-DSKYHOP_HOMEPAGE=https://skyhop.example.org",
                                        std::string("-DSKYHOP_SCREENSHOT_URL=") + c.url, "-P",
                                        SKYHOP_SOURCE_DIR "/cmake/Metainfo.cmake"},
                                       "/");
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    const std::string xml = read_file(file.string());
    EXPECT_NE(xml.find("<id>org.example.skyhop</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">skyhop.desktop</launchable>"), std::string::npos);
    EXPECT_NE(xml.find("<release version=\"1.4\""), std::string::npos);
    EXPECT_NE(xml.find("<content_rating type=\"oars-1.1\""), std::string::npos);
    int shots = 0;
    for (std::size_t at = 0; (at = xml.find("<screenshot", at)) != std::string::npos; at++)
      shots += xml.compare(at, 12, "<screenshots") != 0;
    EXPECT_EQ(shots, c.screenshots);
    if (c.screenshots) {
      EXPECT_NE(xml.find(std::string(c.url) + "docs/journey/04_playing_f1.png</image>"), std::string::npos) << xml;
    }
    // Offline: the validator would otherwise report every web address as unreachable.
    const RunResult v = run_program("/usr/bin/appstreamcli", {"validate", "--no-net", file.string()}, "/");
    EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
    const std::string lines = "\n" + v.out;
    EXPECT_EQ(lines.find("\nW:"), std::string::npos) << v.out;
    EXPECT_EQ(lines.find("\nE:"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("Validation was successful"), std::string::npos) << v.out;
  }
  fs::remove_all(dir);
}

}  // namespace
