// The replay browser screen driven headless: keys and joystick in, list, selection, deletion
// and the chosen replay out; what the info box says about the selected entry.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/close_request.h"
#include "base/config.h"
#include "base/controls.h"
#include "base/display.h"
#include "base/frame_driver.h"
#include "base/timing.h"
#include "game/input_flags.h"
#include "replay/replay.h"
#include "replays/replay_browser.h"
#include "support/game_datafile.h"
#include "support/replay_files.h"
#include "support/work_dir.h"
#include "ui/test_input.h"

namespace fs = std::filesystem;

namespace {

// Builds a typed key from a scancode with a zero second argument; the scripted visits below write
// Enter by hand as scancode shifted left 8 with '\r' in the low byte.
screen_input press(int scancode) { return typed(scancode, 0); }

// Each test runs in its own work folder holding three replays and one empty subfolder; sorting
// checks below show the fourth argument of write_test_replay orders by score and the sixth by
// combo.
class Browser : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    // The empty subfolder shows that folders are listed after ".." and ahead of every file,
    // whatever the sort column.
    fs::create_directories("replays/sub");
    ASSERT_TRUE(write_test_replay("replays/", "bob.skr", "Bob", 300, 30, 4));
    ASSERT_TRUE(write_test_replay("replays/", "Ann.skr", "Ann", 1234, 120, 45));
    ASSERT_TRUE(write_test_replay("replays/", "cid.skr", "Cid", 900, 80, 60));
  }
  // Reads the list back as the names the browser shows, so whole orders can be compared at once.
  static std::vector<std::string> names(const replay_browser_state &s) {
    std::vector<std::string> out;
    for (const browser_entry &e : s.list) out.push_back(browser_entry_name(e));
    return out;
  }
  // One browser tick; with no input given it is an idle tick, which is also what lets a just-moved
  // selection load its file.
  static browser_next step(replay_browser_state &s, const screen_input &in = nothing()) {
    return replay_browser_step(s, in);
  }
  // Repeats the same input for n ticks, so a joystick direction given here counts as held, not
  // pressed again.
  static void steps(replay_browser_state &s, int n, const screen_input &in = nothing()) {
    for (int i = 0; i < n; i++) step(s, in);
  }
};

TEST_F(Browser, SortKeysReorderAtOnceAndTheColumnOutlivesTheVisitAndARestart) {
  // The third argument is a row height; rows are the list height divided by it, as the scrolling
  // test shows with a quarter of BROWSER_LIST_HEIGHT giving 4 rows.
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  // The list is only read on a tick, so the first step fills it.
  step(s);
  EXPECT_EQ(names(s), (std::vector<std::string>{"..", "sub", "Ann.skr", "bob.skr", "cid.skr"}));
  // S switches to the score column, highest first: Ann 1234, cid 900, bob 300.
  step(s, press(KEY_S));
  EXPECT_EQ(s.sort_column, SORT_SCORE);
  step(s);
  EXPECT_EQ(names(s), (std::vector<std::string>{"..", "sub", "Ann.skr", "cid.skr", "bob.skr"}));
  step(s, press(KEY_C));
  step(s);
  EXPECT_EQ(s.sort_column, SORT_COMBO);
  // Combo order by the last write_test_replay argument: cid 60, Ann 45, bob 4.
  EXPECT_EQ(names(s), (std::vector<std::string>{"..", "sub", "cid.skr", "Ann.skr", "bob.skr"}));

  // The caller keeps the column; the settings file carries it into the next run.
  replay_browser_sort = s.sort_column;
  // config_write stores the global replay_browser_sort, not a field the test set on cfg, so the
  // global must hold the column before writing.
  config cfg;
  config_defaults(cfg);
  PACKFILE *out = pack_fopen("settings.bin", "wp");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(config_write(cfg, out));
  pack_fclose(out);
  // Clearing the global before reading back proves that config_read is what restores SORT_COMBO.
  replay_browser_sort = SORT_NAME;
  PACKFILE *in = pack_fopen("settings.bin", "rp");
  ASSERT_NE(in, nullptr);
  EXPECT_TRUE(config_read(cfg, in));
  pack_fclose(in);
  EXPECT_EQ(replay_browser_sort, SORT_COMBO);

  // A fresh browser opened with the restored column lists the same order as the first visit ended
  // with.
  replay_browser_state next_visit = replay_browser_open("replays/", replay_browser_sort, 10);
  step(next_visit);
  EXPECT_EQ(names(next_visit), names(s));
}

