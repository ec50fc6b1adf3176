// The .skr file: a 2212-byte header and 5 bytes per input entry, every field little-endian and
// written one by one. Files come from strangers, so reading checks sizes before it allocates.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/le_bytes.h"
#include "base/log.h"
#include "base/safe_file.h"
#include "replay/replay.h"
#include "replay/replay_game.h"

namespace {

constexpr const char *DATE_FILLER = "              SKYHOPPYISGREAT ";  // 30 characters and a zero
constexpr const char *MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Offsets of the fields that are read on their own.
constexpr std::size_t OFFSET_ENTRY_COUNT = 6;
constexpr std::size_t OFFSET_SCORE = 74;
constexpr std::size_t OFFSET_FLOOR = 78;
constexpr std::size_t OFFSET_COMBO = 82;
constexpr std::size_t HEADER_VALUES_END = OFFSET_COMBO + 4;  // magic, count, name, date, score, floor, combo
constexpr std::size_t MAX_FILE_SIZE = REPLAY_HEADER_SIZE + REPLAY_ENTRY_SIZE * std::size_t(REPLAY_CAPACITY);

class writer {
 public:
  explicit writer(std::vector<uint8_t> &out) : out_(out) {}
  void bytes(const void *p, std::size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void u8(uint8_t v) { out_.push_back(v); }
  void u32(uint32_t v) {
    uint8_t b[4];
    le_bytes::put_u32(b, v);
    bytes(b, sizeof b);
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

 private:
  std::vector<uint8_t> &out_;
};

class reader {
 public:
  explicit reader(const uint8_t *data) : p_(data) {}
  void bytes(void *dst, std::size_t n) {
    std::memcpy(dst, p_, n);
    p_ += n;
  }
  uint8_t u8() { return *p_++; }
  uint32_t u32() {
    const uint32_t v = le_bytes::get_u32(p_);
    p_ += 4;
    return v;
  }
  int32_t i32() { return int32_t(u32()); }
  float f32() { return std::bit_cast<float>(u32()); }

 private:
  const uint8_t *p_;
};

int32_t read_i32_at(const uint8_t *data, std::size_t offset) { return le_bytes::get_i32(data + offset); }

uint32_t float_bits(float v) { return std::bit_cast<uint32_t>(v); }

uint32_t odd(uint32_t k) { return 2 * k + 1; }

}  // namespace

// Only a regular file counts: a folder, a pipe or a device under a replay's name is one that
// cannot be opened, and opening never waits (a pipe without a writer would otherwise hang the
// browser). Sized by the file, one byte beyond it to see a file that grew, so a short replay does
// not clear the memory of the longest one.
file_start read_file_start(const std::string &path, std::vector<uint8_t> &out, std::size_t max_bytes,
                           bool follow_links) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno == ELOOP && !follow_links ? file_start::link : file_start::cannot_open;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return file_start::not_a_file;
  }
  const std::size_t size = st.st_size > 0 ? std::size_t(st.st_size) : 0;
  out.resize(size < max_bytes ? size + 1 : max_bytes);
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  out.resize(got);
  return file_start::read;
}

// Every term is linear in each byte with an odd weight (products and squares get an extra even
// weight), so changing any single byte of a covered field always changes the sum, and the final
// mix is a bijection. The samples enter by their bit patterns, so no float conversion can
// misbehave on a hostile value and no change hides below a truncation.
uint32_t replay_checksum(const replay &r) {
  uint32_t sum = 0x2f6b1d35u;
  const int32_t header[] = {r.score,         r.floor,      r.combo,       r.no_combo_floor,
                            r.lost_combo,    r.floor_shrink, r.floor_size, r.start_speed,
                            r.speed_increase, r.gravity,   r.rejump,      r.seed,
                            r.sample_count};
  uint32_t k = 1;
  for (int32_t v : header) sum += uint32_t(v) * odd(0x9e37u * k++);
  for (int i = 0; i < 5; i++) {
    sum += uint32_t(r.ccc[i]) * odd(0x3c6eu + 7 * i);
    sum += uint32_t(r.js[i]) * odd(0x5a31u + 11 * i);
  }
  for (int i = 0; i < REPLAY_SAMPLES; i++) {
    const uint32_t u = uint32_t(i);
    sum += float_bits(r.clk[i]) * odd(3 * u + 101);
    sum += float_bits(r.qpc[i]) * odd(5 * u + 211);
    sum += float_bits(r.tme[i]) * odd(7 * u + 307);
  }
  for (std::size_t i = 0; i < REPLAY_NAME_SIZE; i++) {
    const uint32_t n = uint32_t(int32_t(int8_t(r.name[i])));
    const uint32_t d = uint32_t(int32_t(int8_t(r.date[i])));
    const uint32_t u = uint32_t(i);
    sum += n * odd(13 * u + 17) + d * odd(19 * u + 23) + n * d * 2 * (u + 29);
  }
  for (std::size_t i = 0; i < REPLAY_COMMENT_SIZE; i++) {
    const uint32_t c = uint32_t(int32_t(int8_t(r.comment[i])));
    const uint32_t u = uint32_t(i);
    sum += c * odd(31 * u + 37) + c * c * 2 * (u + 41);
  }
  const int32_t count = replay_stored_entries(r);
  for (int32_t i = 0; i < count; i++) {
    const uint32_t u = uint32_t(i);
    sum += uint32_t(r.entries[i].repeat) * odd(2 * u + 43) + uint32_t(r.entries[i].flags) * odd(4 * u + 47);
  }
  return le_bytes::mix32(sum);
}

