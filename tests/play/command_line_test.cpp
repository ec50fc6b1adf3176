// The command line's launch modes and failures, in-process and through the built game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/log.h"
#include "check/check_command.h"
#include "check/check_run.h"
#include "game/game_state.h"
#include "profile/profile.h"
#include "replay/replay_recorder.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

const std::string LOG_HEADER = "Skyhop v1.4 - log file\n----------------------------\n";

// A short recorded game saved as a file.
std::string write_replay(const std::string &folder, const std::string &name, int32_t seed = 77) {
  std::vector<input_run> script = {{0x10, 30}, {0x12, 40}, {0x11, 60}, {0x10, 200}, {0x12, 100}};
  recorded_game game = record_scripted_game(seed, classic_settings(1), "Ola", script, 3000);
  if (!game.ended || save_replay(folder, name, *game.rec, game.rec->entry_count, true) != 0) return "";
  return folder + name;
}

// In a private working directory, since the command line logs to log.txt.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "skyhop-cl-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    dir_ = tmpl + "/";
    fs::current_path(dir_);
    log_start();
    check_mode = 0;
  }
  void TearDown() override {
    check_mode = 0;
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  struct outcome {
    command_line cl;
    std::string out, err;
  };
  outcome run(std::vector<std::string> args, profile_probe probe = nullptr) {
    args.insert(args.begin(), "skyhop");
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome o{read_command_line(int(argv.size()), argv.data(), probe), "", ""};
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
  }
  std::string log() const { return read_file(dir_ + "log.txt"); }

  fs::path old_cwd_;
  std::string dir_;
};

TEST_F(CommandLine, PlainStartAndReplayToWatch) {
  outcome plain = run({});
  EXPECT_TRUE(plain.cl.ok);
  EXPECT_EQ(plain.cl.mode, launch_mode::plain);

  const std::string file = write_replay(dir_, "watch.skr");
  ASSERT_FALSE(file.empty());
  outcome watch = run({file});
  EXPECT_TRUE(watch.cl.ok);
  EXPECT_EQ(watch.cl.mode, launch_mode::replay);
  ASSERT_TRUE(watch.cl.loaded);
  EXPECT_STREQ(watch.cl.loaded->name, "Ola");
  EXPECT_EQ(check_mode, 0);
  EXPECT_NE(log().find("Loading " + file + "\n"), std::string::npos);
}

TEST_F(CommandLine, ProfileFileNamesTheProfileToLoad) {
  static std::string asked;
  auto probe = [](const std::string &name) {
    asked = name;
    return name == "bob_2";
  };
  outcome found = run({"/elsewhere/bob_2.skp"}, probe);
  EXPECT_TRUE(found.cl.ok);
  EXPECT_EQ(found.cl.mode, launch_mode::profile);
  EXPECT_EQ(found.cl.profile_name, "bob_2");

  // Only a name a profile can have gets as far as a path.
  asked.clear();
  for (const char *file : {"../../b.o b!_2.skp", "dir/..skp", "x/.skp"}) {
    outcome o = run({file}, probe);
    EXPECT_FALSE(o.cl.ok) << file;
    EXPECT_EQ(asked, "") << file;
  }
}

TEST_F(CommandLine, ProfileFromAnotherFolderLoadsByName) {
  controls live{};
  ASSERT_TRUE(profile_create("Zosia", false, live));
  outcome o = run({"/somewhere/else/Zosia.skp"}, profile_file_loads);
  EXPECT_TRUE(o.cl.ok);
  EXPECT_EQ(o.cl.mode, launch_mode::profile);
  EXPECT_EQ(o.cl.profile_name, "Zosia");
  EXPECT_FALSE(run({"/somewhere/else/Marek.skp"}, profile_file_loads).cl.ok);
}

TEST_F(CommandLine, FailuresAndTheirTexts) {
  const std::string replay_file = write_replay(dir_, "good.skr");
  struct case_t {
    const char *what;
    std::vector<std::string> args;
    std::string out, err, log_line;
  };
  const case_t cases[] = {
      {"one file that is neither", {"/some/where/nobody.skp"}, "",
       "The file\n<nobody.skp>\nis not a vaild Skyhop profile.\n", "*** Failed!\n"},
      {"an option without -check", {"-jumps", replay_file}, "", "<-jumps>\nis not a vaild option.\n",
       "*** Erroneous option (-jumps)\n"},
      {"two files without -check", {replay_file, replay_file}, "", "<" + replay_file + ">\nis not a vaild option.\n",
       "*** Erroneous option (" + replay_file + ")\n"},
  };
  for (const auto &c : cases) {
    log_start();
    outcome o = run(c.args);
    EXPECT_FALSE(o.cl.ok) << c.what;
    EXPECT_TRUE(o.cl.error_reported) << c.what;
    EXPECT_EQ(o.out, c.out) << c.what;
    EXPECT_EQ(o.err, c.err) << c.what;
    if (!c.log_line.empty()) {
      EXPECT_NE(log().find(c.log_line), std::string::npos) << c.what;
    }
  }
}

