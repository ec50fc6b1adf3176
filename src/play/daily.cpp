/*
 * Picks the day's ghost from replays/daily/ and keeps the player's own daily replay there, reading
 * every file through read_capped, which caps the size and refuses links and non-files.
 * choose_daily_ghost lists the folder and filters cheaply by name, seed and rules. It then
 * re-reads and re-simulates candidates, from the highest claimed score down, until one matches its
 * claimed results. keep_daily_replay and daily_panel_line run after a climb, and a small text file
 * records whether the ghost is shown.
 */
#include "play/daily.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <dirent.h>

#include "base/fixed_text.h"
#include "base/log.h"
#include "base/safe_file.h"
#include "check/check.h"
#include "check/check_run.h"
#include "game/rules.h"
#include "replay/replay_game.h"

namespace {

bool ends_with(const std::string &s, const char *tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The file's bytes, at most limit + 1 of them (one more tells a file that is too large). A link
// is refused and so is anything but a regular file once open, so a file swapped for something
// else after the folder was listed is refused too.
bool read_capped(const std::string &path, std::size_t limit, std::vector<uint8_t> &out, std::string &why) {
  switch (read_file_start(path, out, limit + 1, false)) {
    case file_start::read:
      // A file of exactly limit bytes is still accepted; a read of limit + 1 bytes means the file
      // goes on past the cap.
      if (out.size() <= limit) return true;
      why = "too large for a replay";
      return false;
    case file_start::link:
      why = "a link, not a file";
      return false;
    case file_start::not_a_file:
      why = "not a plain file";
      return false;
    case file_start::cannot_open:
      break;
  }
  why = "cannot be opened";
  return false;
}

// A file that passed the cheap tests; its bytes are read again when its turn to be verified
// comes, so a folder of many large files never sits in memory at once.
struct candidate {
  std::string file;
  int32_t score = 0;
};


}  // namespace

std::string daily_file_name(const char *profile_name, int64_t unix_seconds) {
  const std::string head = "daily_" + utc_day_text(unix_seconds) + "_";
  // A best replay's name has room for 31 characters. With a 15-character head such as
  // "daily_YYYYMMDD_" and the 4 characters of ".skr", 12 are left, so a 16-letter profile name
  // keeps only its first 12 letters.
  constexpr std::size_t ROOM = 31;
  const std::size_t tail = std::strlen(".skr");
  // A head that leaves no room gives an empty name part, not an unsigned wrap-around.
  const std::size_t name_room = ROOM > head.size() + tail ? ROOM - head.size() - tail : 0;
  // strnlen stops at a NUL or at the room left, whichever comes first. A null profile name gives
  // an empty name part.
  const std::size_t n = profile_name ? strnlen(profile_name, name_room) : 0;
  return head + std::string(profile_name ? profile_name : "", n) + ".skr";
}

replay_ptr read_daily_file(const std::string &path, std::string &why) {
  std::vector<uint8_t> bytes;
  if (!read_capped(path, DAILY_FILE_LIMIT, bytes, why)) return nullptr;
  replay_ptr r{replay_from_bytes(bytes.data(), bytes.size())};
  if (!r) why = "damaged or not a replay";
  return r;
}

daily_choice choose_daily_ghost(const std::string &folder, int32_t seed) {
  daily_choice out;
  // The first DAILY_FOLDER_LIMIT entries the folder lists are looked at; the rest are only counted.
  std::vector<std::string> names;
  int64_t unread = 0;
  // A folder that cannot be opened is treated as empty: no ghost is chosen and nothing is passed
  // over.
  if (DIR *dir = ::opendir(folder.c_str())) {
    while (const dirent *e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (names.size() < DAILY_FOLDER_LIMIT)
        names.push_back(name);
      else
        unread++;
    }
    ::closedir(dir);
  }
  // The sort runs after the cut, so which 500 entries are looked at follows the folder's own
  // listing order, but the checks below run in name order.
  std::sort(names.begin(), names.end());
  if (unread > 0) log_msg("   daily: %lld more files in the folder passed over unread", static_cast<long long>(unread));

  std::vector<candidate> candidates;
  for (const std::string &name : names) {
    auto pass = [&](const std::string &why) { out.passed_over.push_back({name, why}); };
    if (!ends_with(name, ".skr")) {
      pass("not a replay file name");
      continue;
    }
    std::string why;
    // This first read parses the whole file to learn its seed, rules and claimed score. The replay
    // itself is dropped at the end of the iteration; only its name and score are kept.
    replay_ptr r = read_daily_file(folder + name, why);
    if (!r) {
      pass(why);
      continue;
    }
    if (r->seed != seed) {
      char text[80];
      std::snprintf(text, sizeof text, "seed %d, not the day's %d", int(r->seed), int(seed));
      pass(text);
      continue;
    }
    if (!is_classic(replay_game_settings(*r))) {
      pass("not the classic rules");
      continue;
    }
    candidates.push_back({name, r->score});
  }

  // Candidates go highest claimed score first. stable_sort keeps equal scores in the name order
  // they already have.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const candidate &a, const candidate &b) { return a.score > b.score; });
  for (candidate &c : candidates) {
    // Once a ghost is chosen, every later candidate claims no more than it, because the list is in
    // descending order. Each one is passed over without being played.
    if (out.ghost) {
      char text[96];
      std::snprintf(text, sizeof text, "claims %d, no more than the ghost's %d", int(c.score), int(out.score));
      out.passed_over.push_back({c.file, text});
      continue;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    replay_ptr checked;
    // The file is read from disk again rather than reused from the first pass, and its seed and
    // rules are checked once more.
    if (read_capped(folder + c.file, DAILY_FILE_LIMIT, bytes, why)) checked.reset(replay_from_bytes(bytes.data(), bytes.size()));
    // Changed since it was first read: judged as it stands now.
    if (!checked || checked->seed != seed || !is_classic(replay_game_settings(*checked))) {
      out.passed_over.push_back({c.file, "changed while the folder was read"});
      continue;
    }
    check_record record;
    // The check uses play_replay_check's default bounds. out.verified counts every replay that
    // reaches this re-simulation, including those that then fail.
    play_replay_check(*checked, record);
    out.verified++;
    // A run that stopped without a death or end request, or any result that differs from the
    // header's claim, rules the replay out.
    if (record.unfinished || count_mismatches(claimed_results(*checked), record.actual) != 0) {
      out.passed_over.push_back({c.file, "does not match its claimed results"});
      continue;
    }
    // Playing used up the checked record's repeats: the ghost gets a fresh one.
    out.ghost.reset(replay_from_bytes(bytes.data(), bytes.size()));
    out.file = c.file;
    out.score = checked->score;
  }
  // Entries passed over are collected in two passes, one over names and one over candidates, so
  // they are sorted by name before they are logged.
  std::sort(out.passed_over.begin(), out.passed_over.end(),
            [](const passed_over_file &a, const passed_over_file &b) { return a.file < b.file; });
  for (const passed_over_file &p : out.passed_over)
    log_msg("   daily: %s passed over: %s", p.file.c_str(), p.reason.c_str());
  if (out.ghost)
    log_msg("   daily: ghost %s (%s, %d)", out.file.c_str(), field_text(out.ghost->name).c_str(),
            int(out.score));
  else
    log_msg("   daily: no ghost");
  return out;
}

daily_climb start_daily_climb(int64_t unix_seconds, const std::string &replays_dir, const char *profile_name) {
  daily_climb d;
  d.day_seconds = unix_seconds;
  d.seed = daily_seed(unix_seconds);
  d.folder = replays_dir + DAILY_FOLDER;
  d.own_file = daily_file_name(profile_name, unix_seconds);
  return d;
}

bool keep_daily_replay(daily_climb &d, replay &rec, int32_t saved_entries) {
  int32_t own_best = -1;
  std::string why;
  // A file with another day's seed counts as no best: own_best stays -1, and any score of 0 or
  // more beats it.
  if (replay_ptr old = read_daily_file(d.folder + d.own_file, why); old && old->seed == d.seed)
    own_best = old->score;
  d.kept = false;
  // The ghost's score counts only when there was a ghost. With an own file of 1200, this climb at
  // 1100 and a ghost at 1500, day_best is 1500 and nothing is written.
  d.day_best = std::max(rec.score, std::max(own_best, d.had_ghost ? d.ghost_score : 0));
  // An equal score also keeps the earlier file. This is not a failure, so true is returned.
  if (rec.score <= own_best) return true;
  std::error_code ignored;
  // A failure to create the folder is ignored; only save_replay's result decides what this
  // returns.
  std::filesystem::create_directories(d.folder, ignored);
  if (save_replay(d.folder, d.own_file, rec, saved_entries, true) != 0) return false;
  d.kept = true;
  return true;
}

std::string daily_panel_line(const daily_climb &d, int32_t score) {
  char text[128];
  // Without a raced ghost, only the day's best is shown. Otherwise a score above the ghost's beats
  // it, and a tie or a lower score loses to it.
  if (!d.had_ghost || !d.ghost_raced)
    std::snprintf(text, sizeof text, "Rekord dnia: %d", int(d.day_best));
  else if (score > d.ghost_score)
    std::snprintf(text, sizeof text, "Rekord dnia: %d - duch pokonany!", int(d.day_best));
  else
    std::snprintf(text, sizeof text, "Rekord dnia: %d - duch wygral", int(d.day_best));
  return text;
}

bool read_ghost_option(const std::string &path) {
  std::vector<uint8_t> bytes;
  std::string why;
  // The read is capped at 64 bytes. A missing, unreadable or larger file reads as shown.
  if (!read_capped(path, 64, bytes, why)) return true;
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Trailing newlines, carriage returns and spaces are trimmed first, so "ghost=0\r\n" still hides
  // the ghost. Any other text shows it.
  return text != "ghost=0";
}

bool write_ghost_option(const std::string &path, bool shown) {
  const char *text = shown ? "ghost=1\n" : "ghost=0\n";
  return replace_file(path.c_str(), text, std::strlen(text));
}