std::vector<uint8_t> replay_to_bytes(const replay &r) {
  std::vector<uint8_t> out;
  const int32_t count = replay_stored_entries(r);
  out.reserve(REPLAY_HEADER_SIZE + REPLAY_ENTRY_SIZE * std::size_t(count > 0 ? count : 0));
  writer w(out);
  w.bytes(r.magic, REPLAY_MAGIC_SIZE);
  w.i32(r.entry_count);
  w.bytes(r.name, REPLAY_NAME_SIZE);
  w.bytes(r.date, REPLAY_DATE_SIZE);
  for (int32_t v : {r.score, r.floor, r.combo, r.no_combo_floor, r.lost_combo}) w.i32(v);
  for (int32_t v : r.ccc) w.i32(v);
  for (int32_t v : r.js) w.i32(v);
  for (int32_t v : {r.floor_shrink, r.floor_size, r.start_speed, r.speed_increase, r.gravity, r.rejump, r.seed})
    w.i32(v);
  w.bytes(r.comment, REPLAY_COMMENT_SIZE);
  w.u32(r.checksum);
  w.i32(r.sample_count);
  for (int i = 0; i < REPLAY_SAMPLES; i++) {
    w.f32(r.clk[i]);
    w.f32(r.qpc[i]);
    w.f32(r.tme[i]);
    w.f32(r.dns[i]);
    w.f32(r.flr[i]);
  }
  for (int32_t i = 0; i < count; i++) {
    w.i32(r.entries[i].repeat);
    w.u8(r.entries[i].flags);
  }
  return out;
}

namespace {

replay *parse_replay(const uint8_t *data, std::size_t size, bool verify) {
  if (size < REPLAY_HEADER_SIZE || std::memcmp(data, REPLAY_MAGIC, REPLAY_MAGIC_SIZE) != 0) return nullptr;
  const int32_t count = read_i32_at(data, OFFSET_ENTRY_COUNT);
  if (count < 0 || count > REPLAY_CAPACITY) return nullptr;
  if (size != REPLAY_HEADER_SIZE + REPLAY_ENTRY_SIZE * std::size_t(count)) return nullptr;
  replay_ptr r(replay_create(count));
  if (!r) return nullptr;

  reader in(data);  // the size was checked against the layout above
  in.bytes(r->magic, REPLAY_MAGIC_SIZE);
  r->entry_count = in.i32();
  in.bytes(r->name, REPLAY_NAME_SIZE);
  in.bytes(r->date, REPLAY_DATE_SIZE);
  for (int32_t *v : {&r->score, &r->floor, &r->combo, &r->no_combo_floor, &r->lost_combo}) *v = in.i32();
  for (int32_t &v : r->ccc) v = in.i32();
  for (int32_t &v : r->js) v = in.i32();
  for (int32_t *v : {&r->floor_shrink, &r->floor_size, &r->start_speed, &r->speed_increase, &r->gravity,
                     &r->rejump, &r->seed})
    *v = in.i32();
  in.bytes(r->comment, REPLAY_COMMENT_SIZE);
  const uint32_t stored = in.u32();
  r->sample_count = in.i32();
  for (int i = 0; i < REPLAY_SAMPLES; i++) {
    r->clk[i] = in.f32();
    r->qpc[i] = in.f32();
    r->tme[i] = in.f32();
    r->dns[i] = in.f32();
    r->flr[i] = in.f32();
  }
  for (int32_t i = 0; i < count; i++) {
    r->entries[i].repeat = in.i32();
    r->entries[i].flags = in.u8();
  }
  r->checksum = 0;
  // Settings outside their ranges index the rules' tables out of bounds; no game records them.
  if (!settings_in_range(replay_game_settings(*r)) || (verify && replay_checksum(*r) != stored)) return nullptr;
  return r.release();
}

}  // namespace