// The selected file is read once when the selection comes to it, not again every tick: a file
// gone from the disk meanwhile is noticed when it is selected anew.
TEST_F(Browser, TheSelectedFileIsReadWhenTheSelectionMovesToIt) {
  // Score order puts Ann at index 2, so two downs select it.
  replay_browser_state s = replay_browser_open("replays/", SORT_SCORE, 10);
  step(s);
  steps(s, 2, press(KEY_DOWN));
  step(s);
  ASSERT_NE(s.loaded, nullptr);
  const replay *first = s.loaded.get();
  const std::string path = s.loaded_path;
  // Deleting the file under a loaded selection shows whether later idle ticks read it again.
  ASSERT_TRUE(std::filesystem::remove(path)) << path;
  steps(s, 5);
  EXPECT_EQ(s.loaded.get(), first) << "the same record, not read again";
  // Moving away and back counts as selecting the entry anew, which triggers one more read of the
  // path.
  step(s, press(KEY_DOWN));
  step(s, press(KEY_UP));
  step(s);
  EXPECT_EQ(s.loaded_path, path);
  EXPECT_EQ(s.loaded, nullptr) << "selected anew, the missing file is read and found missing";
}

TEST_F(Browser, TheSelectedFileIsLoadedAndEnterReturnsItAtOnce) {
  replay_browser_state s = replay_browser_open("replays/", SORT_SCORE, 10);
  step(s);
  // Index 0 is "..", which has no file, so nothing is loaded.
  EXPECT_EQ(s.loaded, nullptr) << "the parent folder is selected";
  steps(s, 2, press(KEY_DOWN));
  ASSERT_EQ(s.selection, 2);
  // A key moves the selection after that tick's load, so the file is read one tick later, on the
  // next step.
  EXPECT_EQ(s.loaded, nullptr) << "loaded before the key moved the selection";
  step(s);
  ASSERT_NE(s.loaded, nullptr);
  EXPECT_STREQ(s.loaded->name, "Ann");
  // Enter returns done on the same tick, with result 1 and the loaded record kept for the caller.
  EXPECT_EQ(step(s, press(KEY_ENTER)), browser_next::done);
  ASSERT_NE(s.loaded, nullptr);
  EXPECT_EQ(s.loaded->score, 1234);
  EXPECT_EQ(s.result, 1);
}

TEST_F(Browser, EAsksForAVideoOfALoadedReplayOnly) {
  std::string bytes = slurp("replays/bob.skr");
  // Changing one byte keeps the file listed but makes it fail to load, as the deletion test below
  // states.
  bytes[12] ^= 1;
  spit("replays/broken.skr", bytes);
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  step(s);
  EXPECT_EQ(step(s, press(BROWSER_EXPORT_KEY)), browser_next::go_on) << "the parent folder";
  step(s, press(KEY_DOWN));  // "sub"
  EXPECT_EQ(step(s, press(BROWSER_EXPORT_KEY)), browser_next::go_on) << "a folder";
  // Name order is "..", "sub", "Ann.skr", "bob.skr", "broken.skr", "cid.skr", so three downs from
  // "sub" reach index 4.
  steps(s, 3, press(KEY_DOWN));  // "broken.skr"
  step(s);
  ASSERT_EQ(names(s)[std::size_t(s.selection)], "broken.skr");
  EXPECT_EQ(step(s, press(BROWSER_EXPORT_KEY)), browser_next::go_on) << "a file that does not load";
  step(s, press(KEY_DOWN));  // "cid.skr"
  step(s);
  ASSERT_NE(s.loaded, nullptr);
  // Only a loaded file gives export_video; export_path is the selected entry's path and result
  // stays 0, so the caller comes back to an open browser.
  EXPECT_EQ(step(s, press(BROWSER_EXPORT_KEY)), browser_next::export_video);
  EXPECT_EQ(browser_entry_name(s.list[std::size_t(s.selection)]), "cid.skr");
  EXPECT_EQ(s.export_path, s.list[std::size_t(s.selection)].path);
  EXPECT_EQ(s.result, 0) << "the browser stays open";
}

TEST_F(Browser, EnterOnAFolderOpensItAndItStaysTheFolder) {
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  step(s);
  step(s, press(KEY_DOWN));
  EXPECT_EQ(step(s, press(KEY_ENTER)), browser_next::go_on);
  // Entering a folder stores it as an absolute path with a trailing slash.
  EXPECT_EQ(s.folder, (fs::current_path() / "replays/sub").string() + "/");
  step(s);
  // An empty folder still lists "..", and the selection goes back to 0.
  EXPECT_EQ(names(s), std::vector<std::string>{".."});
  EXPECT_EQ(s.selection, 0);
}

