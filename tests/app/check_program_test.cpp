// skyhop-check, the verifier for score servers, against `skyhop -check`: the same bytes on standard
// output and the same exit code for good replays, games that do not match and the files the check
// refuses; names relative to the caller's folder; several files in one call; and a process that
// writes nothing but its reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "check/check.h"
#include "check/check_run.h"
#include "game/bot.h"
#include "check/check_command.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

const std::string VERIFIER = std::string(SKYHOP_GAME_DIR) + "/skyhop-check";
constexpr int SAFETY_TIMEOUT_SECONDS = 30;

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

std::vector<uint8_t> signed_bytes(replay &r) {
  r.checksum = replay_checksum(r);
  return replay_to_bytes(r);
}

// A short scripted game under the classic rules.
replay_ptr scripted_game(int32_t seed) {
  recorded_game game = record_scripted_game(seed, classic_settings(1), "Ola",
                                            {{0x10, 30}, {0x12, 40}, {0x11, 60}, {0x10, 200}, {0x12, 100}}, 3000);
  return game.ended ? std::move(game.rec) : nullptr;
}

// The simulation's bot for `bot_ticks` ticks under the given rules; the idle player then falls.
replay_ptr bot_game(int32_t seed, const game_settings &settings, int64_t bot_ticks) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      seed, settings, "Bot",
      [&](const game_state &g, uint8_t &flags) {
        if (played++ >= bot_ticks) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
  return game.ended ? std::move(game.rec) : nullptr;
}

// What the check of a file gives, worked out in this process: its report, or its error line.
std::string expected_output(const std::string &path, const report_options &options) {
  replay_ptr r(load_replay(path));
  return r ? check_replay(*r, options) : check_error_line(path);
}

// The files a score server meets: replays that match, one whose claims the rules do not give, and
// what the check refuses.
class CheckProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(VERIFIER.c_str(), X_OK), 0) << VERIFIER;
    uploads = game.path + "/uploads/";
    fs::create_directories(uploads);

    replay_ptr classic = scripted_game(77);
    ASSERT_TRUE(classic);
    const std::vector<uint8_t> classic_bytes = signed_bytes(*classic);
    write_bytes(uploads + "classic.skr", classic_bytes);

    replay_ptr custom = bot_game(5, {0, 3, 2, 0, 1, 1}, 1500);
    ASSERT_TRUE(custom);
    write_bytes(uploads + "custom.skr", signed_bytes(*custom));

    // Claims a floor more than was reached, signed again: it loads and does not match.
    replay_ptr claims = scripted_game(78);
    ASSERT_TRUE(claims);
    claims->floor += 1;
    write_bytes(uploads + "claims_more.skr", signed_bytes(*claims));

    std::vector<uint8_t> bytes = classic_bytes;
    bytes[74] ^= 0x40;  // the claimed score, not signed again
    write_bytes(uploads + "edited.skr", bytes);
    bytes = classic_bytes;
    bytes[4] = '3';  // SKR130: the previous format
    write_bytes(uploads + "older.skr", bytes);
    bytes = classic_bytes;
    bytes.resize(bytes.size() / 2);
    write_bytes(uploads + "cut.skr", bytes);
    write_bytes(uploads + "empty.skr", {});
    bytes = classic_bytes;
    bytes[6] = bytes[7] = bytes[8] = 0xff;
    bytes[9] = 0x7f;  // an entry count of two thousand million
    write_bytes(uploads + "huge_count.skr", bytes);
    ASSERT_EQ(mkfifo((uploads + "waiting.skr").c_str(), 0600), 0);  // nobody writes to it
    ASSERT_EQ(mkfifo((uploads + "two\nlines.skr").c_str(), 0600), 0);
    fs::create_directories(uploads + "folder.skr");
  }

  GameFolder game;
  std::string uploads;
};

