/*
 * Records what a finished game leaves behind: the game's statistics, its replay files and the
 * saved profile, plus the text of the game-over message band. record_finished_game first derives a
 * game_outcome through outcome_of_game and stores the results into the replay. It then writes the
 * best replays and the last game, and saves the profile last. game_over_band_text is independent
 * of the files: it picks a band text from a band_choice_input, falling back to the tip table.
 */
#include "play/game_records.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/config.h"
#include "base/log.h"
#include "replay/replay_game.h"

// Set to 1 by record_finished_game for each best_replay_update's slot; new_game clears it through
// clear_new_record_flags before a game starts.
std::array<int32_t, HISCORE_TABLE_COUNT> new_record_flags{};

void clear_new_record_flags() { new_record_flags.fill(0); }

// Indexed by game_over_band_text with the tip number taken modulo TIP_COUNT; the trailing spaces
// are part of the band text as drawn.
const std::array<const char *, TIP_COUNT> GAME_OVER_TIPS = {
    "Co jest potrzebne by zdobyc nowy poziom?",
    "Sprawdz swoj profil by zobaczyc co musisz zrobic by zdobyc nowy poziom!  ",
    "W swoim profilu mozesz zobaczyc swoje rekordy! Sprawdz je! ",
    "Ile czasu skakales? Sprawdz to w swoim profilu!     ",
    "Powiedz swoim kolegom o Skyhop. Im wiecej tym lepiej!",
    "To na pewno twoj wynik?  ",
    "Jaki jest naprawde najle.?",
    "Mozesz to zrobic lepiej!    ",
    "Mozesz zrobic to lepiej!         ",
    "Just one more time! Prosze?",
    "Rob comba aby miec lepsze wyniki!  ",
    "Odbijaj sie od scian by zwikszyc szybkosc!",
    "PONOW!",
    "Ponow gre! ",
    "Didn't you see that coming?",
    "Awww... Sprobuj!  ",
    "That was close! You'll make it next time!",
    "Did you beat your high score yet?",
    "Calm down, it's not as hard as it seems.",
    "Come on, concentrate!",
    "Come on, focus!",
    "Better luck next time!",
    "Hopster the Hopper really likes cheese!",
    "There is always room for improvement! Once more!",
    "Skyhop jest dostepny na telefony komurk.! To jest excytujace!",
    "Skyhop jest dostepny na telefony kom! Have you tried it yet?",
    "Don't miss Skyhop for mobile phones! Available now, yay!",
    "Teraz mozesz grac w Skyho na twoim telefonie komurkowym, sprawdz to!   ",
    "Wanna play Skyhop anywhere? Check out Skyhop for mobile phones!",
    "Everyone is talking about Skyhop for mobile phones, you should get it too!",
    "Get Skyhop for mobile phones and play anywhere, anytime!",
    "Awesome news: Skyhop for mobile phones is out now!",
    "Bring Hopster anywhere you go, get the Skyhop game for mobile phones!",
    "Teraz mozesz grac kiedy chcesz! Skyhop w twoim telefonie komurk. !",
    "Moze sprobujesz grac inna postacia?                     ",
    "Probowales grac inna postacia?                 ",
    "Skyhop is made by the Skyhop team: new characters and news at skyhop.example.org!   ",
    "Grasz w gre Skyhop, ktora wszystcy kochaja!          ",
    "Kazdy kocha Skyho, ty tez!      ",
    "Dolacz do fanow Skyhop na Facebooku! ",
};

game_outcome outcome_of_game(const finished_game &f) {
  game_outcome r;
  r.live = f.recording;
  r.custom_rules = f.custom_game;
  r.quit = f.quit;
  const int64_t seconds = f.end_time - f.start_time;
  // start 1000 and end 1600 give 600; an end_time of 0 (end never noted) gives a negative span,
  // and a span past INT32_MAX also gives 0.
  r.seconds_played = seconds > 0 && seconds <= INT32_MAX ? int32_t(seconds) : 0;
  // Without a game state only the live, custom, quit and time fields are filled; results and combo
  // counts keep their defaults.
  if (!f.game) return r;
  const game_state &g = *f.game;
  r.results = results_of_game(g);
  r.combos_done = g.combos_done;
  r.combo_floors_total = g.combo_floors_total;
  return r;
}

