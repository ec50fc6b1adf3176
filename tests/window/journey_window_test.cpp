// A player's first two sessions, from the keyboard, in a real window. Read it top to bottom:
//
// First start of a fresh game folder:
//   1. The first-run dialog takes the typed name "Ola Nowak!", which becomes the profile
//      "Ola_Nowak_"; the welcome notice is closed.
//   2. A classic game is climbed by a key script (after a warm-up along the ground floor) and
//      lost. On a fresh folder every result beats the empty high-score tables, so a game that
//      reaches a floor qualifies (one that ends on the ground floor is played again); the panel
//      of a named profile enters the results under the profile's name without asking for
//      initials.
//   3. The after-game menu saves the game under its proposed name with a typed comment.
//   4. The replay browser lists it (the comment shows when it is selected); it is watched with
//      fast-forward held, which must take well under the game's own length.
//   5. The browser is sorted by floor instead of by name.
//   6. The high-score screen, the profile view, and a change to "guest" and back.
//   7. Quitting walks the menus to "Wyjdz" and shows the credits.
// Second start of the same folder:
//   8. "Game started 2 times", no first-run dialog, the profile is loaded; its view, the
//      high-score screen and the browser's sort mark look as they did in the first session.
//   9. After quitting: the settings file holds the start count, the sort column, the profile and
//      the high scores under its name; the statistics text still counts the games played; the saved
//      replay and last_game.skr check as "match" with the results the live game wrote (the
//      proposed file name, the statistics and the high-score tables) and the typed comment.
//
// It synchronises on the log and on the window's pixels. Pictures are taken with F1 where the
// game offers it (the "_f1" pictures) and from the window elsewhere; with SKYHOP_JOURNEY_OUT set
// they are copied there (docs/journey holds one run's).
#include <gtest/gtest.h>

#include <allegro.h>
#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "profile/hiscore.h"
#include "replay/replay.h"
#include "support/game_run.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr const char *TYPED_NAME = "Ola Nowak!";
constexpr const char *PROFILE = "Ola_Nowak_";
constexpr const char *COMMENT = "Moja pierwsza wspinaczka!";

int screenshots_taken(const GameFolder &folder) {
  int n = 0;
  std::error_code ignored;
  for (const auto &e : fs::directory_iterator(folder.file("screenshots"), ignored))
    if (e.path().extension() == ".png") n++;
  return n;
}

// A rectangle of the window, x and y inclusive at the top left.
struct Rect {
  int x, y, w, h;
};

// Pixels of the region no brighter than `level` in every channel: text, a cursor.
int dark_pixels(const std::string &rgb, int level = 110) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    if ((unsigned char)rgb[i] <= level && (unsigned char)rgb[i + 1] <= level && (unsigned char)rgb[i + 2] <= level) n++;
  return n;
}

// Pixels within 12 of a colour in every channel.
int pixels_near(const std::string &rgb, int r, int g, int b) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (std::abs((unsigned char)rgb[i] - r) <= 12 && std::abs((unsigned char)rgb[i + 1] - g) <= 12 &&
        std::abs((unsigned char)rgb[i + 2] - b) <= 12)
      n++;
  return n;
}

// Pixels of the region at least `level` bright in every channel: the screens' paper.
bool mostly_bright(const std::string &rgb, double share = 0.3, int level = 150) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    if ((unsigned char)rgb[i] >= level && (unsigned char)rgb[i + 1] >= level && (unsigned char)rgb[i + 2] >= level) n++;
  return !rgb.empty() && n > share * double(rgb.size() / 3);
}

// The fields of skyhop.cfg a session leaves behind, read with the game's own reader.
struct SavedSettings {
  bool ok = false;
  config cfg{};
  std::vector<hiscore_entry> top_rows;  // row 0 of each table
};