// A check's command line loads nothing: its run checks the files one after another, and one that
// does not load gives the error line and exit code 1.
TEST_F(CommandLine, CheckOfFilesThatDoNotLoad) {
  struct case_t {
    const char *what;
    std::vector<std::string> args;
    std::string out;
  };
  const case_t cases[] = {
      {"a missing file", {"-check", "dir/missing.skr"},
       "<skrcheck_results status=\"error\">missing.skr</skrcheck_results>\n"},
      {"no file", {"-check", "-all"}, "<skrcheck_results status=\"error\"></skrcheck_results>\n"},
      {"a file whose name needs escaping", {"-check", "x/a<b>&'.skr"},
       "<skrcheck_results status=\"error\">a&lt;b&gt;&amp;&apos;.skr</skrcheck_results>\n"},
  };
  for (const auto &c : cases) {
    outcome o = run(c.args);
    ASSERT_TRUE(o.cl.ok) << c.what;
    EXPECT_EQ(o.cl.mode, launch_mode::check) << c.what;
    EXPECT_EQ(o.out, "") << c.what;
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(run_check(o.cl.check, out), 1) << c.what;
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    EXPECT_EQ(text, c.out) << c.what;
  }
}

TEST_F(CommandLine, CheckOptionsInAnyOrderAndCase) {
  const std::string first = write_replay(dir_, "first.skr", 1);
  const std::string second = write_replay(dir_, "second.skr", 2);
  struct case_t {
    std::vector<std::string> args;
    report_options expected;
    std::vector<std::string> files;
    bool names = false;
  };
  const case_t cases[] = {
      {{"-check", first}, {}, {first}},
      {{"-CHECK", "-ALL", first}, {true, true, true, true, false}, {first}},
      {{first, "-Tiny", "-check"}, {.tiny = true}, {first}},
      // Every file is checked, in the order given.
      {{"-check", "-jumps", second, "-kombos", first}, {.jumps = true, .combos = true}, {second, first}},
      {{"-sd", "-keys", "-check", "-Names", first}, {.samples = true, .keys = true}, {first}, true},
  };
  for (const auto &c : cases) {
    check_mode = 0;
    outcome o = run(c.args);
    ASSERT_TRUE(o.cl.ok);
    EXPECT_EQ(o.cl.mode, launch_mode::check);
    EXPECT_EQ(check_mode, 1);
    EXPECT_EQ(o.cl.check.files, c.files);
    EXPECT_EQ(o.cl.check.names, c.names);
    EXPECT_FALSE(o.cl.loaded) << "a check loads its files as it comes to them";
    const report_options &r = o.cl.check.report;
    EXPECT_EQ(r.jumps, c.expected.jumps);
    EXPECT_EQ(r.combos, c.expected.combos);
    EXPECT_EQ(r.samples, c.expected.samples);
    EXPECT_EQ(r.keys, c.expected.keys);
    EXPECT_EQ(r.tiny, c.expected.tiny);
    EXPECT_EQ(o.out, "");
  }
}

// An unknown option refuses the command line rather than passing silently (a file named "-x.skr"
// would otherwise go unchecked); "--" ends the options and a lone "-" is a file, as in POSIX tools.
TEST(CheckArguments, UnknownOptionsAndTheEndOfOptions) {
  struct case_t {
    std::vector<const char *> args;
    std::vector<std::string> files;
    std::string problem;
    bool tiny = false, help = false, version = false;
  };
  const case_t cases[] = {
      {{"-tiny", "good.skr", "-x.skr"}, {"good.skr"}, "unknown option -x.skr", true},
      {{"-bogus", "-Bogus2", "a.skr"}, {"a.skr"}, "unknown option -bogus"},
      {{"-tiny", "--", "-x.skr", "-tiny", "--"}, {"-x.skr", "-tiny", "--"}, "", true},
      {{"-", "-NAMES"}, {"-"}, ""},
      {{"a.skr", "--help"}, {"a.skr"}, "", false, true},
      {{"--version"}, {}, "", false, false, true},
      {{"--HELP"}, {}, "unknown option --HELP"},
      {{"--", "--help"}, {"--help"}, ""},
  };
  for (const case_t &c : cases) {
    std::vector<const char *> argv = {"skyhop-check"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const check_arguments a = read_check_arguments(int(argv.size()), argv.data());
    const std::string what = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(a.files, c.files) << what;
    EXPECT_EQ(a.problem, c.problem) << what;
    EXPECT_EQ(a.report.tiny, c.tiny) << what;
    EXPECT_EQ(a.help, c.help) << what;
    EXPECT_EQ(a.version, c.version) << what;
  }
  EXPECT_EQ(check_usage_line("skyhop -check"),
            "usage: skyhop -check [-tiny] [-all] [-kombos] [-jumps] [-keys] [-sd] [-names] [--] FILE.skr...\n");
}

// A short write that the flush after it does not notice is still a report that was not written:
// exit code 1 and the error line on standard error, not a report taken for complete.
TEST_F(CommandLine, AShortWriteIsAFailureEvenWhenTheFlushSucceeds) {
  const std::string file = write_replay(dir_, "mine.skr");
  ASSERT_FALSE(file.empty());
  struct failing_once {
    int calls = 0;
  } state;
  cookie_io_functions_t io{};
  io.write = [](void *cookie, const char *, size_t size) -> ssize_t {
    // The first write (the file line) gets nowhere; every later one goes through.
    return static_cast<failing_once *>(cookie)->calls++ == 0 ? 0 : ssize_t(size);
  };
  std::FILE *out = fopencookie(&state, "w", io);
  ASSERT_NE(out, nullptr);
  std::setvbuf(out, nullptr, _IONBF, 0);
  check_arguments args;
  args.report.tiny = true;
  args.names = true;
  args.files = {file};
  testing::internal::CaptureStderr();
  const int code = run_check(args, out);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::fflush(out), 0) << "the flush alone does not tell";
  std::fclose(out);
  EXPECT_GE(state.calls, 2) << "the report went on after the failed line";
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, check_error_line(file));
}