TEST_F(CheckProgram, SameOutputAndExitCodeAsTheGame) {
  struct case_t {
    std::string file;
    int exit_code;
  };
  const case_t cases[] = {
      {uploads + "classic.skr", 0},   {uploads + "custom.skr", 0},     {uploads + "claims_more.skr", 0},
      {uploads + "edited.skr", 1},    {uploads + "older.skr", 1},      {uploads + "cut.skr", 1},
      {uploads + "empty.skr", 1},     {uploads + "huge_count.skr", 1}, {uploads + "waiting.skr", 1},
      {uploads + "two\nlines.skr", 1}, {uploads + "folder.skr", 1},    {uploads + "missing.skr", 1},
      {"/dev/null", 1},               {"/dev/zero", 1},
  };
  struct options_t {
    std::vector<std::string> args;
    report_options report;
  };
  const options_t option_sets[] = {
      {{"-all"}, {true, true, true, true, false}},
      {{"-TINY"}, {.tiny = true}},
      {{"-Kombos", "-keys"}, {.combos = true, .keys = true}},
      {{}, {}},
  };
  for (const case_t &c : cases) {
    for (const options_t &o : option_sets) {
      std::vector<std::string> game_args = {"-check"};
      game_args.insert(game_args.end(), o.args.begin(), o.args.end());
      game_args.push_back(c.file);
      std::vector<std::string> verifier_args = o.args;
      verifier_args.push_back(c.file);
      const std::string what = c.file + " " + (o.args.empty() ? "" : o.args[0]);

      const RunResult from_game = run_game(game, game_args, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
      const RunResult from_verifier = run_program(VERIFIER, verifier_args, "/", {}, SAFETY_TIMEOUT_SECONDS);
      EXPECT_EQ(from_verifier.exit_code, c.exit_code) << what;
      EXPECT_EQ(from_game.exit_code, c.exit_code) << what;
      EXPECT_EQ(from_verifier.out, expected_output(c.file, o.report)) << what;
      EXPECT_EQ(from_verifier.out, from_game.out) << what;
      EXPECT_EQ(from_verifier.err, "") << what;
    }
  }
  // No file at all: the error line with an empty name; the verifier adds its usage on standard
  // error.
  const RunResult no_file_game = run_game(game, {"-check", "-tiny"}, {"DISPLAY="});
  const RunResult no_file = run_program(VERIFIER, {"-tiny"}, "/");
  EXPECT_EQ(no_file.exit_code, 1);
  EXPECT_EQ(no_file_game.exit_code, 1);
  EXPECT_EQ(no_file.out, check_error_line(""));
  EXPECT_EQ(no_file.out, no_file_game.out);
  EXPECT_NE(no_file.err.find("usage: skyhop-check"), std::string::npos) << no_file.err;

  // The claims the rules do not give are a mismatch, not a refusal.
  const RunResult tiny = run_program(VERIFIER, {"-tiny", uploads + "claims_more.skr"}, "/");
  EXPECT_NE(tiny.out.find("<result>mismatch</result>"), std::string::npos) << tiny.out;
}

// A server runs the check in its upload folder and names the file relatively: both programs read
// it from there, and the game still finds a name that only its own folder holds.
TEST_F(CheckProgram, RelativeNamesAreTheCallers) {
  const std::string expected = expected_output(uploads + "classic.skr", {true, true, true, true, false});
  const RunResult verifier = run_program(VERIFIER, {"-all", "classic.skr"}, uploads);
  EXPECT_EQ(verifier.exit_code, 0) << verifier.out;
  EXPECT_EQ(verifier.out, expected);
  const RunResult from_game = run_program(game.file("skyhop"), {"-check", "-all", "classic.skr"}, uploads, {"DISPLAY="});
  EXPECT_EQ(from_game.exit_code, 0) << from_game.out;
  EXPECT_EQ(from_game.out, expected);
  // One folder up, with the folder in the name.
  const RunResult up = run_program(game.file("skyhop"), {"-check", "-all", "uploads/classic.skr"}, game.path, {"DISPLAY="});
  EXPECT_EQ(up.out, expected);

  // Only in the game's folder: the game reads it from there as before; the verifier has no folder
  // but the caller's.
  fs::copy_file(uploads + "classic.skr", game.file("only_here.skr"));
  const std::string elsewhere = game.path + "/characters";
  const RunResult game_folder = run_program(game.file("skyhop"), {"-check", "-all", "only_here.skr"}, elsewhere, {"DISPLAY="});
  EXPECT_EQ(game_folder.exit_code, 0);
  EXPECT_EQ(game_folder.out, expected);
  const RunResult not_there = run_program(VERIFIER, {"-all", "only_here.skr"}, elsewhere);
  EXPECT_EQ(not_there.exit_code, 1);
  EXPECT_EQ(not_there.out, check_error_line("only_here.skr"));

  // A replay to watch, named relatively, loads from the caller's folder too: without a display
  // the start then fails for want of a screen, not for a file that is no profile.
  const RunResult watch = run_program(game.file("skyhop"), {"classic.skr"}, uploads, {"DISPLAY="});
  EXPECT_EQ(watch.exit_code, 1);
  EXPECT_EQ(watch.err.find("is not a vaild Skyhop profile"), std::string::npos) << watch.err;
  EXPECT_NE(game.read("log.txt").find("Loading classic.skr"), std::string::npos);
  const RunResult no_such = run_program(game.file("skyhop"), {"nothing.skr"}, uploads, {"DISPLAY="});
  EXPECT_NE(no_such.err.find("The file\n<nothing.skr>\nis not a vaild Skyhop profile."), std::string::npos)
      << no_such.err;
}

// Several files in one call: each report preceded by its file line, in the order given; exit code
// 1 when any did not load; one file alone as before, unless -names asks for its line too.
TEST_F(CheckProgram, SeveralFilesInOneCall) {
  const report_options tiny{.tiny = true};
  auto block = [&](const std::string &name) { return check_file_line(name) + expected_output(uploads + name, tiny); };
  struct case_t {
    std::vector<std::string> args;
    std::string out;
    int exit_code;
  };
  const case_t cases[] = {
      {{"-tiny", "classic.skr", "custom.skr"}, block("classic.skr") + block("custom.skr"), 0},
      {{"custom.skr", "-tiny", "missing.skr", "claims_more.skr", "two\nlines.skr"},
       block("custom.skr") + block("missing.skr") + block("claims_more.skr") + block("two\nlines.skr"), 1},
      {{"-tiny", "-names", "classic.skr"}, block("classic.skr"), 0},
      {{"-tiny", "classic.skr", "classic.skr"}, block("classic.skr") + block("classic.skr"), 0},
  };
  for (const case_t &c : cases) {
    const RunResult verifier = run_program(VERIFIER, c.args, uploads, {}, SAFETY_TIMEOUT_SECONDS);
    EXPECT_EQ(verifier.exit_code, c.exit_code) << c.args[1];
    EXPECT_EQ(verifier.out, c.out);
    std::vector<std::string> game_args = c.args;
    game_args.insert(game_args.begin(), "-check");
    const RunResult from_game = run_program(game.file("skyhop"), game_args, uploads, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
    EXPECT_EQ(from_game.exit_code, c.exit_code) << c.args[1];
    EXPECT_EQ(from_game.out, c.out);
  }
  // The file line names the file as given, folder included, escaped as the error line escapes.
  EXPECT_EQ(check_file_line("up/two\nlines<&>.skr"),
            "<skrcheck_file>up/two&#10;lines&lt;&amp;&gt;.skr</skrcheck_file>\n");
}

// A command line the check does not take is refused whole, by both programs alike: exit code 2,
// nothing on standard output, the complaint and the usage on standard error. "--" ends the options,
// so a file whose name starts with "-" is checked, and two names that differ only by a control
// byte or a broken UTF-8 byte get lines that tell them apart.
TEST_F(CheckProgram, UnknownOptionsAreRefusedAndDoubleDashEndsThem) {
  fs::copy_file(uploads + "classic.skr", uploads + "-x.skr");
  fs::copy_file(uploads + "classic.skr", uploads + "ctl.skr");
  fs::copy_file(uploads + "classic.skr", uploads + "ctl\x01.skr");
  fs::copy_file(uploads + "classic.skr", uploads + "ctl\xff.skr");
  const report_options tiny{.tiny = true};
  const std::string report = expected_output(uploads + "classic.skr", tiny);
  struct case_t {
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;  // err: a part of standard error
  };
  const case_t cases[] = {
      {{"-tiny", "classic.skr", "-x.skr"}, 2, "", "unknown option -x.skr\n"},
      {{"-bogus", "classic.skr"}, 2, "", "unknown option -bogus\n"},
      {{"-tiny", "--", "-x.skr"}, 0, report, ""},
      {{"-tiny", "classic.skr", "--", "-x.skr"}, 0, check_file_line("classic.skr") + report + check_file_line("-x.skr") + report, ""},
      {{"-tiny", "ctl.skr", "ctl\x01.skr", "ctl\xff.skr"},
       0,
       "<skrcheck_file>ctl.skr</skrcheck_file>\n" + report + "<skrcheck_file>ctl&#1;.skr</skrcheck_file>\n" + report +
           "<skrcheck_file>ctl&#xDCFF;.skr</skrcheck_file>\n" + report,
       ""},
  };
  for (const case_t &c : cases) {
    const RunResult verifier = run_program(VERIFIER, c.args, uploads, {}, SAFETY_TIMEOUT_SECONDS);
    std::vector<std::string> game_args = c.args;
    game_args.insert(game_args.begin(), "-check");
    const RunResult from_game = run_program(game.file("skyhop"), game_args, uploads, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
    for (const RunResult *r : {&verifier, &from_game}) {
      const bool is_game = r == &from_game;
      const std::string what = c.args[0] + " " + c.args[1] + (is_game ? " (skyhop -check)" : " (skyhop-check)");
      EXPECT_EQ(r->exit_code, c.exit_code) << what;
      EXPECT_EQ(r->out, c.out) << what;
      if (c.exit_code == 2) {
        EXPECT_NE(r->err.find(c.err), std::string::npos) << what << ": " << r->err;
        EXPECT_NE(r->err.find(is_game ? "usage: skyhop -check" : "usage: skyhop-check"), std::string::npos) << r->err;
      } else {
        EXPECT_EQ(r->err, "") << what;
      }
    }
  }

  // --help and --version answer on standard output; in another case they are unknown options.
  const RunResult help = run_program(VERIFIER, {"--help"}, "/");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind(check_usage_line("skyhop-check"), 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --          end of the options"), std::string::npos) << help.out;
  const RunResult version = run_program(VERIFIER, {"--version"}, "/");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "skyhop-check 1.4\n");
  EXPECT_EQ(run_program(VERIFIER, {"--Version"}, "/").exit_code, 2);
  const RunResult game_help = run_program(game.file("skyhop"), {"-check", "--help"}, "/", {"DISPLAY="});
  EXPECT_EQ(game_help.exit_code, 0);
  EXPECT_EQ(game_help.out.rfind("Usage: skyhop", 0), 0u) << game_help.out;
}

// The README's line for a folder of uploads, run as written (with this folder and this verifier):
// an empty folder is an empty batch, not a failure; a full one gets every file's block.
TEST_F(CheckProgram, TheReadmesBulkLineOnAnEmptyAndAFullFolder) {
  const std::string readme = read_file(std::string(SKYHOP_SOURCE_DIR) + "/README.md");
  const std::size_t at = readme.find("find /srv/uploads -name '*.skr'");
  ASSERT_NE(at, std::string::npos);
  std::string line = readme.substr(at, readme.find('\n', at) - at);
  const std::string folder = "/srv/uploads", program = "skyhop-check";
  line.replace(line.find(folder), folder.size(), "\"$1\"");
  line.replace(line.find(program), program.size(), "\"$2\"");
  const std::string empty = game.path + "/no_uploads";
  fs::create_directories(empty);
  const RunResult none = run_program("/bin/sh", {"-c", line, "sh", empty, VERIFIER}, "/");
  EXPECT_EQ(none.exit_code, 0) << line << "\n" << none.out;
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "");

  const std::string some = game.path + "/some_uploads";
  fs::create_directories(some);
  fs::copy_file(uploads + "classic.skr", some + "/a.skr");
  fs::copy_file(uploads + "claims_more.skr", some + "/b.skr");
  const RunResult two = run_program("/bin/sh", {"-c", line, "sh", some, VERIFIER}, "/");
  EXPECT_EQ(two.exit_code, 0) << two.out;
  const report_options tiny{.tiny = true};
  for (const char *name : {"/a.skr", "/b.skr"})
    EXPECT_NE(two.out.find(check_file_line(some + name) + expected_output(some + name, tiny)), std::string::npos)
        << two.out;
}

// The verifier needs no game folder and writes nothing: run in an empty folder it leaves it empty.
// An output that cannot be written is a failure, with the error line on standard error.
TEST_F(CheckProgram, WritesOnlyItsReports) {
  const std::string empty = game.path + "/empty_folder";
  fs::create_directories(empty);
  const RunResult r = run_program(VERIFIER, {"-all", uploads + "classic.skr", uploads + "missing.skr"}, empty);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.rfind(check_file_line(uploads + "classic.skr") + "<skrcheck_results file_status=\"ok\"", 0), 0u)
      << r.out;
  EXPECT_TRUE(fs::is_empty(empty));

  for (const std::string &program : {VERIFIER, game.file("skyhop")}) {
    const std::vector<std::string> check =
        program == VERIFIER ? std::vector<std::string>{} : std::vector<std::string>{"-check"};
    std::string command = "exec \"$0\"";
    for (const std::string &a : check) command += " " + a;
    command += " -tiny \"$1\" >/dev/full";
    const RunResult full = run_program("/bin/sh", {"-c", command, program, uploads + "classic.skr"}, "/", {"DISPLAY="});
    EXPECT_EQ(full.exit_code, 1) << program;
    EXPECT_EQ(full.err, check_error_line("classic.skr")) << program;
  }
}

}  // namespace

