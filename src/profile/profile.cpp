/*
 * Keeps player profiles on disk, each as a fixed-size record followed by the stored key bindings
 * in one file under profiles/<name>/. The record is turned into bytes field by field and guarded
 * by a 32-bit check. Loading reads the file, verifies the check over the record, decodes it and
 * only then takes the bindings. Saving stamps the date, encodes, writes the check into its slot,
 * appends the bindings, and replaces the profile file and then the statistics text. The globals
 * current_profile, replays_dir and profile_list are shared state: startup fills the list, loads or
 * creates a profile and applies its options to the live config.
 */
#include "profile/profile.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fixed_text.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/platform.h"
#include "base/config.h"
#include "base/le_bytes.h"
#include "base/safe_file.h"
#include "media/character.h"
#include "profile/stats.h"

profile_ptr current_profile;
std::string replays_dir;
std::vector<std::string> profile_list;
void (*profile_options_hook)(const profile &p) = nullptr;

namespace {

// Zeroes the whole field first, so every byte after the terminator is zero too and the encoded
// record, its check and snapshots never depend on earlier contents; snprintf cuts text longer than
// N-1 bytes.
template <std::size_t N>
void set_text(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  std::snprintf(field, N, "%s", text);
}

bool is_directory(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result of mkdir is ignored; the second stat alone decides success, so a folder that exists
// by either path counts.
bool ensure_directory(const std::string &path) {
  if (is_directory(path)) return true;
  ::mkdir(path.c_str(), 0777);
  return is_directory(path);
}

// A name becomes part of a path: it must fit the record's field and stay one path component.
bool name_usable(const char *name) {
  if (!name || !*name) return false;
  // strnlen stops at the field size, so n equal to it means no terminator would fit: names of 34
  // bytes or more are refused, at most 33 characters pass.
  std::size_t n = strnlen(name, sizeof(profile::name));
  if (n >= sizeof(profile::name)) return false;
  if (std::strchr(name, '/')) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

// Writes every field in declaration order through the le_bytes writer, so the layout does not
// depend on struct padding; profile_decode must read in exactly this order. Magic (6 bytes) and
// name (34) put profile_check at byte 40, which is PROFILE_CHECK_OFFSET.
void profile_encode(const profile &p, uint8_t out[PROFILE_SIZE]) {
  le_bytes::writer w{out};
  w.bytes(p.magic, sizeof p.magic);
  w.bytes(p.name, sizeof p.name);
  w.u32(p.profile_check);
  for (int32_t v : {p.games_played, p.custom_games_played, p.games_quit, p.time_played,
                    p.floors_jumped, p.total_score, p.combos_jumped, p.combo_length_total,
                    p.highest_floor_ever, p.best_combo_ever, p.best_score_ever,
                    p.top_floor_no_combo, p.longest_lost_combo})
    w.i32(v);
  for (int32_t v : p.cc_games) w.i32(v);
  for (int32_t v : p.cc_total) w.i32(v);
  for (int32_t v : p.cc_best) w.i32(v);
  for (int32_t v : p.in_a_row_best) w.i32(v);
  for (int32_t v : p.combo_ratings) w.i32(v);
  w.i32(p.total_jumps);
  for (const auto &slot : p.best_replays) w.bytes(slot, sizeof slot);
  w.i32(p.stars);
  w.i32(p.rejump);
  w.bytes(p.character_name, sizeof p.character_name);
  w.i32(p.start_floor);
  w.i32(p.music_volume);
  w.i32(p.sound_volume);
  w.bytes(p.created, sizeof p.created);
  w.bytes(p.updated, sizeof p.updated);
}

// Mirror of profile_encode; a field added to one must go in the same place in the other, or every
// later field shifts.
void profile_decode(profile &p, const uint8_t in[PROFILE_SIZE]) {
  le_bytes::reader r{in};
  r.bytes(p.magic, sizeof p.magic);
  r.bytes(p.name, sizeof p.name);
  p.profile_check = r.u32();
  for (int32_t *v : {&p.games_played, &p.custom_games_played, &p.games_quit, &p.time_played,
                     &p.floors_jumped, &p.total_score, &p.combos_jumped, &p.combo_length_total,
                     &p.highest_floor_ever, &p.best_combo_ever, &p.best_score_ever,
                     &p.top_floor_no_combo, &p.longest_lost_combo})
    *v = r.i32();
  for (int32_t &v : p.cc_games) v = r.i32();
  for (int32_t &v : p.cc_total) v = r.i32();
  for (int32_t &v : p.cc_best) v = r.i32();
  for (int32_t &v : p.in_a_row_best) v = r.i32();
  for (int32_t &v : p.combo_ratings) v = r.i32();
  p.total_jumps = r.i32();
  for (auto &slot : p.best_replays) r.bytes(slot, sizeof slot);
  p.stars = r.i32();
  p.rejump = r.i32();
  r.bytes(p.character_name, sizeof p.character_name);
  p.start_floor = r.i32();
  p.music_volume = r.i32();
  p.sound_volume = r.i32();
  r.bytes(p.created, sizeof p.created);
  r.bytes(p.updated, sizeof p.updated);
}

// Walks the record as 340 four-byte words (1360 / 4), reading the word at PROFILE_CHECK_OFFSET as
// 0 so the stored check does not feed itself; each step mixes in the word and its position, then
// rotates and multiplies, and mix32 finishes the state.
uint32_t profile_check(const uint8_t record[PROFILE_SIZE]) {
  uint32_t h = 0x6a09e667u;
  for (uint32_t i = 0; i < PROFILE_SIZE / 4; i++) {
    uint32_t word = i * 4 == PROFILE_CHECK_OFFSET ? 0 : le_bytes::get_u32(record + i * 4);
    h ^= word + 0x9e3779b9u * (i + 1);  // the position keeps swapped words from cancelling
    h = std::rotl(h, 13) * 5 + 0xe6546b64u;
  }
  return le_bytes::mix32(h);
}

// The result matches what profile_save stores only if p.updated already holds the date that save
// would stamp.
uint32_t profile_check(const profile &p) {
  uint8_t bytes[PROFILE_SIZE];
  profile_encode(p, bytes);
  return profile_check(bytes);
}

// PROFILE_ROOT already ends in '/', so "guest" gives "profiles/guest".
std::string profile_folder(const char *name) { return std::string(PROFILE_ROOT) + name; }

std::string profile_file_path(const char *name) {
  return profile_folder(name) + "/" + name + ".skp";
}

std::string profile_stats_path(const char *name) {
  return profile_folder(name) + "/" + name + "_stats.txt";
}

std::string profile_replays_path(const char *name) { return profile_folder(name) + "/replays"; }

// Works byte by byte, so the length is kept and a multi-byte UTF-8 character becomes several
// underscores: "a b!" gives "a_b_".
std::string sanitize_name(const std::string &name) {
  std::string out = name;
  for (char &c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (!keep) c = '_';
  }
  return out;
}

// Drops everything up to the last '/' or '\\' and from the last '.': "dir/tom.skp" gives "tom",
// while "a.b.skp" gives "a.b", which then fails the character test. name is cleared first, so it
// is empty on every false return.
bool profile_name_from_file(const char *file, std::string &name) {
  name.clear();
  if (!file) return false;
  std::string base = file;
  std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  if (base.empty() || base.size() > std::size_t(PROFILE_NAME_MAX)) return false;
  for (char c : base)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  name = base;
  return true;
}

bool command_line_profile(const char *file, std::string &name) {
  if (!profile_name_from_file(file, name)) return false;
  controls scratch{};
  controls_reset(scratch);
  // The loaded bindings land in scratch, so the caller's live bindings stay as they were; the
  // loaded profile itself is freed on return.
  if (!profile_load(name.c_str(), scratch)) {
    name.clear();
    return false;
  }
  return true;
}

// Pads month and day to two digits by hand: (2010, 12, 5) gives "2010-12-05".
std::string profile_date_text(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%d-%s%d-%s%d", year, month <= 9 ? "0" : "", month,
                day <= 9 ? "0" : "", day);
  return text;
}

std::string profile_date_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a local struct; tm_year counts from 1900 and tm_mon from 0, hence the
  // corrections below.
  localtime_r(&now, &local);
  return profile_date_text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int profile_list_rebuild() {
  profile_list.clear();
  // Slot 0 is always the create entry, so the count is at least 1 even when profiles/ cannot be
  // opened.
  profile_list.push_back(PROFILE_LIST_CREATE);
  DIR *dir = ::opendir("profiles");
  if (dir) {
    while (dirent *entry = ::readdir(dir)) {
      const char *name = entry->d_name;
      // Skips hidden entries, which also drops "." and "..".
      if (name[0] == '.') continue;
      // A name that does not fit a list slot could only be shown cut, which names another path.
      if (std::strlen(name) >= 32) continue;
      // Only folders holding <name>/<name>.skp are listed; a folder left with only replays is not.
      if (!is_directory(profile_folder(name))) continue;
      if (!is_file(profile_file_path(name))) continue;
      profile_list.push_back(name);
    }
    ::closedir(dir);
  }
  return int(profile_list.size());
}

profile_ptr profile_load(const char *name, controls &live) {
  // A rejected name never reaches fopen, so a name with '/' or ".." cannot reach outside
  // profiles/.
  if (!name_usable(name)) return nullptr;
  std::FILE *f = std::fopen(profile_file_path(name).c_str(), "rb");
  if (!f) return nullptr;
  // Reads at most the full file size into a zeroed buffer; got tells how much of the record and
  // the bindings arrived, and any longer tail is ignored.
  uint8_t bytes[PROFILE_FILE_SIZE] = {};
  std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got < std::size_t(PROFILE_SIZE)) return nullptr;
  // The stored check must equal one recomputed over the same bytes; any changed byte of the record
  // makes the load fail before live is touched.
  if (le_bytes::get_u32(bytes + PROFILE_CHECK_OFFSET) != profile_check(bytes)) return nullptr;

  profile_ptr p(new profile{});
  profile_decode(*p, bytes);
  // The bindings are outside the check; a file cut inside them gets the default keys rather than
  // half of the stored ones.
  if (got == std::size_t(PROFILE_FILE_SIZE)) {
    controls_read(live, bytes + PROFILE_SIZE);
  } else {
    controls_reset(live);
  }
  return p;
}

int profile_save(profile &p, const controls &live) {
  const char *name = p.name;
  if (!name_usable(name)) return -1;
  // Folder results are ignored; a folder that could not be made shows up as a failed replace_file
  // below.
  ensure_directory(PROFILE_ROOT);
  ensure_directory(profile_folder(name));
  ensure_directory(profile_replays_path(name));
  // Stamped before encoding so the check covers the new date.
  set_text(p.updated, profile_date_today().c_str());

  uint8_t bytes[PROFILE_FILE_SIZE];
  profile_encode(p, bytes);
  // The check slot in bytes still holds the old p.profile_check, but profile_check reads that slot
  // as zero, so the old value does not matter.
  p.profile_check = profile_check(bytes);
  le_bytes::put_u32(bytes + PROFILE_CHECK_OFFSET, p.profile_check);
  controls_write(live, bytes + PROFILE_SIZE);

  if (!replace_file(profile_file_path(name).c_str(), bytes, sizeof bytes)) {
    log_msg("    *** failed to save profile '%s'", name);
    return -1;
  }
  // Written only after the profile file succeeded; if this fails the profile file is already
  // replaced and -1 is still returned.
  std::string text = write_stats_text(p);
  if (!replace_file(profile_stats_path(name).c_str(), text.data(), text.size())) {
    log_msg("    *** failed to save the statistics of '%s'", name);
    return -1;
  }
  return 0;
}

// Matches entries ignoring case but tests the profile file under the entry's own spelling: with
// folder "Tom", asking for "tom" checks profiles/Tom/Tom.skp. False when profiles/ cannot be
// opened.
bool profile_name_taken(const char *name) {
  if (!name || !*name) return false;
  DIR *dir = ::opendir("profiles");
  if (!dir) return false;
  bool taken = false;
  while (dirent *entry = ::readdir(dir)) {
    const char *other = entry->d_name;
    if (other[0] == '.' || strcasecmp(other, name) != 0) continue;
    // A folder that only keeps a deleted profile's replays holds no name.
    if (is_file(profile_file_path(other))) taken = true;
  }
  ::closedir(dir);
  return taken;
}

profile_ptr profile_new(const char *name) {
  if (!name_usable(name)) return nullptr;
  // Value-initialized, so all counters, best-replay slots and the check start at zero; only magic,
  // names, rejump, volumes and dates get other values. The magic takes six bytes, without
  // terminator.
  profile_ptr p(new profile{});
  std::memcpy(p->magic, PROFILE_MAGIC, sizeof p->magic);
  set_text(p->name, name);
  set_text(p->character_name, DEFAULT_CHARACTER);
  p->rejump = 1;
  p->stars = 0;
  p->start_floor = 0;
  p->music_volume = 150;
  p->sound_volume = 150;
  std::string today = profile_date_today();
  set_text(p->created, today.c_str());
  set_text(p->updated, today.c_str());
  return p;
}

profile_ptr profile_create(const char *name, bool overwrite, controls &live, create_failure *why) {
  if (why) *why = create_failure::none;
  if (!name_usable(name)) {
    // An unusable name is reported as not_saved, the same as a failed write.
    if (why) *why = create_failure::not_saved;
    return nullptr;
  }
  // Tests both the exact path and a case-insensitive match, so "Guest" is refused while "guest"
  // exists, unless overwrite is set.
  if (!overwrite && (is_file(profile_file_path(name)) || profile_name_taken(name))) {
    if (why) *why = create_failure::name_taken;
    return nullptr;
  }
  profile_ptr p = profile_new(name);
  // The new profile starts on the default keys, but the live ones belong to the profile in use
  // until the new one exists on disk.
  controls keys = live;
  controls_reset(keys);
  if (profile_save(*p, keys) != 0) {
    log_msg("failed to create profile %s", name);
    if (why) *why = create_failure::not_saved;
    return nullptr;
  }
  // Only after a successful save do the default bindings replace the live ones.
  live = keys;
  return p;
}

// Every remove and rmdir result is ignored, so a missing profile changes nothing; the replays
// folder and temporaries must go before the last rmdir, which only succeeds on an empty folder.
void profile_delete(const char *name) {
  if (!name_usable(name)) return;
  ::rmdir(profile_replays_path(name).c_str());  // only succeeds when empty
  std::string file = profile_file_path(name), stats = profile_stats_path(name);
  std::remove(file.c_str());
  std::remove(stats.c_str());
  // Temporaries of an interrupted save would keep the folder alive for nothing.
  for (const std::string &path : {file, stats})
    for (const std::string &temp : temp_files_of(path.c_str())) std::remove(temp.c_str());
  ::rmdir(profile_folder(name).c_str());
}

// A null name is never the guest.
bool profile_is_guest(const char *name) { return name && strcasecmp(name, GUEST_PROFILE) == 0; }

void apply_profile_options(const profile &p) {
  current_config.music_volume = p.music_volume;
  current_config.sound_volume = p.sound_volume;
  current_config.rejump = p.rejump;
  current_config.stars = p.stars;
  // Ends in '/', so a replay file name can be appended directly.
  replays_dir = std::string(PROFILE_ROOT) + field_text(p.name) + "/replays/";
  // The hook runs last, when the config and replays_dir already follow p.
  if (profile_options_hook) profile_options_hook(p);
}

std::vector<uint8_t> profile_snapshot(const profile &p, const controls &live) {
  std::vector<uint8_t> bytes(PROFILE_FILE_SIZE, 0);
  // Works on a copy so p keeps its check and date; zeroing both makes two snapshots differ only
  // where a saved field or a binding differs.
  profile q = p;
  q.profile_check = 0;
  std::memset(q.updated, 0, sizeof q.updated);
  profile_encode(q, bytes.data());
  controls_write(live, bytes.data() + PROFILE_SIZE);
  return bytes;
}

// The option part of apply_profile_options in reverse: the same four fields, copied back.
void store_options_into_profile(profile &p) {
  p.music_volume = current_config.music_volume;
  p.sound_volume = current_config.sound_volume;
  p.rejump = current_config.rejump;
  p.stars = current_config.stars;
}

bool profile_startup(controls &live, void (*bar_step)()) {
  log_msg("Sprawdzam folder profilu  ");
  if (!is_directory("profiles")) {
    log_msg("  nie istnieje, sprobuj stworzyc  ");
    // Where nothing can be written the game goes on with a guest kept in memory.
    if (!ensure_directory("profiles") && player_files_kept()) {
      log_msg("  *** failed!");
      text_mode_message("Failed to create profile directory.");
      return false;
    }
  }
  log_msg("Sprawdzam dostepne profile ");
  if (bar_step) bar_step();
  profile_list_rebuild();

  log_msg("Laduje profile ");
  if (bar_step) bar_step();
  std::string last = field_text(current_config.last_profile);
  // An empty last_profile falls back to the guest name before any load.
  if (last.empty()) last = GUEST_PROFILE;
  log_msg(" laduje  '%s'", last.c_str());
  // Fallback order: the last profile, the stored guest, a newly saved guest, and, only when
  // player_files_kept() is false, an unsaved guest kept in memory with default keys.
  current_profile = profile_load(last.c_str(), live);
  if (!current_profile) {
    log_msg(" profile not found '%s'", last.c_str());
    log_msg(" trying to load default profile '%s'", GUEST_PROFILE);
    current_profile = profile_load(GUEST_PROFILE, live);
    if (!current_profile) {
      log_msg(" profile not found '%s'", GUEST_PROFILE);
      // overwrite is set because a guest file that exists just failed to load, so it is replaced.
      current_profile = profile_create(GUEST_PROFILE, true, live);
      if (current_profile) log_msg(" created profile '%s'", GUEST_PROFILE);
    }
    if (!current_profile && !player_files_kept()) {
      current_profile = profile_new(GUEST_PROFILE);
      controls_reset(live);
    }
  }
  if (!current_profile) {
    log_msg("  *** failed!");
    text_mode_message("Blad tworzenia profilu");
    return false;
  }
  // The name actually loaded becomes last_profile, so a missing last profile is replaced by the
  // guest in the config.
  set_text(current_config.last_profile, field_text(current_profile->name).c_str());
  apply_profile_options(*current_profile);
  return true;
}
