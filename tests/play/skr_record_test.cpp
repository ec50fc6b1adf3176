// skr-record: input scripts, its command line, and replays that check as recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "check/check_run.h"
#include "replay/replay_recorder.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

// Each case pairs a script with whether parse_input_script accepts it and the (flags, count) runs
// it must give. The first case shows what is allowed: hex with either prefix case, decimal, blank
// lines, whole-line and trailing '#' comments, and tabs. The rejected cases are flags of a byte or
// more, negative flags or counts, counts past the int32 maximum, a missing or extra field, and a
// word or bare prefix in place of a number.
TEST(InputScript, RunsCommentsAndErrors) {
  struct case_t {
    std::string text;
    bool ok;
    std::vector<std::pair<int, int64_t>> runs;
  };
  const case_t cases[] = {
      {"0x10 30\n18 5\n# a comment\n\n  0X02\t7   # steer right\n0 0\n", true, {{0x10, 30}, {18, 5}, {2, 7}, {0, 0}}},
      {"127 2147483647\n", true, {{127, 2147483647}}},
      {"255 1\n", false, {}},   // bit 0x80 is the end mark, no input
      {"0x90 1\n", false, {}},
      {"", true, {}},
      {"0x10\n", false, {}},
      {"0x10 5 6\n", false, {}},
      {"256 1\n", false, {}},
      {"0x100 1\n", false, {}},
      {"-1 1\n", false, {}},
      {"16 -3\n", false, {}},
      {"16 2147483648\n", false, {}},
      {"jump 3\n", false, {}},
      {"0x 3\n", false, {}},
  };
  for (const auto &c : cases) {
    std::istringstream in(c.text);
    std::vector<input_run> runs;
    std::string error;
    // A rejected script must still explain itself with a message naming the line. The runs are not
    // compared then.
    EXPECT_EQ(parse_input_script(in, runs, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find("line "), std::string::npos) << c.text;
      continue;
    }
    // This is an ASSERT, so a wrong run count ends the case before the loop below indexes past the
    // end of c.runs.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (std::size_t i = 0; i < runs.size(); i++) {
      EXPECT_EQ(runs[i].flags, c.runs[i].first);
      EXPECT_EQ(runs[i].count, c.runs[i].second);
    }
  }
}

// Every test gets a fresh folder under the system temp directory, and TearDown removes it with
// everything in it. record writes the script to in.txt and runs the built skr-record tool with
// that folder as its working directory. It passes the given options first and then the input and
// output paths.
class SkrRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "skyhop-skr-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why it writes into tmpl's own buffer. It
    // returns null when no folder could be made.
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    // The trailing slash lets the file paths below be built by plain string concatenation.
    dir_ = tmpl + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  RunResult record(const std::string &script, std::vector<std::string> args) {
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the tool reads it.
    std::ofstream(dir_ + "in.txt") << script;
    args.push_back(dir_ + "in.txt");
    args.push_back(dir_ + "out.skr");
    return run_program(std::string(SKYHOP_TOOLS_DIR) + "/skr-record", args, dir_);
  }
  std::string dir_;
};

// The header read back from out.skr must hold the seed, name and setting values passed on the
// command line.
TEST_F(SkrRecord, RecordsAReplayThatChecksAsRecorded) {
  RunResult r = record("0x10 30 # climb\n0x12 40\n0x11 60\n0x10 200\n0x12 100\n",
                       {"--seed", "77", "--name", "Ola", "--settings", "0,2,4,1,2,1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("ticks ", 0), 0u);
  replay_ptr rep(load_replay(dir_ + "out.skr"));
  ASSERT_TRUE(rep);
  EXPECT_STREQ(rep->name, "Ola");
  EXPECT_EQ(rep->seed, 77);
  EXPECT_EQ(rep->start_speed, 4);
  EXPECT_EQ(rep->gravity, 2);
  EXPECT_EQ(rep->rejump, 1);
  EXPECT_EQ(rep->floor_shrink, 0);
  EXPECT_EQ(rep->floor_size, 2);
  // The comparison starts 12 bytes into the date field, because the leading bytes hold the save
  // date and that changes from run to run.
  EXPECT_EQ(std::string(rep->date + 12, 19), std::string("  SKYHOPPYISGREAT \0", 19)) << "saved with today's date";
  // The file is 2212 bytes of header plus 5 bytes per input entry. For example, 100 entries give
  // 2212 + 500 = 2712 bytes.
  EXPECT_EQ(fs::file_size(dir_ + "out.skr"), 2212u + 5u * uint32_t(rep->entry_count));
  check_record checked;
  // Playing the replay again must end in death, and every result the replay claims must match what
  // the replay actually produced.
  EXPECT_TRUE(play_replay_check(*rep, checked).died);
  EXPECT_EQ(count_mismatches(claimed_results(*rep), checked.actual), 0);
  EXPECT_FALSE(fs::exists(dir_ + "log.txt"));

  // The same script gives the same game.
  const std::string first = read_file(dir_ + "out.skr");
  // The second run writes over out.skr in the same folder, so the comparison is against the first
  // run's bytes kept in memory.
  ASSERT_EQ(record("0x10 30 # climb\n0x12 40\n0x11 60\n0x10 200\n0x12 100\n",
                   {"--seed", "77", "--name", "Ola", "--settings", "0,2,4,1,2,1"}).exit_code, 0);
  EXPECT_EQ(read_file(dir_ + "out.skr"), first);
}

// Every case must end with the expected exit code, print something on stderr and leave no out.skr.
// Bad options or a bad script exit with 2, and a game that cannot be recorded exits with 1.
TEST_F(SkrRecord, RefusesWhatItCannotRecord) {
  struct case_t {
    const char *what;
    std::string script;
    std::vector<std::string> args;
    int exit_code;
  };
  const case_t cases[] = {
      {"no seed", "0x10 30\n", {}, 2},
      {"a seed no clock gives", "0x10 30\n", {"--seed", "32768"}, 2},
      {"five settings", "0x10 30\n", {"--seed", "1", "--settings", "1,1,5,1,1"}, 2},
      {"seven settings", "0x10 30\n", {"--seed", "1", "--settings", "1,1,5,1,1,1,1"}, 2},
      {"an unknown option", "0x10 30\n", {"--seed", "1", "--fast"}, 2},
      {"a broken script", "0x10 thirty\n", {"--seed", "1"}, 2},
      {"a player who never leaves the ground", "0 10\n", {"--seed", "1"}, 1},
  };
  for (const auto &c : cases) {
    RunResult r = record(c.script, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.err;
    EXPECT_FALSE(r.err.empty()) << c.what;
    // The folder is made once per test and shared by all the cases, so this check also shows that
    // no earlier case left a file behind.
    EXPECT_FALSE(fs::exists(dir_ + "out.skr")) << c.what;
  }
}

}  // namespace
