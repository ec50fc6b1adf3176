// The save dialog of the after-game menu driven headless: fields, the name alphabet, the checks
// against the last-game file and the overwrite question.
#include <gtest/gtest.h>

#include <allegro.h>

#include <filesystem>
#include <string>

#include "game/input_flags.h"
#include "play/after_game.h"
#include "play/replay.h"
#include "support/replay_files.h"
#include "support/work_dir.h"
#include "ui/test_input.h"

namespace fs = std::filesystem;

namespace {

class SaveDialog : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    fs::create_directories("replays");
    game_ = make_test_replay("Hopster", 1234, 120, 45);
    ASSERT_EQ(save_replay("replays/", LAST_GAME_FILE, *game_, 2, true), 0);
    replay_ptr back(load_replay("replays/last_game.skr"));
    ASSERT_TRUE(back);
    ctx_.replays_dir = "replays/";
    ctx_.temp_checksum = replay_checksum(*back);
    ctx_.profile_name = "Ann";
    ctx_.last_game = game_.get();
  }
  save_dialog_state open(bool guest) {
    ctx_.guest = guest;
    save_dialog_state s = save_dialog_open(ctx_);
    tick(s, nothing());  // the key that opened the dialog is let go
    return s;
  }
  bool tick(save_dialog_state &s, const screen_input &in) { return save_dialog_step(s, ctx_, in); }
  // Each character as it would come from the key buffer; then Enter, Tab or Escape when given.
  bool type(save_dialog_state &s, const std::string &text, int end_key = 0) {
    for (char c : text)
      if (tick(s, typed(c == ' ' ? KEY_SPACE : KEY_A, c))) return true;
    if (!end_key) return false;
    const bool over = tick(s, typed(end_key, end_key == KEY_ENTER ? '\r' : end_key == KEY_TAB ? '\t' : 27));
    // A newly opened field waits for the key to be let go.
    return tick(s, nothing()) || over;
  }
  bool clear(save_dialog_state &s) {
    const std::size_t n = s.entry.text.size();
    for (std::size_t i = 0; i < n; i++) tick(s, typed(KEY_BACKSPACE, 8));
    return s.entry.text.empty();
  }
  // Answers the open popup; true when the dialog is over afterwards. A notice may follow.
  bool answer(save_dialog_state &s, bool yes) {
    EXPECT_TRUE(s.popup_open);
    tick(s, nothing());
    if (yes) tick(s, menu_bits(ACT_LEFT));
    tick(s, menu_bits(ACT_JUMP));
    const bool over = tick(s, nothing());
    if (!over) tick(s, nothing());  // the field that opens (or the next popup) waits for a release
    return over;
  }
  replay_ptr game_;
  save_dialog_context ctx_;
};

TEST_F(SaveDialog, AGuestStartsOnTheEmptyNameAndAProfileOnTheProposedFileName) {
  save_dialog_state guest = open(true);
  EXPECT_EQ(guest.field, SAVE_FIELD_NAME);
  EXPECT_EQ(guest.entry.text, "");
  save_dialog_state ann = open(false);
  EXPECT_EQ(ann.field, SAVE_FIELD_FILE_NAME);
  EXPECT_EQ(ann.name, "Ann");
  EXPECT_EQ(ann.entry.text, "Ann_1234_120_45");
  EXPECT_FALSE(type(ann, "", KEY_ENTER));
  EXPECT_EQ(ann.field, SAVE_FIELD_COMMENT);
  EXPECT_FALSE(type(ann, "", KEY_ENTER));
  EXPECT_EQ(ann.popup.title, SAVE_DONE);
  EXPECT_TRUE(answer(ann, false));
  EXPECT_TRUE(ann.saved);
  replay_ptr saved(load_replay("replays/Ann_1234_120_45.skr"));
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->name, "Ann");
  EXPECT_EQ(saved->score, 1234);
  EXPECT_EQ(saved->entry_count, 2);
}

TEST_F(SaveDialog, BlanksDotsAndExclamationMarksBecomeUnderscoresInNamesButNotInTheComment) {
  save_dialog_state s = open(true);
  type(s, "Big Joe!.x", KEY_ENTER);
  EXPECT_EQ(s.name, "Big_Joe__x");
  EXPECT_EQ(s.field, SAVE_FIELD_FILE_NAME);
  EXPECT_EQ(s.entry.text, "Big_Joe__x_1234_120_45");
  clear(s);
  type(s, "my best. ever!", KEY_ENTER);
  EXPECT_EQ(s.file_name, "my_best__ever_");
  type(s, std::string(50, 'c'));
  EXPECT_EQ(s.entry.text, std::string(40, 'c')) << "the comment holds 40 characters";
  clear(s);
  type(s, "what a run! 1.0", KEY_ENTER);
  ASSERT_TRUE(s.popup_open);
  EXPECT_EQ(s.popup.title, SAVE_DONE);
  EXPECT_TRUE(answer(s, false));
  replay_ptr saved(load_replay("replays/my_best__ever_.skr"));
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->name, "Big_Joe__x");
  EXPECT_STREQ(saved->comment, "what a run! 1.0");
}