TEST_F(Browser, DeletingTheLastFileAsksAndPutsTheSelectionOnTheFirstEntry) {
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  step(s);
  // Name order has five entries, so four downs reach the last, "cid.skr".
  steps(s, 4, press(KEY_DOWN));
  ASSERT_EQ(s.selection, 4);
  ASSERT_EQ(names(s)[4], "cid.skr");

  // Answered no: the file stays.
  step(s, press(KEY_DEL));
  ASSERT_TRUE(s.popup_open);
  // Opening the popup, then jump alone, answers no: the file stays and the selection does not
  // move.
  for (const screen_input &in : {nothing(), menu_bits(ACT_JUMP), nothing()}) step(s, in);
  EXPECT_FALSE(s.popup_open);
  EXPECT_TRUE(fs::exists("replays/cid.skr"));
  step(s);
  EXPECT_EQ(s.selection, 4);

  // Answered yes: gone, and the selection falls back to the top.
  step(s, press(KEY_DEL));
  ASSERT_TRUE(s.popup_open);
  // Left before jump moves the popup to yes, so the file is deleted.
  for (const screen_input &in : {nothing(), menu_bits(ACT_LEFT), menu_bits(ACT_JUMP), nothing()}) step(s, in);
  EXPECT_FALSE(s.popup_open);
  EXPECT_FALSE(fs::exists("replays/cid.skr"));
  EXPECT_TRUE(fs::exists("replays/bob.skr"));
  // Two ticks let the list be read again without the deleted file.
  steps(s, 2);
  EXPECT_EQ(names(s), (std::vector<std::string>{"..", "sub", "Ann.skr", "bob.skr"}));
  EXPECT_EQ(s.selection, 0);
  EXPECT_EQ(s.top, 0);
}

TEST_F(Browser, DeleteDoesNothingOnAFolderOrAFileThatDoesNotLoad) {
  // A replay with one byte of its name changed: listed, but its checksum fails.
  std::string bytes = slurp("replays/bob.skr");
  bytes[12] ^= 1;
  spit("replays/broken.skr", bytes);
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  step(s);
  step(s, press(KEY_DOWN));  // "sub"
  step(s, press(KEY_DEL));
  EXPECT_FALSE(s.popup_open);
  steps(s, 3, press(KEY_DOWN));  // "broken.skr"
  step(s);
  ASSERT_EQ(names(s)[std::size_t(s.selection)], "broken.skr");
  EXPECT_EQ(s.loaded, nullptr);
  step(s, press(KEY_DEL));
  EXPECT_FALSE(s.popup_open);
  EXPECT_EQ(step(s, press(KEY_ENTER)), browser_next::go_on) << "a file that does not load is not chosen";
  EXPECT_TRUE(fs::exists("replays/broken.skr"));
}

TEST_F(Browser, UpAndDownStopAtTheEndsAndScrollTheRows) {
  // Six more files make 11 entries: "..", "sub" and nine replays.
  for (int i = 0; i < 6; i++) ASSERT_TRUE(write_test_replay("replays/", "z" + std::to_string(i) + ".skr", "Z", i, i, i));
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, BROWSER_LIST_HEIGHT / 4);  // 4 rows
  ASSERT_EQ(s.rows, 4);
  step(s);
  ASSERT_EQ(s.list.size(), 11u);
  // Up on the first entry stays at 0.
  step(s, press(KEY_UP));
  EXPECT_EQ(s.selection, 0);
  steps(s, 5, press(KEY_DOWN));
  EXPECT_EQ(s.selection, 5);
  // Selection 5 sits on the last of 4 visible rows, so top is 5 - 3 = 2.
  EXPECT_EQ(s.top, 2);
  steps(s, 20, press(KEY_DOWN));
  // The 20 downs stop at the last entry, 10, with top 10 - 3 = 7.
  EXPECT_EQ(s.selection, 10);
  EXPECT_EQ(s.top, 7);
  steps(s, 8, press(KEY_UP));
  // Eight ups from 10 reach 2, which stays in view as the first row, so top is still 2.
  EXPECT_EQ(s.selection, 2);
  EXPECT_EQ(s.top, 2);
}