replay *replay_from_bytes(const uint8_t *data, std::size_t size) { return parse_replay(data, size, true); }

replay *replay_from_bytes_unverified(const uint8_t *data, std::size_t size) {
  return parse_replay(data, size, false);
}

void replay_write_date(replay &r, const std::tm &local) {
  std::memcpy(r.date, DATE_FILLER, std::strlen(DATE_FILLER) + 1);
  const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
  char text[REPLAY_DATE_SIZE];
  int n = std::snprintf(text, sizeof text, "%2d %3s %4d", local.tm_mday, MONTHS[month], local.tm_year + 1900);
  if (n < 0) return;
  std::memcpy(r.date, text, std::strlen(text) + 1);  // the filler's own terminator stays in byte 30
}

std::string replay_date_iso(const replay &r) {
  const std::string text(r.date, strnlen(r.date, REPLAY_DATE_SIZE));
  // "%2d %3s %4d": eleven characters, the day's tens a space below ten.
  auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() != 11 || text[2] != ' ' || text[6] != ' ' || !digit(1) || !(digit(0) || text[0] == ' ') ||
      !digit(7) || !digit(8) || !digit(9) || !digit(10))
    return {};
  const int day = (text[0] == ' ' ? 0 : text[0] - '0') * 10 + (text[1] - '0');
  const int year = std::stoi(text.substr(7, 4));
  int month = -1;
  for (int m = 0; m < 12; m++)
    if (text.compare(3, 3, MONTHS[m]) == 0) month = m;
  if (month < 0) return {};
  static constexpr int DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day < 1 || day > DAYS[month] || (month == 1 && day == 29 && !leap)) return {};
  char iso[32];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month + 1, day);
  return iso;
}

int save_replay(const std::string &folder, const std::string &file_name, replay &r, int32_t entry_count,
                bool with_date) {
  const std::string path = folder + file_name;
  log_msg("  saving replay: %s", path.c_str());
  if (entry_count < 0 || entry_count > REPLAY_CAPACITY || entry_count > r.entries_allocated) return -1;

  if (with_date) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) replay_write_date(r, local);
  } else if (replay_ptr old{load_replay(path)}) {
    const std::size_t n = strnlen(old->date, REPLAY_DATE_SIZE);
    std::memcpy(r.date, old->date, n < REPLAY_DATE_SIZE ? n + 1 : REPLAY_DATE_SIZE);
  }
  r.entry_count = entry_count;
  r.checksum = replay_checksum(r);
  const std::vector<uint8_t> bytes = replay_to_bytes(r);

  return replace_file(path.c_str(), bytes.data(), bytes.size()) ? 0 : -1;
}

replay *load_replay(const std::string &path) {
  std::vector<uint8_t> bytes;
  // One byte past the largest replay, so a longer file is told from one that fits.
  if (read_file_start(path, bytes, MAX_FILE_SIZE + 1) != file_start::read) return nullptr;
  return replay_from_bytes(bytes.data(), bytes.size());
}

int32_t replay_file_value(const std::string &path, int what) {
  std::vector<uint8_t> header;
  // The browser's list asks this once per file of a folder, so only the bytes up to the last
  // value it can answer are read.
  if (read_file_start(path, header, HEADER_VALUES_END) != file_start::read) return 0;
  if (header.size() < 3 || std::memcmp(header.data(), "SKR", 3) != 0) return -1000;
  if (header.size() >= REPLAY_MAGIC_SIZE) {
    if (std::memcmp(header.data(), "SKR001", REPLAY_MAGIC_SIZE) == 0) return -1001;
    if (std::memcmp(header.data(), "SKR130", REPLAY_MAGIC_SIZE) == 0) return -1130;
  }
  if (header.size() < REPLAY_MAGIC_SIZE || std::memcmp(header.data(), REPLAY_MAGIC, REPLAY_MAGIC_SIZE) != 0)
    return -1000;
  // A short header leaves the fields as a new record has them: zero.
  header.resize(HEADER_VALUES_END, 0);
  const int32_t count = read_i32_at(header.data(), OFFSET_ENTRY_COUNT);
  if (count < 0 || count > REPLAY_CAPACITY) return -1;
  switch (what) {
    case 2: return read_i32_at(header.data(), OFFSET_SCORE);
    case 3: return read_i32_at(header.data(), OFFSET_COMBO);
    case 4: return read_i32_at(header.data(), OFFSET_FLOOR);
    default: return 0;
  }
}

std::string file_name_without_folder(const std::string &path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
