// The save dialog of the after-game menu driven headless: fields, the name alphabet, the checks
// against the last-game file and the overwrite question.
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <filesystem>
#include <string>

#include "base/close_request.h"
#include "base/controls.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/timing.h"
#include "game/input_flags.h"
#include "play/after_game.h"
#include "replay/replay.h"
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

// A save that meets a full disk, over a replay of the same name: "Failed to save replay." with
// the path, back to the file name with the dialog still open, the replay that was there byte for
// byte and no temporary left. With room again the same save goes through.
TEST_F(SaveDialog, AWriteOnAFullDiskKeepsTheOldFileAndTheDialogOpen) {
  ASSERT_TRUE(write_test_replay("replays/", "mine.skr", "Old", 5, 1, 0));
  const auto before = files_below_here();
  save_dialog_state s = open(false);
  clear(s);
  type(s, "mine", KEY_ENTER);
  type(s, "", KEY_ENTER);
  ASSERT_EQ(s.popup.title, SAVE_EXISTS_TITLE);
  {
    FullDisk full(100);
    EXPECT_FALSE(answer(s, true));
  }
  EXPECT_TRUE(s.popup_open);
  EXPECT_EQ(s.popup.title, SAVE_FAILED);
  EXPECT_EQ(s.popup.text, "replays/mine.skr");
  EXPECT_FALSE(s.saved);
  expect_files_as_before(before);
  EXPECT_FALSE(answer(s, false)) << "the notice closes, the dialog stays";
  EXPECT_EQ(s.field, SAVE_FIELD_FILE_NAME);
  EXPECT_EQ(s.entry.text, "mine");

  type(s, "", KEY_ENTER);
  type(s, "", KEY_ENTER);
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

// The after-game menu through the frame driver, as the play loop runs it: held keys and typed
// keys from a script, pictures counted instead of shown.
struct tick_script {
  struct tick {
    int held = 0;   // a scancode held this tick, 0 for none
    int typed = 0;  // a key typed this tick, as readkey gives it
  };
  std::vector<tick> ticks;  // after the end: Escape held and typed, so every screen ends
  std::size_t next = 0;
};

frame_driver scripted(tick_script &t) {
  frame_driver d;
  d.user = &t;
  d.sample = [](void *user, controls &c, int, tick_keys &keys) {
    auto &script = *static_cast<tick_script *>(user);
    const tick_script::tick now =
        script.next < script.ticks.size() ? script.ticks[script.next] : tick_script::tick{KEY_ESC, KEY_ESC << 8 | 27};
    script.next++;
    c.input_flags = 0;
    if (now.held) keys.held.set(std::size_t(now.held));
    if (now.typed) keys.typed[keys.typed_count++] = now.typed;
  };
  d.yield = [](void *) { tick_callback(); };
  d.present = [](void *, BITMAP *) {};
  return d;
}

class AfterGameMenu : public SaveDialog {
 protected:
  void SetUp() override {
    SaveDialog::SetUp();
    saved_back_buffer_ = back_buffer;
    set_color_depth(16);
    back_buffer = create_bitmap(640, 480);
    controls_reset(player_);
    style_.font = font;
    controls_reset(style_.menu_controls);
    table_ = {make_menu_item("Od nowa", CMD_PLAY_CLASSIC, 0, 0, 0), make_menu_item("Powtorka", CMD_VIEW_REPLAY, 0, 0, 0),
              make_menu_item("Zapisz pow.", CMD_SAVE_REPLAY, 0, 0, 0),
              make_menu_item("Zobacz Profil", CMD_VIEW_PROFILE, 0, 0, 0),
              make_menu_item("Moje Menu", CMD_BACK, 0, 0, MENU_LAST)};
    current_ = make_test_replay("Hopster", 1234, 120, 45);
    ctx_.profile_name = "Ola";
    menu_ctx_.menu = table_.data();
    menu_ctx_.style = &style_;
    menu_ctx_.player = &player_;
    menu_ctx_.save = ctx_;
    menu_ctx_.current_replay = &current_;
  }
  void TearDown() override {
    restore_frame_driver();
    destroy_bitmap(back_buffer);
    back_buffer = saved_back_buffer_;
    SaveDialog::TearDown();
  }
  after_game_choice run(tick_script &t) {
    install_frame_driver(scripted(t));
    const after_game_choice answer = after_game_menu(menu_ctx_);
    restore_frame_driver();
    return answer;
  }
  // A menu key pressed and let go.
  static void press(tick_script &t, int scancode, int times = 1) {
    for (int i = 0; i < times; i++) t.ticks.insert(t.ticks.end(), {{scancode, 0}, {0, 0}});
  }
  static void type(tick_script &t, int scancode, char ascii) {
    t.ticks.insert(t.ticks.end(), {{0, scancode << 8 | static_cast<unsigned char>(ascii)}, {0, 0}});
  }
  BITMAP *saved_back_buffer_ = nullptr;
  controls player_{};
  menu_style style_;
  std::array<menu_item, 5> table_;
  replay_ptr current_;
  after_game_context menu_ctx_;
};

// Each item that leaves the menu returns its choice at once: "Powtorka" is the caller's to show,
// after which it opens the menu again on the same row.
TEST_F(AfterGameMenu, PlayAgainWatchAndBack) {
  const struct {
    const char *name;
    int downs;
    after_game_choice choice;
    const char *logged;
  } cases[] = {{"Od nowa", 0, after_game_choice::play_again, "  play again selected\n"},
               {"Powtorka", 1, after_game_choice::watch_last_game, "  view replay selected\n"},
               {"Moje Menu", 4, after_game_choice::back, nullptr}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    style_.last_index = 0;
    tick_script t;
    t.ticks = {{0, 0}};
    press(t, KEY_DOWN, k.downs);
    press(t, KEY_ENTER);
    const std::size_t scripted = t.ticks.size();
    EXPECT_EQ(run(t), k.choice);
    EXPECT_LE(t.next, scripted) << "the menu looked on after its choice";
    if (k.logged) {
      EXPECT_NE(log_body().find(k.logged), std::string::npos) << log_body();
    }
  }
  // Opened again after the last game was shown: on "Powtorka", where it was left.
  tick_script again;
  again.ticks = {{0, 0}};
  press(again, KEY_DOWN);
  press(again, KEY_ENTER);
  style_.last_index = 0;
  EXPECT_EQ(run(again), after_game_choice::watch_last_game);
  tick_script reopened;
  reopened.ticks = {{0, 0}};
  press(reopened, KEY_ENTER);
  EXPECT_EQ(run(reopened), after_game_choice::watch_last_game);
}

// A close request while the menu runs something (the profile viewed): back to the main loop as
// "Moje Menu" goes, never another game, and the profile screen is not opened again.
TEST_F(AfterGameMenu, ACloseRequestLeavesTheMenuForTheMainLoop) {
  int viewed = 0;
  menu_ctx_.view_profile = [&viewed] {
    // A second view would mean the menu went round again under the request: let it end.
    if (++viewed > 1) withdraw_close_request();
    else request_close();
  };
  withdraw_close_request();
  style_.last_index = 0;
  tick_script t;
  t.ticks = {{0, 0}};
  press(t, KEY_DOWN, 3);  // "Zobacz Profil"
  press(t, KEY_ENTER);
  const std::size_t scripted = t.ticks.size();
  EXPECT_EQ(run(t), after_game_choice::back);
  EXPECT_LE(t.next, scripted) << "the menu looked on after the request";
  EXPECT_EQ(viewed, 1);
  EXPECT_TRUE(close_requested());
  withdraw_close_request();
}

TEST_F(AfterGameMenu, ASaveFromTheMenuWritesTheFileAndTheLoadedCopyBecomesTheGamesRecord) {
  const replay *before = current_.get();
  tick_script t;
  t.ticks = {{0, 0}};
  press(t, KEY_DOWN, 2);     // "Zapisz pow."
  press(t, KEY_ENTER);       // the dialog, on the proposed file name
  type(t, KEY_ENTER, '\r');  // on to the comment
  type(t, KEY_ENTER, '\r');  // save
  press(t, KEY_ENTER);       // "Replay saved."
  t.ticks.push_back({0, 0});
  press(t, KEY_DOWN, 2);     // "Moje Menu"
  press(t, KEY_ENTER);
  EXPECT_EQ(run(t), after_game_choice::back);
  EXPECT_LE(t.next, t.ticks.size()) << "left by the script, not by the Escape after it";
  replay_ptr saved(load_replay("replays/Ola_1234_120_45.skr"));
  ASSERT_TRUE(saved);
  EXPECT_STREQ(saved->name, "Ola");
  ASSERT_NE(current_, nullptr);
  EXPECT_NE(current_.get(), before) << "the copy loaded from the last-game file";
  EXPECT_STREQ(current_->name, "Ola");
}

}  // namespace