SavedSettings read_settings(const GameFolder &folder) {
  static const bool library = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
  SavedSettings s;
  if (!library) return s;
  PACKFILE *file = pack_fopen(folder.file("skyhop.cfg").c_str(), "rp");
  if (!file) return s;
  hiscore_table_set tables;
  if (hiscore_tables_create(tables)) {
    s.ok = config_read(s.cfg, file);
    hiscore_tables_read(tables, file);
    for (const auto &t : tables) s.top_rows.push_back(t->rows[0]);
    hiscore_tables_free(tables);
  }
  pack_fclose(file);
  return s;
}

std::string last_profile(const SavedSettings &s) {
  return std::string(s.cfg.last_profile, strnlen(s.cfg.last_profile, sizeof s.cfg.last_profile));
}

// The profiles as the chooser lists them: the order of the folder scan, after "CREATE NEW PROFILE".
std::vector<std::string> chooser_slots(const GameFolder &folder) {
  std::vector<std::string> slots{"CREATE NEW PROFILE"};
  if (DIR *dir = opendir(folder.file("profiles").c_str())) {
    while (dirent *e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name[0] == '.') continue;
      if (fs::is_regular_file(folder.file("profiles/" + name + "/" + name + ".skp"))) slots.push_back(name);
    }
    closedir(dir);
  }
  return slots;
}

// The number after a label in the statistics text ("Best score ever:    1234"), or -1.
int stats_value(const std::string &stats, const std::string &label) {
  const std::size_t at = stats.find(label);
  if (at == std::string::npos) return -1;
  return std::atoi(stats.c_str() + at + label.size());
}

// The number between <tag> and </tag> inside the report's block, or -1.
int report_value(const std::string &report, const std::string &block, const std::string &tag) {
  const std::size_t from = report.find("<" + block + ">");
  if (from == std::string::npos) return -1;
  const std::size_t at = report.find("<" + tag + ">", from);
  if (at == std::string::npos) return -1;
  return std::atoi(report.c_str() + at + tag.size() + 2);
}

