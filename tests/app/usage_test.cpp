// `skyhop --help` and `skyhop --version`, run as a player runs them: the answer on standard
// output, exit status 0, and nothing else happens: no window (a display is offered and left
// unused), no file made or changed in the game's folder, the previous start's log untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/usage.h"
#include "support/game_run.h"

namespace {

TEST(UsageOption, HelpAndVersionAnswerAndTouchNothing) {
  struct Case {
    const char *argument;
    const char *first_line;  // how the answer starts
  } cases[] = {
      {"--version", "skyhop 1.4\n"},
      {"--help", "Usage: skyhop [FILE]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argument);
    GameFolder folder;
    const std::string earlier_log = "Skyhop v1.4 - log file\n----------------------------\nan earlier start\n";
    {
      FILE *f = std::fopen(folder.file("log.txt").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs(earlier_log.c_str(), f);
      std::fclose(f);
    }
    const auto before = folder.files();
    // A display that does not exist: a program that tried to open one would fall back to the
    // no-display driver and start up (writing the log), not end here.
    const RunResult r = run_game(folder, {c.argument}, {"DISPLAY=:9999", "SKYHOP_HEADLESS=1"}, 20);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.compare(0, std::string(c.first_line).size(), c.first_line), 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(folder.read("log.txt"), earlier_log);
    EXPECT_EQ(folder.files(), before);
  }
}

TEST(UsageOption, TheVersionIsOneLineAndTheHelpNamesEveryOption) {
  GameFolder folder;
  EXPECT_EQ(run_game(folder, {"--version"}, {"DISPLAY="}).out, "skyhop 1.4\n");
  const std::string help = run_game(folder, {"--help"}, {"DISPLAY="}).out;
  for (const char *option : {"-check", "-tiny", "-jumps", "-kombos", "-keys", "-sd", "-all", "--help", "--version",
                             "SKYHOP_SCALE", "skyhop(6)"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Short enough for a terminal without scrolling, and no line wider than 80 columns.
  std::size_t lines = 0, start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1, lines++)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  EXPECT_LE(lines, 24u);
}

// Only the first argument, spelled exactly, is such a question; everything else goes to the game.
TEST(UsageOption, OnlyTheExactFirstArgumentIsAnswered) {
  struct Case {
    std::vector<const char *> argv;
    bool answered;
  } cases[] = {
      {{"skyhop", "--help"}, true},
      {{"skyhop", "--version"}, true},
      {{"skyhop", "--help", "replay.skr"}, true},
      {{"skyhop"}, false},
      {{"skyhop", "-help"}, false},
      {{"skyhop", "--HELP"}, false},
      {{"skyhop", "--versions"}, false},
      {{"skyhop", "-check", "--help"}, false},  // the check's own reading answers it
      {{"skyhop", "replay.skr", "--version"}, false},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv;
    for (const char *a : c.argv) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(answer_usage_option(int(c.argv.size()), argv.data(), out), c.answered)
        << (c.argv.size() > 1 ? c.argv[1] : "(none)");
    EXPECT_EQ(std::ftell(out) > 0, c.answered);
    std::fclose(out);
  }
}

}  // namespace