bool is_plain_file_name(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

game_records record_finished_game(const finished_game &f, profile &p, const controls &live,
                                  const std::string &replays_dir, uint32_t &temp_checksum) {
  game_records out;
  const game_outcome outcome = outcome_of_game(f);
  // Runs before any save below so that every written replay file carries the results in its
  // header.
  if (f.recording && !f.quit && f.rec && f.game) replay_store_results(*f.rec, *f.game);
  // Play time always; statistics and bests only for a live game that was played out.
  out.bests = profile_record_game(p, outcome);

  if (f.recording && !f.quit && f.rec) {
    std::error_code ignored;
    std::filesystem::create_directories(replays_dir, ignored);
    // Example: a recorder at index 500 saves 502 entries.
    const int32_t saved_entries = f.replay_index + 2;  // the stream and its end mark
    for (const best_replay_update &u : out.bests) {
      // A best replay that cannot be written is not worth stopping the player for. The previous
      // best goes only once the new one is on disk: on a full disk the player keeps it, and its
      // slot keeps naming it.
      const bool written =
          !u.new_name.empty() && save_replay(replays_dir, u.new_name, *f.rec, saved_entries, true) == 0;
      // The old file goes when the new one was written, or when the update names no new file;
      // removing a name equal to the new one would delete the file just written.
      if (written || u.new_name.empty()) {
        if (is_plain_file_name(u.old_name) && u.old_name != u.new_name)
          std::remove((replays_dir + u.old_name).c_str());
      } else {
        // Puts the old name back into the slot so that it keeps naming the file still on disk.
        set_best_replay_name(p, u.slot, u.old_name);
      }
      // Set for each update in bests, whether or not its file was written.
      new_record_flags[std::size_t(u.slot)] = 1;
    }
    if (save_replay(replays_dir, LAST_GAME_FILE, *f.rec, saved_entries, true) != 0) {
      out.last_game_failed = true;
      temp_checksum = 0;
    } else if (replay_ptr back{load_replay(replays_dir + LAST_GAME_FILE)}) {
      temp_checksum = replay_checksum(*f.rec);
    }
  }

  // Reached for every game, including a quit or a shown replay, so the live options are saved each
  // time.
  store_options_into_profile(p);
  if (profile_save(p, live) != 0) {
    log_msg("  *** the profile could not be saved");
    out.profile_failed = true;
  }
  return out;
}

// The order of the checks decides the text: shown replay, then custom rules, then new records for
// a registered player, then the guest notice, then a tip.
std::string game_over_band_text(const band_choice_input &in) {
  if (!in.recording) return "";
  if (in.custom_game)
    return "Custom mode is crazy fun but does not add to your profile. Play Classic Mode to compete in "
           "the highscore lists and climb in rank!";
  if (in.places_total > 0) {
    std::string text = "New personal records!    ";
    bool any = false;
    // Score, combo and floor have their own badges on the panel.
    for (int i = 3; i < HISCORE_TABLE_COUNT; i++) {
      if (!in.record_flags[std::size_t(i)]) continue;
      char part[96];
      std::snprintf(part, sizeof part, "%s: %d    ", HISCORE_SHORT_LABELS[std::size_t(i)],
                    int(in.values[std::size_t(i)]));
      text += part;
      any = true;
    }
    // With flags only among the first three categories, or for a guest, this falls through to the
    // guest text or a tip.
    if (any && !in.guest) return text;
  }
  if (in.guest) return "Grasz w trybie goscia";
  // Any number picks a tip; the cosmetic draw is never negative, a caller's value might be.
  const int32_t index = ((in.tip % TIP_COUNT) + TIP_COUNT) % TIP_COUNT;
  return GAME_OVER_TIPS[std::size_t(index)];
}