replay_ptr read_replay(const std::string &path) {
  const std::string bytes = read_file(path);
  return replay_ptr(replay_from_bytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
}

// Ticks of a recorded game: the runs of its input stream up to the end mark.
long replay_ticks(const replay &r) {
  long ticks = 0;
  for (int32_t i = 0; i < replay_stored_entries(r); i++) {
    if (r.entries[i].flags == REPLAY_END_MARK) break;
    ticks += r.entries[i].repeat + 1L;
  }
  return ticks;
}

// The places on screen the journey looks at (the game draws at fixed positions).
constexpr Rect NAME_BOX{131, 241, 298, 17};          // first-run dialog's name field
constexpr Rect FILE_NAME_BOX{141, 250, 338, 18};     // save dialog's file-name field
constexpr Rect COMMENT_BOX{141, 290, 338, 18};       // save dialog's comment field
constexpr Rect COMMENT_CURSOR{141, 290, 12, 18};     // where an empty field's cursor blinks
constexpr Rect POPUP_HINT{380, 196, 145, 20};        // "(enter by kontynu.)" of every notice
constexpr Rect MAIN_MENU_LABELS{356, 290, 104, 152};  // "Graj" ... "Wyjdz"
constexpr Rect BROWSER{105, 10, 416, 410};           // the browser's panel once slid in
constexpr Rect CHOOSER{125, 35, 400, 360};           // the profile chooser's list
constexpr Rect BROWSER_SORT_MARKS{430, 284, 90, 46};
constexpr Rect BROWSER_INFO_NAME{128, 338, 382, 16};  // the selected file's name
constexpr Rect BROWSER_COMMENT{128, 393, 382, 18};
constexpr Rect HISCORE_PAPER{170, 10, 280, 160};
constexpr Rect PROFILE_PAPER{130, 30, 430, 280};

// One session of the game in the journey's folder, with the ways the journey drives and watches it.
struct JourneySession {
  GameFolder &folder;
  GameWindow game;
  std::string pictures;

  explicit JourneySession(GameFolder &f) : folder(f), game(f), pictures(f.file("journey")) {
    fs::create_directories(pictures);
  }

  // A failed step may leave keys down; the next test's game must not find them held.
  ~JourneySession() { let_go_of_keys(); }

  // A run cut off while it held keys leaves them down in the display server, where the next
  // game would see them (a held Space keeps every text field shut).
  static void let_go_of_keys() {
    for (const char *k : {"space", "Left", "Right", "Up", "Down", "Return", "Escape", "F1"}) hold(k, false);
  }

  bool logged(const std::string &line, int times = 1) const { return count_in_log(folder, line) >= times; }
  bool wait_log(const std::string &line, int times = 1, int timeout = 30, const char *retry_key = nullptr,
                int retry_ms = 1000) {
    std::function<void()> retry;
    if (retry_key) retry = [this, retry_key] { game.press(retry_key); };
    return wait_until([&] { return logged(line, times); }, timeout, retry, retry_ms);
  }

  // A tap with a pause after it, so a menu sees the key go up before the next one. It is held
  // for 0.3 s, long enough for a busy game to see it and short of the menus' 0.8 s repeat.
  void tap(const char *key) {
    game.press(key, 0.3);
    pause_ms(300);
  }

  std::string region(Rect r) { return game.region(r.x, r.y, r.w, r.h); }
  // Waits until two looks at the region a fifth of a second apart show the same picture (a slide
  // has stopped, and a slide's slow last pixels are not taken for its end) and `accept` likes it;
  // returns that picture, or empty after the timeout. A text cursor blinks faster than that, so
  // two such looks still meet it in the same phase often enough.
  std::string still_region(Rect r, const std::function<bool(const std::string &)> &accept = {}, int timeout = 20) {
    std::string last, now;
    const bool still = wait_until([&] {
      now = region(r);
      const bool same = !now.empty() && now == last && (!accept || accept(now));
      last = now;
      if (!same) pause_ms(150);  // and wait_until's own 50 ms
      return same;
    }, timeout);
    return still ? now : std::string();
  }
  bool wait_region(Rect r, const std::function<bool(const std::string &)> &accept, int timeout = 20) {
    return wait_until([&] { return accept(region(r)); }, timeout);
  }

  void picture(const std::string &name) { game.screenshot(pictures + "/" + name); }
  // F1 makes the game save the picture of the moment; waits until the file is there and keeps
  // a copy under `name`.
  bool f1(const std::string &name) {
    const int before = screenshots_taken(folder);
    if (!wait_until([&] { return screenshots_taken(folder) > before; }, 10, [&] { game.press("F1", 0.1); }, 700))
      return false;
    // The game numbers its screenshots upwards: the newest has the largest name.
    fs::path newest;
    for (const auto &e : fs::directory_iterator(folder.file("screenshots")))
      if (e.path().extension() == ".png" && e.path().filename() > newest.filename()) newest = e.path();
    // The game writes the file in place: it is whole once its last chunk is there.
    if (!wait_until([&] {
          const std::string png = read_file(newest.string());
          return png.size() > 12 && png.compare(png.size() - 8, 4, "IEND") == 0;
        }, 10))
      return false;
    std::error_code ignored;
    fs::copy_file(newest, pictures + "/" + name, fs::copy_options::overwrite_existing, ignored);
    return true;
  }
};

// The pictures leave the game's folder before it is removed, also after a failure.
struct KeepPictures {
  const GameFolder &folder;
  ~KeepPictures() {
    const char *out = std::getenv("SKYHOP_JOURNEY_OUT");
    if (!out) return;
    std::error_code ignored;
    fs::create_directories(out, ignored);
    for (const auto &e : fs::directory_iterator(folder.file("journey"), ignored))
      fs::copy_file(e.path(), fs::path(out) / e.path().filename(), fs::copy_options::overwrite_existing, ignored);
  }
};

TEST(JourneyWindow, TwoSessionsFromFirstRunThroughAGameItsReplayScoresProfilesAndBack) {
  GameFolder folder;
  KeepPictures keep{folder};
  const std::string replays = "profiles/" + std::string(PROFILE) + "/replays/";
  // Pictures of the first session that the second must show again.
  std::string main_menu_labels, popup_hint, profile_paper, hiscore_paper, floor_sort_marks;
  // What the live game wrote about its results.
  std::string saved;
  int score = -1, floor = -1, combo = -1;
  int games = 0;  // live games played (a game that ends on the ground floor is played again)

  JourneySession::let_go_of_keys();
  {
    JourneySession s(folder);
    ASSERT_TRUE(s.game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    ASSERT_TRUE(s.wait_log("\nMOJE MENU LOOP", 1, 60)) << folder.read("log.txt");
    EXPECT_TRUE(s.logged("Game started 1 times\n"));

    // 1. The first-run dialog, faded in over the menu: its name field takes keys once its cursor
    // blinks in the white field.
    ASSERT_TRUE(s.wait_region(NAME_BOX, [](const std::string &px) { return mostly_bright(px, 0.8) && dark_pixels(px) > 0; }))
        << "no first-run dialog";
    command_output({"/usr/bin/xdotool", "type", "--delay", "120", TYPED_NAME});
    ASSERT_FALSE(s.still_region(NAME_BOX, [](const std::string &px) { return dark_pixels(px) > 60; }).empty());
    s.picture("01_first_run_dialog.png");
    s.game.press("Return", 0.08);
    const std::string profile_file = "profiles/" + std::string(PROFILE) + "/" + PROFILE + ".skp";
    ASSERT_TRUE(wait_until([&] { return folder.exists(profile_file); }, 20)) << folder.read("log.txt");
    // The welcome notice ("Witaj   Ola_Nowak_!"); its hint line is the same on every notice.
    popup_hint = s.still_region(POPUP_HINT, [](const std::string &px) {
      return pixels_near(px, 80, 80, 80) > 20 && dark_pixels(px, 60) == 0;
    });
    ASSERT_FALSE(popup_hint.empty());
    s.picture("02_welcome.png");
    ASSERT_TRUE(wait_until([&] { return s.region(POPUP_HINT) != popup_hint; }, 10, [&] { s.game.press("Return"); },
                           2000));
    main_menu_labels = s.still_region(MAIN_MENU_LABELS);
    ASSERT_FALSE(main_menu_labels.empty());
    auto menu_back = [&] { return s.wait_region(MAIN_MENU_LABELS, [&](const std::string &px) { return px == main_menu_labels; }); };
    ASSERT_TRUE(s.f1("03_main_menu_f1.png"));

    // 2. "Graj", "Klasyczna Gra". A game that ends on the ground floor (a high first jump can
    // start the shaft and the player fall back) scores nothing and enters no table; the player
    // then takes "Od nowa" and tries again.
    ASSERT_TRUE(s.wait_log(" new game selected\n", 1, 20, "Return", 1500)) << folder.read("log.txt");
    for (bool qualified = false; !qualified;) {
      ASSERT_LT(games, 3) << "three games in a row ended on the ground floor";
      if (games > 0) {
        ASSERT_TRUE(s.wait_log("  play again selected\n", games, 10, "Return")) << folder.read("log.txt");
      }
      games++;
      ASSERT_TRUE(s.wait_log(" play started\n", games, 30)) << folder.read("log.txt");
      // A warm-up along the ground floor first: the shaft waits until the player climbs, so
      // this only makes the game (and its replay) long enough to measure the fast-forward against.
      for (const char *side : {"Right", "Left", "Right", "Left"}) {
        hold(side, true);
        pause_ms(900);
        hold(side, false);
      }
      ASSERT_FALSE(s.logged(" play ended\n", games));
      // Climb: jump all the time and run across the shaft, turning every second, until the
      // shaft moves by itself; then let go and fall. A death during the climb ends it at once:
      // a jump key still held would close the panel and choose in the after-game menu.
      bool ended = false;
      for (int round = 0; round < 4 && !ended; round++) {
        hold("space", true);
        for (int turn = 0; turn < 16 && !ended; turn++) {
          const char *side = turn % 2 ? "Right" : "Left";
          hold(side, true);
          // Watch for the end while running, so the keys are let go before the panel could
          // take the held jump as its answer.
          for (int slice = 0; slice < 10 && !ended; slice++) {
            pause_ms(100);
            ended = s.logged(" play ended\n", games);
          }
          hold(side, false);
          if (ended) hold("space", false);
          if (round == 0 && turn == 1 && !ended) s.f1("04_playing_f1.png");
        }
        hold("space", false);
        ended = ended || s.wait_log(" play ended\n", games, 45);
      }
      ASSERT_TRUE(ended) << folder.read("log.txt");

      // The panel slides in; the first game on a fresh folder that reaches a floor tops every
      // table it has a result for. F1 pictures it; Return closes it (and a start-floor notice).
      ASSERT_TRUE(wait_until([&] {
        return count_in_log(folder, " player qualified for highscore\n") +
                   count_in_log(folder, " player did not qualify for highscore\n") >= games;
      }, 10)) << folder.read("log.txt");
      qualified = s.logged(" player qualified for highscore\n");
      ASSERT_TRUE(s.f1("05_game_over_panel_f1.png"));
      ASSERT_TRUE(s.wait_log(" replay_menu launched\n", games, 30, "Return", 2500));
      // Let go of everything the game has seen pressed, so the menu's held-key rule starts clean.
      for (const char *k : {"Return", "space", "Left", "Right", "F1"}) hold(k, false);
      pause_ms(800);
    }
    s.picture("06_after_game_menu.png");  // the menus take no F1 (only the title screen does)

    // 3. "Zapisz pow.": the dialog opens on the file name it proposes; Return moves to the
    // comment, whose field takes keys once its cursor blinks there; Return saves.
    s.tap("Down");
    s.tap("Down");
    ASSERT_TRUE(s.wait_log("  save replay selected\n", 1, 10, "Return")) << folder.read("log.txt");
    ASSERT_FALSE(s.still_region(FILE_NAME_BOX, [](const std::string &px) { return dark_pixels(px) > 100; }).empty());
    s.game.press("Return", 0.08);
    ASSERT_TRUE(s.wait_region(COMMENT_CURSOR, [](const std::string &px) { return mostly_bright(px, 0.6) && dark_pixels(px) > 0; }));
    command_output({"/usr/bin/xdotool", "type", "--delay", "120", COMMENT});
    ASSERT_FALSE(s.still_region(COMMENT_BOX, [](const std::string &px) { return dark_pixels(px) > 150; }).empty());
    s.picture("07_save_dialog.png");
    s.game.press("Return", 0.08);
    ASSERT_TRUE(wait_until([&] {
      for (const auto &e : fs::directory_iterator(folder.file(replays)))
        if (std::regex_match(e.path().filename().string(), std::regex(std::string(PROFILE) + "_\\d+_\\d+_\\d+\\.skr")))
          saved = e.path().filename().string();
      return !saved.empty();
    }, 20)) << folder.read("log.txt");
    ASSERT_EQ(std::sscanf(saved.c_str() + std::strlen(PROFILE), "_%d_%d_%d.skr", &score, &floor, &combo), 3) << saved;
    ASSERT_TRUE(s.wait_region(POPUP_HINT, [&](const std::string &px) { return px == popup_hint; }));
    s.picture("08_replay_saved.png");
    ASSERT_TRUE(wait_until([&] { return s.region(POPUP_HINT) != popup_hint; }, 10, [&] { s.game.press("Return"); },
                           2000));

    // Back to the main menu: Escape walks to "Moje Menu" and chooses it.
    // (Exactly two: one more would walk the main menu's cursor to "Wyjdz".)
    pause_ms(500);
    s.tap("Escape");
    s.tap("Escape");
    ASSERT_TRUE(s.wait_log(" freeing custom data\n", games, 20)) << folder.read("log.txt");
    ASSERT_TRUE(menu_back());

    // 4. "Powtorka": the browser lists the parent folder first, then the files by name. Where
    // the saved game stands among the best replays depends on the results (a best replay's
    // name gives way to a long category), so Down walks until the one file with a comment is
    // selected: the info box names each file it passes.
    for (int i = 0; i < 4; i++) s.tap("Down");
    ASSERT_TRUE(s.wait_log(" load replay selected\n", 1, 10, "Return")) << folder.read("log.txt");
    ASSERT_FALSE(s.still_region(BROWSER, [](const std::string &px) { return mostly_bright(px); }).empty());
    const std::string name_sort_marks = s.region(BROWSER_SORT_MARKS);
    auto comment_shown = [](const std::string &px) { return pixels_near(px, 85, 85, 85) > 100; };
    bool found = false;
    for (int row = 0; row < 20 && !found; row++) {
      const std::string was = s.region(BROWSER_INFO_NAME);
      s.tap("Down");
      ASSERT_TRUE(s.wait_region(BROWSER_INFO_NAME, [&](const std::string &px) { return px != was; }))
          << "the browser's selection did not move";
      found = comment_shown(s.region(BROWSER_COMMENT));
    }
    ASSERT_TRUE(found) << "no file with the saved game's comment";
    s.picture("09_replay_browser.png");

    // Watching with fast-forward: Right held from the start to the end of the replay.
    const replay_ptr recorded = read_replay(folder.file(replays + saved));
    ASSERT_TRUE(recorded);
    const double game_seconds = replay_ticks(*recorded) / 50.0;
    ASSERT_TRUE(s.wait_log("Running replay.\n", 1, 10, "Return")) << folder.read("log.txt");
    hold("Right", true);
    ASSERT_TRUE(s.wait_log(" play started\n", games + 1, 20));
    const auto watch_start = clock_type::now();
    pause_ms(300);
    s.picture("10_watching_fast_forward.png");
    const bool replay_ended = s.wait_log("  replay ended after death\n", 1, 120);
    const double watched_seconds = std::chrono::duration<double>(clock_type::now() - watch_start).count();
    hold("Right", false);
    ASSERT_TRUE(replay_ended) << folder.read("log.txt");
    // Fast-forward draws every fourth tick and waits only for drawn ones: up to four times the
    // speed, so well under the game's length even on a busy machine.
    std::printf("fast-forward: watched %.1f s of a %.1f s game\n", watched_seconds, game_seconds);
    EXPECT_LT(watched_seconds, 0.6 * game_seconds) << "watched " << watched_seconds << " s of a " << game_seconds
                                                   << " s game";
    ASSERT_TRUE(s.wait_log(" play ended\n", games + 1, 10));
    ASSERT_TRUE(s.f1("11_watched_game_over_f1.png"));
    ASSERT_TRUE(s.wait_log(" freeing custom data\n", games + 1, 30, "Return"));
    EXPECT_EQ(count_in_log(folder, " replay_menu launched\n"), games) << "a watched replay has no after-game menu";
    ASSERT_TRUE(menu_back());

    // 5. The browser again, sorted by floor: the mark moves.
    ASSERT_TRUE(s.wait_log(" load replay selected\n", 2, 10, "Return")) << folder.read("log.txt");
    ASSERT_FALSE(s.still_region(BROWSER, [](const std::string &px) { return mostly_bright(px); }).empty());
    s.tap("f");
    floor_sort_marks = s.still_region(BROWSER_SORT_MARKS, [&](const std::string &px) { return px != name_sort_marks; });
    ASSERT_FALSE(floor_sort_marks.empty()) << "the sort mark did not move";
    s.picture("12_replay_browser_by_floor.png");
    s.tap("Escape");
    ASSERT_TRUE(menu_back());

    // 6. "Wyniki" (one above "Powtorka", where the cursor came back).
    s.tap("Up");
    ASSERT_TRUE(s.wait_log(" high scores selected\n", 1, 10, "Return"));
    hiscore_paper = s.still_region(HISCORE_PAPER, [](const std::string &px) { return mostly_bright(px, 0.5); });
    ASSERT_FALSE(hiscore_paper.empty());
    s.picture("13_high_scores.png");
    s.tap("Escape");
    ASSERT_TRUE(menu_back());

    // "Profil", "Zobacz Profil": the statistics of the one game.
    s.tap("Up");
    s.tap("Return");
    s.tap("Return");
    profile_paper = s.still_region(PROFILE_PAPER, [](const std::string &px) { return mostly_bright(px, 0.5); });
    ASSERT_FALSE(profile_paper.empty()) << "no profile view";
    s.picture("14_profile_view.png");
    s.tap("Return");
    ASSERT_TRUE(s.wait_region(PROFILE_PAPER, [&](const std::string &px) { return px != profile_paper; }));

    // "Zmien Profil" to "guest", then back to Ola_Nowak_. The chooser lists the profiles in the
    // order of the folder scan; each change is saved into the settings file at once.
    const std::vector<std::string> slots = chooser_slots(folder);
    pause_ms(500);
    s.tap("Down");  // from "Zobacz Profil"; the cursor stays on "Zmien Profil" after a change
    for (const std::string &to : {std::string("guest"), std::string(PROFILE)}) {
      s.tap("Return");
      ASSERT_FALSE(s.still_region(CHOOSER, [](const std::string &px) { return mostly_bright(px); }).empty());
      int slot = 0;
      while (slot < int(slots.size()) && slots[slot] != to) slot++;
      ASSERT_LT(slot, int(slots.size())) << to;
      for (int i = 0; i < slot; i++) s.tap("Down");
      if (to == "guest") s.picture("15_profile_chooser.png");
      s.tap("Return");
      ASSERT_TRUE(s.wait_region(POPUP_HINT, [&](const std::string &px) { return px == popup_hint; }));
      if (to == "guest") s.picture("16_profile_changed.png");
      s.game.press("Return");
      ASSERT_TRUE(wait_until([&] { return last_profile(read_settings(folder)) == to; }, 20)) << to;
    }

    // 7. Quit: Escape walks to "Wstecz" and takes it, then to "Wyjdz" and takes it. (An Escape
    // more on the main menu only walks to "Wyjdz" early.) The credits end early on Escape, so
    // the Escapes are slow.
    pause_ms(500);
    ASSERT_TRUE(wait_until([&] { return s.region(MAIN_MENU_LABELS) == main_menu_labels; }, 20,
                           [&] { s.tap("Escape"); }, 1500));
    ASSERT_TRUE(wait_until([&] { return s.logged("\nShowing credits\n"); }, 20, [&] { s.tap("Escape"); }, 1500));
    ASSERT_FALSE(s.still_region({0, 0, 640, 480}, [](const std::string &px) { return dark_pixels(px, 40) < 200000; })
                     .empty());
    s.picture("17_credits.png");
    ASSERT_EQ(s.game.wait_exit(30), 0) << folder.read("log.txt");
    EXPECT_TRUE(s.logged("Saving profile '" + std::string(PROFILE) + "'\n"));
  }
  const std::string stats_file = "profiles/" + std::string(PROFILE) + "/" + PROFILE + "_stats.txt";
  const std::string stats_after_first = folder.read(stats_file);
  EXPECT_EQ(stats_value(stats_after_first, "Games played:   "), games) << stats_after_first;
  EXPECT_EQ(read_settings(folder).cfg.replay_sort, 4);

  {
    // 8. The second start: the same profile, no first-run dialog, the same pictures.
    JourneySession s(folder);
    ASSERT_TRUE(s.game.wait_for_window("Skyhop v1.4")) << folder.read("stderr.txt");
    ASSERT_TRUE(s.wait_log("\nMOJE MENU LOOP", 1, 60)) << folder.read("log.txt");
    EXPECT_TRUE(s.logged("Game started 2 times\n")) << folder.read("log.txt");
    EXPECT_TRUE(s.logged(" laduje  '" + std::string(PROFILE) + "'\n")) << folder.read("log.txt");
    auto menu_back = [&] { return s.wait_region(MAIN_MENU_LABELS, [&](const std::string &px) { return px == main_menu_labels; }); };
    ASSERT_TRUE(menu_back()) << "the main menu does not come up by itself";
    s.picture("18_second_start.png");

    s.tap("Down");
    s.tap("Down");
    s.tap("Return");
    s.tap("Return");
    EXPECT_EQ(s.still_region(PROFILE_PAPER, [](const std::string &px) { return mostly_bright(px, 0.5); }), profile_paper)
        << "the profile view differs from the first session's";
    s.picture("19_profile_view_again.png");
    s.tap("Return");
    pause_ms(500);
    s.tap("Escape");
    s.tap("Escape");
    ASSERT_TRUE(menu_back());

    s.tap("Down");  // from "Profil" to "Wyniki"
    ASSERT_TRUE(s.wait_log(" high scores selected\n", 1, 10, "Return"));
    EXPECT_EQ(s.still_region(HISCORE_PAPER, [](const std::string &px) { return mostly_bright(px, 0.5); }), hiscore_paper) << "the high scores differ from the first session's";
    s.tap("Escape");
    ASSERT_TRUE(menu_back());

    s.tap("Down");  // "Powtorka"
    ASSERT_TRUE(s.wait_log(" load replay selected\n", 1, 10, "Return"));
    ASSERT_FALSE(s.still_region(BROWSER, [](const std::string &px) { return mostly_bright(px); }).empty());
    EXPECT_EQ(s.region(BROWSER_SORT_MARKS), floor_sort_marks) << "the browser is no longer sorted by floor";
    s.picture("20_replay_browser_again.png");
    s.tap("Escape");
    ASSERT_TRUE(menu_back());

    ASSERT_TRUE(wait_until([&] { return s.logged("\nShowing credits\n"); }, 20, [&] { s.tap("Escape"); }, 700));
    int exit_code = -1;
    for (int i = 0; i < 20 && exit_code == -1; i++) {
      s.game.press("Escape");  // the credits end at once
      exit_code = s.game.wait_exit(1);
    }
    ASSERT_EQ(exit_code, 0) << folder.read("log.txt");
  }

  // 9. What the two sessions left behind.
  const SavedSettings settings = read_settings(folder);
  ASSERT_TRUE(settings.ok);
  EXPECT_EQ(settings.cfg.times_started, 2);
  EXPECT_EQ(settings.cfg.replay_sort, 4);
  EXPECT_EQ(last_profile(settings), PROFILE);
  ASSERT_EQ(settings.top_rows.size(), 15u);
  EXPECT_STREQ(settings.top_rows[0].name, PROFILE);
  EXPECT_EQ(settings.top_rows[0].score, uint32_t(score));
  if (combo > 0) {
    EXPECT_STREQ(settings.top_rows[1].name, PROFILE);
    EXPECT_EQ(settings.top_rows[1].score, uint32_t(combo));
  }
  EXPECT_STREQ(settings.top_rows[2].name, PROFILE);
  EXPECT_EQ(settings.top_rows[2].score, uint32_t(floor));

  const std::string stats = folder.read(stats_file);
  EXPECT_EQ(stats_value(stats, "Games played:   "), games) << stats;
  EXPECT_EQ(stats_value(stats, "Best score ever:    "), score) << stats;
  EXPECT_EQ(stats_value(stats, "Highest floor ever: "), floor) << stats;
  EXPECT_EQ(stats_value(stats, "Best combo ever:    "), combo) << stats;

  for (const std::string &file : {replays + saved, replays + "last_game.skr"}) {
    const RunResult tiny = run_game(folder, {"-check", file, "-tiny"});
    EXPECT_EQ(tiny.exit_code, 0) << file;
    EXPECT_NE(tiny.out.find("<result>match</result>"), std::string::npos) << file << "\n" << tiny.out;
    const RunResult full = run_game(folder, {"-check", file});
    EXPECT_EQ(full.exit_code, 0) << file;
    EXPECT_EQ(report_value(full.out, "actual_results", "score"), score) << full.out;
    EXPECT_EQ(report_value(full.out, "actual_results", "floor"), floor) << full.out;
    EXPECT_EQ(report_value(full.out, "actual_results", "combo"), combo) << full.out;
    EXPECT_NE(full.out.find("<name>" + std::string(PROFILE) + "</name>"), std::string::npos) << full.out;
    if (file == replays + saved) {
      EXPECT_NE(full.out.find("<comment>" + std::string(COMMENT) + "</comment>"), std::string::npos) << full.out;
    }
  }
}

}  // namespace