// The built game, as a service would run it.
TEST(CheckProcess, PrintsOnlyTheReportAndWritesNothing) {
  GameFolder game;
  const std::string file = write_replay(game.path + "/", "mine.skr");
  ASSERT_FALSE(file.empty());
  replay_ptr expected_replay(load_replay(file));
  const std::string expected = check_replay(*expected_replay, {true, true, true, true, false});
  const auto files_before = game.files();

  RunResult r = run_game(game, {"-CHECK", "-ALL", file}, {"DISPLAY="});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(game.read("log.txt"), LOG_HEADER);
  auto files_after = game.files();
  files_after.erase("log.txt");
  auto without_log = files_before;
  without_log.erase("log.txt");
  EXPECT_EQ(files_after, without_log) << "a check writes no file but the log header";

  RunResult tiny = run_game(game, {"-check", "-tiny", file}, {"DISPLAY="});
  EXPECT_EQ(tiny.exit_code, 0);
  EXPECT_EQ(tiny.out.substr(tiny.out.find('\n') + 1), "  <result>match</result>\n</skrcheck_results>\n");
}

// A score service starts one process per uploaded file, and every library the loader maps costs
// it at each start. The check reads no picture, so the PNG library stays closed; the game proper
// (here one that fails for want of a display, after its start-up) still opens it.
TEST(CheckProcess, LeavesThePictureLibraryClosed) {
  GameFolder game;
  const std::string file = write_replay(game.path + "/", "mine.skr");
  ASSERT_FALSE(file.empty());
  struct case_t {
    std::vector<std::string> args;
    bool opens_png;
  };
  const case_t cases[] = {{{"-check", "-all", file}, false}, {{}, true}};
  for (const case_t &c : cases) {
    const RunResult r = run_game(game, c.args, {"DISPLAY=", "LD_DEBUG=libs"});
    // The loader's own account of what it opened; the game library shows it is there at all.
    ASSERT_NE(r.err.find("liballeg.so"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(SKYHOP_LOADPNG_LIBRARY) != std::string::npos, c.opens_png) << r.err;
  }
}

TEST(CheckProcess, FilesThatDoNotLoad) {
  GameFolder game;
  const std::string file = write_replay(game.path + "/", "edited.skr");
  ASSERT_FALSE(file.empty());
  std::string bytes = read_file(file);
  bytes[74] ^= 0x40;  // the claimed score
  std::ofstream(file, std::ios::binary) << bytes;

  struct case_t {
    std::vector<std::string> args;
    std::string out;
  };
  const case_t cases[] = {
      {{"-check", file}, "<skrcheck_results status=\"error\">edited.skr</skrcheck_results>\n"},
      {{"-check", "-tiny", game.file("nothing-here.skr")},
       "<skrcheck_results status=\"error\">nothing-here.skr</skrcheck_results>\n"},
      {{"-check", game.file("data")}, "<skrcheck_results status=\"error\">data</skrcheck_results>\n"},
  };
  for (const auto &c : cases) {
    RunResult r = run_game(game, c.args, {"DISPLAY="});
    EXPECT_EQ(r.exit_code, 1) << c.out;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(game.read("log.txt"), LOG_HEADER);
  }
  // "-check" alone is one argument: a profile that does not exist, and a silent log.
  RunResult alone = run_game(game, {"-check"}, {"DISPLAY="});
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_EQ(alone.out, "");
  EXPECT_NE(alone.err.find("The file\n<-check>\nis not a vaild Skyhop profile."), std::string::npos);
  EXPECT_EQ(game.read("log.txt"), LOG_HEADER);
}

}  // namespace
