/*
 * Converts a finished game into the profile's totals, its personal bests and the values the
 * high-score tables rank. profile_record_game adds the totals, raises each beaten best, writes the
 * new replay file name into that best's slot and returns one update per raised best, so the caller
 * can save and delete replay files. best_replay_file_name builds those names to fit the fixed
 * slot. The guest helpers decide whether initials are asked for and which name enters the tables.
 */
#include "profile/game_outcome.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/fixed_text.h"


hiscore_values hiscore_values_of(const game_outcome &o) {
  const game_results &r = o.results;
  hiscore_values v{};
  // Indexes 0-4 come first, then 5 onward for clock levels and 10 onward for jump sizes, the same
  // numbering the best-replay slots use.
  v[0] = uint32_t(r.score);
  v[1] = uint32_t(r.combo);
  v[2] = uint32_t(r.floor);
  v[3] = uint32_t(r.lost_combo);
  v[4] = uint32_t(r.no_combo_floor);
  for (int k = 0; k < CLOCK_LEVELS; k++) v[5 + k] = uint32_t(r.ccc[k]);
  for (int k = 0; k < JUMP_SIZES; k++) v[10 + k] = uint32_t(r.js[k]);
  return v;
}

std::string best_replay_file_name(int slot, const char *profile_name, int32_t value) {
  // The category and the value follow the profile name; only the name may give way, so the
  // extension stays (the browser lists only ".skr" files) and two categories never share a file.
  char tail[BEST_REPLAY_NAME_SIZE + 16];
  if (slot == 0) {
    std::snprintf(tail, sizeof tail, "_best_score_%d.skr", value);
  } else if (slot == 1) {
    std::snprintf(tail, sizeof tail, "_best_combo_%d.skr", value);
  } else if (slot == 2) {
    std::snprintf(tail, sizeof tail, "_best_floor_%d.skr", value);
  } else if (slot == 3) {
    std::snprintf(tail, sizeof tail, "_best_lost_combo_%d.skr", value);
  } else if (slot == 4) {
    std::snprintf(tail, sizeof tail, "_best_no_combo_%d.skr", value);
  } else if (slot >= 5 && slot <= 9) {
    // Slot 7 with value 42 gives "_best_cc3_42.skr"; slot 12 gives "_best_jj3_42.skr".
    std::snprintf(tail, sizeof tail, "_best_cc%d_%d.skr", slot - 4, value);
  } else if (slot >= 10 && slot <= 14) {
    std::snprintf(tail, sizeof tail, "_best_jj%d_%d.skr", slot - 9, value);
  } else {
    return "";
  }
  const std::size_t room = BEST_REPLAY_NAME_SIZE - 1;  // the slot keeps its terminator
  const std::size_t tail_size = std::strlen(tail);
  if (tail_size > room) return "";  // only a negative value is that long; never a raised best
  // With the 32-byte slot, room is 31; "_best_score_1200.skr" takes 20, so at most 11 characters
  // of the profile name are kept.
  const std::size_t name_size = profile_name ? strnlen(profile_name, room - tail_size) : 0;
  return std::string(profile_name ? profile_name : "", name_size) + tail;
}

std::vector<best_replay_update> profile_record_game(profile &p, const game_outcome &o) {
  std::vector<best_replay_update> updates;
  // Play time counts for every live game, quit or custom ones too, so it comes before the early
  // returns.
  if (o.live && o.seconds_played > 0) p.time_played += o.seconds_played;
  if (!o.live || o.quit) return updates;
  if (o.custom_rules) {
    p.custom_games_played++;
    return updates;
  }

  const game_results &r = o.results;
  p.games_played++;
  p.floors_jumped += r.floor;
  p.total_score += r.score;
  p.combos_jumped += o.combos_done;
  p.combo_length_total += o.combo_floors_total;
  for (int k = 0; k < CLOCK_LEVELS; k++) {
    if (r.ccc[k] > 0) {
      p.cc_games[k]++;
      p.cc_total[k] += r.ccc[k];
    }
  }

  std::string name = field_text(p.name);
  // Raises a best only when strictly exceeded and renames its slot.
  auto raise = [&](int32_t &best, int32_t value, int slot) {
    // Equal values do not raise a best. old_name is read before set_best_replay_name overwrites
    // the slot.
    if (value <= best) return;
    best = value;
    best_replay_update u{slot, field_text(p.best_replays[slot]),
                         best_replay_file_name(slot, name.c_str(), value)};
    set_best_replay_name(p, slot, u.new_name);
    updates.push_back(std::move(u));
  };
  // The order of these calls is the order of the returned updates.
  raise(p.highest_floor_ever, r.floor, 2);
  raise(p.best_combo_ever, r.combo, 1);
  raise(p.best_score_ever, r.score, 0);
  raise(p.top_floor_no_combo, r.no_combo_floor, 4);
  raise(p.longest_lost_combo, r.lost_combo, 3);
  for (int k = 0; k < CLOCK_LEVELS; k++) raise(p.cc_best[k], r.ccc[k], 5 + k);
  for (int k = 0; k < JUMP_SIZES; k++) raise(p.in_a_row_best[k], r.js[k], 10 + k);
  return updates;
}

void set_best_replay_name(profile &p, int slot, const std::string &name) {
  char (&field)[BEST_REPLAY_NAME_SIZE] = p.best_replays[std::size_t(slot)];
  // Zeroing first leaves every byte after the name zero; copying at most size - 1 bytes keeps the
  // terminator.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
}

bool hiscore_needs_initials(const profile &p, bool eligible, int places_total) {
  // A profile that is not the guest is never asked; its own name is entered.
  return eligible && places_total > 0 && profile_is_guest(p.name);
}

std::string hiscore_entry_name(const profile &p, const std::string &initials) {
  if (profile_is_guest(p.name)) return initials;
  return field_text(p.name);
}
