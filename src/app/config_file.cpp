#include "app/config_file.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/log.h"
#include "base/safe_file.h"
#include "profile/hiscore.h"

void config_file_load() {
  PACKFILE *file = pack_fopen(CONFIG_FILE, "rp");
  if (!file) {
    log_msg(" *** failed");
    log_msg("Resetting to default config");
    config_defaults(current_config);
    replay_browser_sort = current_config.replay_sort;
    return;
  }
  config_read(current_config, file);
  hiscore_tables_read(hiscore_tables, file);
  pack_fclose(file);
}

namespace {

constexpr int SETTINGS_FILE_BYTES = CONFIG_SIZE + HISCORE_TABLE_COUNT * HISCORE_TABLE_BYTES;

// The whole uncompressed content the file must hold after a save.
std::vector<uint8_t> expected_content(const config &cfg) {
  std::vector<uint8_t> bytes(SETTINGS_FILE_BYTES, 0);
  config_encode(cfg, bytes.data());
  uint8_t *at = bytes.data() + CONFIG_SIZE;
  for (const hiscore_table_ptr &table : hiscore_tables) {
    hiscore_table empty{};
    const hiscore_table &t = table ? *table : empty;
    for (const hiscore_entry &row : t.rows) {
      hiscore_encode_row(row, at);
      at += HISCORE_ROW_BYTES;
    }
  }
  return bytes;
}

// The packfile layer can lose an error of its final flush, so the new file is read back and
// compared before it may replace the old one.
bool content_matches(const char *path, const std::vector<uint8_t> &expected) {
  PACKFILE *file = pack_fopen(path, "rp");
  if (!file) return false;
  std::vector<uint8_t> actual(expected.size() + 1, 0);
  long got = pack_fread(actual.data(), long(actual.size()), file);
  pack_fclose(file);
  return got == long(expected.size()) &&
         std::memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

}  // namespace

bool config_file_write() {
  std::string temp;
  const int fd = create_temp_file(CONFIG_FILE, temp);
  // The packfile writes through its own handle into the temporary made for this write alone.
  PACKFILE *file = fd >= 0 && ::close(fd) == 0 ? pack_fopen(temp.c_str(), "wp") : nullptr;
  if (!file) {
    if (fd >= 0) std::remove(temp.c_str());
    log_msg("    *** failed");
    return false;
  }
  bool ok = config_write(current_config, file);
  ok = hiscore_tables_write(hiscore_tables, file) && ok;
  ok = pack_fclose(file) == 0 && ok;
  ok = ok && content_matches(temp.c_str(), expected_content(current_config));
  ok = ok && commit_temp_file(temp.c_str(), CONFIG_FILE);
  if (!ok) {
    std::remove(temp.c_str());
    log_msg("    *** failed");
  }
  return ok;
}