namespace {

// The include graph's guard of the check's folders: a header of ours that pulls in the game
// library fails the graph as soon as anything in them includes it, however far down the chain,
// and so does any file they reach outside the folders the verifier's library is built from.
TEST(IncludeGraph, CheckFoldersReachingTheGameLibraryOrAProfileFail) {
  const fs::path src = fs::temp_directory_path() / ("skyhop-graph-" + std::to_string(getpid()));
  fs::remove_all(src);
  for (const char *folder : {"game", "base", "profile", "replay", "check", "app"}) fs::create_directories(src / folder);
  auto put = [&](const char *name, const std::string &text) {
    FILE *f = std::fopen((src / name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  };
  put("game/rules.h", "#pragma once\n#include <cstdint>\n");
  put("check/check.cpp", "#include \"replay/session.h\"\n#include \"game/rules.h\"\n");
  put("check/check_main.cpp", "#include \"check/check.h\"\n");
  put("check/check.h", "#pragma once\n");
  put("base/deeper.h", "#pragma once\n#include <X11/Xlib.h>\n");
  put("profile/table.h", "#pragma once\n");
  struct case_t {
    std::string session_h;
    int exit_code;
    const char *says;
  };
  const case_t cases[] = {
      {"#pragma once\n#include \"game/rules.h\"\n", 0, nullptr},
      {"#pragma once\n#include <allegro.h>\n", 1, "check/check.cpp reaches <allegro.h>"},
      {"#pragma once\n#include \"base/deeper.h\"\n", 1, "check/check.cpp reaches <X11/Xlib.h>"},  // deeper.h holds it
      {"#pragma once\n#include \"profile/table.h\"\n", 1, "check/check.cpp reaches profile/table.h, outside the check's folders"},
  };
  for (const case_t &c : cases) {
    put("replay/session.h", c.session_h);
    const RunResult r = run_program("/usr/bin/env", {"python3", std::string(SKYHOP_SOURCE_DIR) + "/tools/include_graph.py", src.string()}, "/");
    EXPECT_EQ(r.exit_code, c.exit_code) << c.session_h << r.out << r.err;
    if (c.says) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  // The verifier's entry is held to the same rule.
  put("replay/session.h", "#pragma once\n");
  put("check/check.h", "#pragma once\n#include <vorbis/vorbisfile.h>\n");
  const RunResult entry = run_program("/usr/bin/env", {"python3", std::string(SKYHOP_SOURCE_DIR) + "/tools/include_graph.py", src.string()}, "/");
  EXPECT_EQ(entry.exit_code, 1);
  EXPECT_NE(entry.err.find("check/check_main.cpp reaches <vorbis/vorbisfile.h>"), std::string::npos) << entry.err;
  fs::remove_all(src);
}

}  // namespace