TEST_F(Browser, OnlyOneKeyIsTakenPerTick) {
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  step(s);
  // Three presses in one tick move by one; the two left over are each taken on a later tick,
  // giving 3 after two idle ticks.
  step(s, press(KEY_DOWN) | press(KEY_DOWN) | press(KEY_DOWN));
  EXPECT_EQ(s.selection, 1);
  steps(s, 2);
  EXPECT_EQ(s.selection, 3);
}

TEST_F(Browser, AJoystickActionHeldAtOpeningWaitsAndAHeldDirectionRepeatsEveryTwentyTicks) {
  replay_browser_state s = replay_browser_open("replays/", SORT_SCORE, 10);
  // An action already held when the browser opens is ignored until it is released, so neither down
  // nor jump acts for 30 ticks.
  steps(s, 30, player_bits(ACT_DOWN | ACT_JUMP));
  EXPECT_EQ(s.selection, 0) << "held from the opening: nothing yet";
  EXPECT_EQ(s.result, 0);
  steps(s, 2);  // let go
  // A held direction moves once when pressed and again every 20 ticks: 40 ticks of hold move at
  // ticks 0 and 20.
  steps(s, 40, player_bits(ACT_DOWN));
  EXPECT_EQ(s.selection, 2) << "ticks 0 and 20 of the hold";
  step(s, player_bits(ACT_DOWN));
  // In score order index 3 is cid.skr, whose record is named Cid.
  EXPECT_EQ(s.selection, 3) << "tick 40";
  step(s);
  ASSERT_NE(s.loaded, nullptr);
  EXPECT_STREQ(s.loaded->name, "Cid");
  // The jump button chooses like Enter and returns at once.
  EXPECT_EQ(step(s, player_bits(ACT_JUMP)), browser_next::done) << "the jump button is Enter";
  ASSERT_NE(s.loaded, nullptr);
  EXPECT_STREQ(s.loaded->name, "Cid");
}

TEST_F(Browser, EscapeSlidesThePanelOutAndReturnsNothing) {
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, 10);
  // Forty ticks let the slide-in finish at the rest position.
  steps(s, 40);
  EXPECT_EQ(s.y, BROWSER_REST_Y);
  steps(s, 2, press(KEY_DOWN));
  step(s, press(KEY_DOWN));
  ASSERT_NE(s.loaded, nullptr);
  // Escape returns go_on at once and drops the loaded record; the panel then moves down each tick
  // until the browser returns something other than go_on.
  EXPECT_EQ(step(s, press(KEY_ESC)), browser_next::go_on);
  EXPECT_EQ(s.loaded, nullptr);
  int ticks = 0, last_y = s.y;
  while (step(s) == browser_next::go_on) {
    ASSERT_GT(s.y, last_y);
    last_y = s.y;
    ASSERT_LT(++ticks, 100);
  }
  EXPECT_GE(s.y, BROWSER_START_Y);
  EXPECT_GT(ticks, 10);
  EXPECT_EQ(s.loaded, nullptr);
  // Escape leaves result at -1, unlike the 1 of a chosen replay.
  EXPECT_EQ(s.result, -1);
}

TEST_F(Browser, AMissingFolderListsNothingAndOnlyEscapeAndF1Act) {
  replay_browser_state s = replay_browser_open("nowhere/", SORT_NAME, 10);
  // With no folder the list stays empty and each key leaves the selection at 0.
  for (int k : {KEY_DOWN, KEY_UP, KEY_ENTER, KEY_DEL, KEY_SPACE}) {
    EXPECT_EQ(step(s, press(k)), browser_next::go_on);
    EXPECT_TRUE(s.list.empty());
    EXPECT_EQ(s.selection, 0);
  }
  // F1 asks the caller to pick a folder; the caller sets it from a chosen file's path.
  EXPECT_EQ(step(s, press(KEY_F1)), browser_next::pick_folder);
  replay_browser_set_folder(s, folder_of_selected_path("replays/cid.skr"));
  step(s);
  EXPECT_EQ(s.folder, "replays/");
  EXPECT_EQ(s.list.size(), 5u);
  // folder_of_selected_path keeps the part up to the last slash, and gives an empty string when
  // there is no slash.
  EXPECT_EQ(folder_of_selected_path("nofolder"), "");
}

// The whole visit through the frame driver, as the main menu runs it: typed keys from a script,
// the pictures counted instead of shown.
constexpr int CLOSE = -1;  // in a script: the window's close button at this tick