TEST_F(SaveDialog, TabInTheCommentGoesBackWithoutSavingAndEscapeLeaves) {
  save_dialog_state s = open(false);
  type(s, "", KEY_ENTER);
  type(s, "later", KEY_TAB);
  EXPECT_EQ(s.field, SAVE_FIELD_FILE_NAME) << "the first field of a named profile";
  EXPECT_EQ(s.comment, "later");
  EXPECT_FALSE(s.popup_open);
  EXPECT_FALSE(fs::exists("replays/Ann_1234_120_45.skr"));
  EXPECT_TRUE(type(s, "", KEY_ESC));
  EXPECT_FALSE(s.saved);
  EXPECT_FALSE(fs::exists("replays/Ann_1234_120_45.skr"));
}

TEST_F(SaveDialog, AnOverwriteAnsweredNoReturnsToTheFileNameWithTheTypedNameKept) {
  ASSERT_TRUE(write_test_replay("replays/", "mine.skr", "Old", 5, 1, 0));
  const std::string before = slurp("replays/mine.skr");
  save_dialog_state s = open(false);
  clear(s);
  type(s, "mine", KEY_ENTER);
  type(s, "", KEY_ENTER);
  ASSERT_TRUE(s.popup_open);
  EXPECT_EQ(s.popup.title, SAVE_EXISTS_TITLE);
  EXPECT_EQ(s.popup.text, SAVE_EXISTS_TEXT);
  EXPECT_FALSE(answer(s, false));
  EXPECT_EQ(s.field, SAVE_FIELD_FILE_NAME);
  EXPECT_EQ(s.entry.text, "mine");
  EXPECT_EQ(slurp("replays/mine.skr"), before);

  // Asked again and answered yes, it is replaced.
  type(s, "", KEY_ENTER);
  type(s, "", KEY_ENTER);
  EXPECT_EQ(s.popup.title, SAVE_EXISTS_TITLE);
  EXPECT_FALSE(answer(s, true));
  EXPECT_EQ(s.popup.title, SAVE_DONE);
  EXPECT_TRUE(answer(s, false));
  replay_ptr saved(load_replay("replays/mine.skr"));
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->name, "Ann");
}

TEST_F(SaveDialog, ALastGameFileOfAnotherGameOrNoneIsRefusedAndNothingIsWritten) {
  struct case_t {
    const char *what;
    void (*spoil)();
    const char *text;
  };
  const case_t cases[] = {
      {"another valid replay",
       [] { ASSERT_TRUE(write_test_replay("replays/", LAST_GAME_FILE, "Other", 50, 5, 0, 99)); },
       SAVE_TEMP_MISMATCH},
      {"damaged", [] { spit("replays/last_game.skr", "SKR140 not really"); }, SAVE_TEMP_NOT_FOUND},
      {"missing", [] { fs::remove("replays/last_game.skr"); }, SAVE_TEMP_NOT_FOUND},
  };
  for (const case_t &c : cases) {
    c.spoil();
    for (bool guest : {true, false}) {
      save_dialog_state s = open(guest);
      if (guest) type(s, "Zed", KEY_ENTER);
      type(s, "", KEY_ENTER);
      type(s, "", KEY_ENTER);
      ASSERT_TRUE(s.popup_open) << c.what;
      EXPECT_EQ(s.popup.title, SAVE_FAILED) << c.what;
      EXPECT_EQ(s.popup.text, c.text) << c.what;
      EXPECT_FALSE(answer(s, false));
      EXPECT_EQ(s.field, guest ? SAVE_FIELD_NAME : SAVE_FIELD_FILE_NAME) << "back to the first field";
      EXPECT_FALSE(fs::exists(guest ? "replays/Zed_1234_120_45.skr" : "replays/Ann_1234_120_45.skr")) << c.what;
    }
  }
}

TEST_F(SaveDialog, AnEmptyNameOrFileNameSendsThePlayerBackToIt) {
  save_dialog_state s = open(true);
  type(s, "", KEY_ENTER);
  EXPECT_EQ(s.entry.text, "") << "no name, no proposal";
  type(s, "", KEY_ENTER);
  type(s, "", KEY_ENTER);
  EXPECT_FALSE(s.popup_open);
  EXPECT_EQ(s.field, SAVE_FIELD_NAME);
  type(s, "Bo", KEY_ENTER);
  clear(s);
  type(s, "", KEY_ENTER);
  type(s, "", KEY_ENTER);
  EXPECT_EQ(s.field, SAVE_FIELD_FILE_NAME);
  EXPECT_EQ(s.entry.text, "Bo_1234_120_45") << "proposed again for the empty field";
}

}  // namespace
