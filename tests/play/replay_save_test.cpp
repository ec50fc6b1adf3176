// Keeping the last game under a chosen name: the proposed name, the name alphabet, and the
// checks against the last-game file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "play/replay_save.h"
#include "replay/replay.h"
#include "support/replay_files.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// The proposed name joins the four values with underscores in the order given. save_name_filter
// turns every byte outside its alphabet into one underscore each, so dots and slashes cannot form
// a path, and two non-ASCII bytes become two underscores.
TEST(ReplaySaveNames, ProposedNameAndTheNameAlphabet) {
  EXPECT_EQ(proposed_replay_file_name("Ann", 1234, 120, 45), "Ann_1234_120_45");
  EXPECT_EQ(replay_file_name_with_extension(proposed_replay_file_name("Ann", 1234, 120, 45)),
            "Ann_1234_120_45.skr");
  struct case_t {
    const char *typed, *stored;
  };
  const case_t cases[] = {
      {"Big Joe!", "Big_Joe_"},
      {"a.b", "a_b"},
      {"../../etc/passwd", "______etc_passwd"},
      {"..", "__"},
      {"/", "_"},
      {"\xc4\x85", "__"},
  };
  for (const case_t &c : cases) EXPECT_EQ(save_name_filter(c.typed), c.stored) << c.typed;
  // An embedded NUL is filtered like any other byte rather than ending the name at "a".
  EXPECT_EQ(save_name_filter(std::string("a\0b", 3)), "a_b");
  // An existing extension is replaced, not added to.
  EXPECT_EQ(replay_file_name_with_extension("game.txt"), "game.skr");
}

// The fixture saves a last-game replay through the real save path, loads it back and keeps its
// checksum; check_replay_save compares the last-game file against that value.
class ReplaySave : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    fs::create_directories("replays");
    replay_ptr last = make_test_replay("Hopster", 1234, 120, 45);
    ASSERT_EQ(save_replay("replays/", LAST_GAME_FILE, *last, 2, true), 0);
    replay_ptr back(load_replay("replays/last_game.skr"));
    ASSERT_TRUE(back);
    checksum_ = replay_checksum(*back);
  }
  // path_ is cleared first so each test sees only the path that this call set.
  save_check check(const save_request &r) {
    path_.clear();
    return check_replay_save(r, "replays/", checksum_, loaded_, path_);
  }
  uint32_t checksum_ = 0;
  replay_ptr loaded_;
  std::string path_;
};

// A missing player name is reported before a missing file name. Only with both names given and a
// matching last-game file is ready returned, filling path_ and loaded_ with the last game, which
// then carries the typed name and comment.
TEST_F(ReplaySave, ChecksInTheDialogsOrder) {
  EXPECT_EQ(check({"", "", ""}), save_check::need_name);
  EXPECT_EQ(check({"Ann", "", ""}), save_check::need_file_name);
  EXPECT_EQ(check({"Ann", "Ann_1234_120_45", "what a game!"}), save_check::ready);
  EXPECT_EQ(path_, "replays/Ann_1234_120_45.skr");
  ASSERT_TRUE(loaded_);
  EXPECT_STREQ(loaded_->name, "Ann");
  EXPECT_STREQ(loaded_->comment, "what a game!");
  ASSERT_TRUE(write_replay_save({"Ann", "Ann_1234_120_45", "what a game!"}, "replays/", *loaded_));
  replay_ptr saved(load_replay("replays/Ann_1234_120_45.skr"));
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->name, "Ann");
  EXPECT_STREQ(saved->comment, "what a game!");
  EXPECT_EQ(saved->score, 1234);
  EXPECT_EQ(saved->entry_count, 2);
  // Now the same name asks before it overwrites.
  EXPECT_EQ(check({"Ann", "Ann_1234_120_45", ""}), save_check::exists);
}

TEST_F(ReplaySave, TheLastGameFileMustBeTheGameJustPlayed) {
  // Another valid replay in its place.
  ASSERT_TRUE(write_test_replay("replays/", LAST_GAME_FILE, "Other", 50, 5, 0, 99));
  // A readable replay with other content gives temp_mismatch, while a damaged or absent file gives
  // temp_not_found.
  EXPECT_EQ(check({"Ann", "x", ""}), save_check::temp_mismatch);
  // A damaged one, then none at all.
  spit("replays/last_game.skr", "SKR140 not really");
  EXPECT_EQ(check({"Ann", "x", ""}), save_check::temp_not_found);
  fs::remove("replays/last_game.skr");
  EXPECT_EQ(check({"Ann", "x", ""}), save_check::temp_not_found);
  // A failed last-game save leaves the checksum 0, which no file matches.
  checksum_ = 0;
  ASSERT_TRUE(write_test_replay("replays/", LAST_GAME_FILE, "Hopster", 1234, 120, 45));
  EXPECT_EQ(check({"Ann", "x", ""}), save_check::temp_mismatch);
  // A refused check writes nothing under the chosen name.
  EXPECT_FALSE(fs::exists("replays/x.skr"));
}

// The player name is cut to SAVE_NAME_KEPT bytes while the 40-byte comment is kept whole.
// "../../escape" is filtered to six underscores plus escape, so the file stays in replays.
TEST_F(ReplaySave, LongNamesAreCutAndFileNamesStayInTheFolder) {
  const std::string long_name(40, 'n');
  const std::string comment(40, 'c');
  EXPECT_EQ(check({long_name, "../../escape", comment}), save_check::ready);
  EXPECT_EQ(std::string(loaded_->name), long_name.substr(0, SAVE_NAME_KEPT));
  EXPECT_EQ(std::string(loaded_->comment), comment);
  EXPECT_EQ(path_, "replays/______escape.skr");
  ASSERT_TRUE(write_replay_save({long_name, "../../escape", comment}, "replays/", *loaded_));
  EXPECT_TRUE(fs::exists("replays/______escape.skr"));
  // The path is relative to the work directory, so this checks that nothing landed one level up.
  EXPECT_FALSE(fs::exists("../escape.skr"));
}

}  // namespace