struct key_script {
  std::vector<int> keys;  // one typed key per tick (0: none, CLOSE); Escape after the end
  std::size_t next = 0;
  int shown = 0;
};

// Builds a frame driver that types one script entry per tick, raises the close request for CLOSE,
// runs the timer callback on yield and counts each presented frame instead of drawing it.
frame_driver scripted(key_script &k) {
  frame_driver d;
  d.user = &k;
  d.sample = [](void *user, controls &c, int, tick_keys &keys) {
    auto &script = *static_cast<key_script *>(user);
    c.input_flags = 0;
    // Past the end of the script Escape is typed, so every visit ends even if the script chooses
    // nothing.
    int typed = script.next < script.keys.size() ? script.keys[script.next] : KEY_ESC << 8;
    script.next++;
    if (typed == CLOSE) {
      request_close();
      typed = 0;
    }
    if (typed) keys.typed[keys.typed_count++] = typed;
  };
  d.yield = [](void *) { tick_callback(); };
  d.present = [](void *user, BITMAP *) { static_cast<key_script *>(user)->shown++; };
  return d;
}

class BrowserVisit : public Browser {
 protected:
  void SetUp() override {
    Browser::SetUp();
    // The browser draws into the global back_buffer, so the test swaps in its own 640x480 16-bit
    // bitmap and puts the old one back in TearDown.
    saved_back_buffer_ = back_buffer;
    set_color_depth(16);
    back_buffer = create_bitmap(640, 480);
    controls_reset(player_);
    controls_reset(menu_);
  }
  void TearDown() override {
    restore_frame_driver();
    destroy_bitmap(back_buffer);
    back_buffer = saved_back_buffer_;
    Browser::TearDown();
  }
  replay_ptr visit(key_script &k) {
    install_frame_driver(scripted(k));
    // The folder and column are passed so the browser can update them; the tests check them after
    // the visit returns.
    replay_ptr chosen = replay_browser({nullptr, &player_, &menu_, {}, {}}, folder_, column_);
    restore_frame_driver();
    return chosen;
  }
  BITMAP *saved_back_buffer_ = nullptr;
  controls player_{}, menu_{};
  std::string folder_ = "replays/";
  int column_ = SORT_NAME;
};

TEST_F(BrowserVisit, AChosenReplayComesBackAtOnceWithTheColumnAndFolderKept) {
  key_script k;
  // Tick 0 idle, S for score order, two downs to Ann, an idle tick to load it, then Enter.
  k.keys = {0, KEY_S << 8, KEY_DOWN << 8, KEY_DOWN << 8, 0, KEY_ENTER << 8 | '\r'};
  replay_ptr chosen = visit(k);
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->name, "Ann");
  // All script entries used and none past them: the browser returned on the Enter tick itself.
  EXPECT_EQ(k.next, k.keys.size()) << "returned on the Enter tick";
  EXPECT_EQ(column_, SORT_SCORE);
  EXPECT_EQ(folder_, "replays/");
}

TEST_F(BrowserVisit, EscapeSlidesOutAndAnOpenedFolderStaysTheReplaysFolder) {
  key_script k;
  // Opens "sub", switches to combo, then the script runs out and Escape is typed.
  k.keys = {0, KEY_DOWN << 8, KEY_ENTER << 8 | '\r', 0, KEY_C << 8};
  EXPECT_EQ(visit(k), nullptr);
  // More frames than script entries plus ten show the slide-out is drawn after Escape.
  EXPECT_GT(k.shown, int(k.keys.size()) + 10) << "the slide-out is shown";
  EXPECT_EQ(folder_, (fs::current_path() / "replays/sub").string() + "/");
  EXPECT_EQ(column_, SORT_COMBO);
}

// The close button while a replay is selected (and loaded for its info box): nothing comes back
// to be watched, no slide-out is shown, and the sort order chosen is kept.
TEST_F(BrowserVisit, ACloseRequestReturnsNothingAtOnce) {
  key_script k;
  k.keys = {0, KEY_S << 8, KEY_DOWN << 8, KEY_DOWN << 8, 0, CLOSE};
  EXPECT_EQ(visit(k), nullptr);
  // The close request is process-wide; withdrawing it keeps it from ending later tests' loops.
  withdraw_close_request();
  EXPECT_EQ(k.next, k.keys.size()) << "no look after the request";
  // At most one frame per script entry means no slide-out followed the close.
  EXPECT_LE(k.shown, int(k.keys.size())) << "no slide-out";
  EXPECT_EQ(column_, SORT_SCORE);
}

// The info box, read back in the colours the browser writes its lines in.
class BrowserPicture : public Browser {
 protected:
  // The game datafile is loaded once for the suite and shared by its tests.
  static void SetUpTestSuite() { data_ = load_game_datafile(); }
  static void TearDownTestSuite() {
    if (data_) unload_datafile(data_);
  }
  void SetUp() override {
    Browser::SetUp();
    ASSERT_NE(data_, nullptr);
    bmp_ = create_bitmap(640, 480);
  }
  void TearDown() override {
    destroy_bitmap(bmp_);
    Browser::TearDown();
  }
  // Pixels of the colour in the message line of the info box.
  int count(int r, int g, int b) {
    int n = 0;
    const int c = makecol(r, g, b);
    for (int y = BROWSER_REST_Y + 350; y < BROWSER_REST_Y + 366; y++)
      for (int x = BROWSER_X + 10; x < BROWSER_X + 394; x++) n += getpixel(bmp_, x, y) == c;
    return n;
  }
  void draw(const replay_browser_state &s) { draw_replay_browser_screen(s, nullptr, bmp_, data_); }
  static inline DATAFILE *data_ = nullptr;
  BITMAP *bmp_ = nullptr;
};

TEST_F(BrowserPicture, OlderVersionsAreNamedInRedAndHostileTextsStayInTheirFields) {
  // A file starting with an older version tag and zeros is listed with version 130 and named in
  // red.
  spit("replays/a_old.skr", std::string("SKR130") + std::string(3000, '\0'));
  // A record whose name, date and comment fill their fields without a terminator.
  replay_ptr r = make_test_replay("x", 10, 1, 0);
  // Name and comment filled to their full size with no terminator; the date is filled only for the
  // second file, so both cases are drawn.
  std::memset(r->name, 'N', sizeof r->name);
  std::memset(r->comment, 'C', sizeof r->comment);
  ASSERT_EQ(save_replay("replays/", "x_full.skr", *r, 2, false), 0);
  std::memset(r->date, 'D', sizeof r->date);
  ASSERT_EQ(save_replay("replays/", "y_full.skr", *r, 2, false), 0);

  // File names are whatever the folder holds: bytes that are no text, and very long ones.
  ASSERT_EQ(save_replay("replays/", "z\xff\xfe\xc3.skr", *r, 2, false), 0);
  ASSERT_EQ(save_replay("replays/", "z" + std::string(200, 'w') + "\xf0.skr", *r, 2, false), 0);

  // Rows are sized to the font the list is drawn in.
  replay_browser_state s = replay_browser_open("replays/", SORT_NAME, text_height(static_cast<FONT *>(data_[FONT_SCROLLER].dat)));
  steps(s, 60);
  // Ten entries: "..", "sub", the three replays, a_old, x_full, y_full and the two odd names.
  ASSERT_EQ(s.list.size(), 10u);
  draw(s);
  EXPECT_EQ(count(80, 20, 20), 0) << "the parent folder";
  steps(s, 2, press(KEY_DOWN));
  step(s);
  ASSERT_EQ(names(s)[std::size_t(s.selection)], "a_old.skr");
  EXPECT_EQ(s.list[std::size_t(s.selection)].version, 130);
  draw(s);
  EXPECT_GT(count(80, 20, 20), 50) << "You need Skyhop 1.3 to view this replay.";

  for (const char *full : {"x_full.skr", "y_full.skr"}) {
    // Moves down at most ten times until the wanted file is selected, then ticks once so it loads.
    for (int i = 0; i < 10 && names(s)[std::size_t(s.selection)] != full; i++) step(s, press(KEY_DOWN));
    step(s);
    ASSERT_NE(s.loaded, nullptr) << names(s)[std::size_t(s.selection)];
    ASSERT_EQ(std::string(s.loaded->name, sizeof s.loaded->name), std::string(32, 'N'));
    draw(s);  // must not read past the fields
    EXPECT_EQ(count(80, 20, 20), 0);
    // A record that loads shows its line in the grey and no red message.
    EXPECT_GT(count(25, 25, 25), 50) << "the record's line";
  }
  // Three downs from y_full at index 7 end at 9, the last entry, drawing each time; the long-named
  // file loads.
  for (int i = 0; i < 3; i++) {
    step(s, press(KEY_DOWN));
    draw(s);
  }
  EXPECT_EQ(s.selection, 9);
  ASSERT_NE(s.loaded, nullptr);
}

}  // namespace
