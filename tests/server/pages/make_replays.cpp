// Writes the replays the browser test uploads: real bot games recorded as the game records them,
// one under a name and comment made of markup, and one whose claims are forged.
//   make-replays OUT_DIR UNIX_SECONDS   (the day whose daily seed the daily games use)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/day_seed.h"
#include "replay/replay.h"
#include "server_support.h"

namespace {

std::vector<uint8_t> with_comment(const std::vector<uint8_t> &bytes, const std::string &comment) {
  replay_ptr r(replay_from_bytes(bytes.data(), bytes.size()));
  if (!r) return {};
  std::memset(r->comment, 0, sizeof r->comment);
  std::memcpy(r->comment, comment.data(), std::min(comment.size(), sizeof r->comment - 1));
  r->checksum = replay_checksum(*r);
  return replay_to_bytes(*r);
}

bool write(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return !bytes.empty() && bool(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-replays OUT_DIR UNIX_SECONDS\n");
    return 2;
  }
  check_mode = 1;
  const std::string dir = argv[1];
  const int32_t day = daily_seed(std::strtoll(argv[2], nullptr, 10));
  const struct {
    const char *file;
    int32_t seed;
    const char *name;
    int64_t bot_ticks;
    const char *comment;
  } games[] = {
      {"ola.skr", day, "Ola", 700, "Dzisiaj szło mi świetnie!"},
      {"bartek.skr", day, "Bartek_K", 350, ""},
      {"zuza.skr", 4242, "Zuza", 500, "klasyka"},
      {"short.skr", 4243, "Zuza", 120, "krótka"},
      {"hostile.skr", 4244, "<script>x()</script>\"' onerror=", 400, "<img src=x onerror=\"alert(1)\">'&amp;"},
      {"upload.skr", 4245, "Hopster", 450, "wysłane formularzem"},
  };
  bool ok = true;
  for (const auto &g : games) ok = write(dir + "/" + g.file, with_comment(bot_replay(g.seed, g.name, g.bot_ticks), g.comment)) && ok;
  ok = write(dir + "/forged.skr", forged_replay(bot_replay(4246, "Oszust", 300))) && ok;
  if (!ok) std::fprintf(stderr, "make-replays: a game could not be recorded or written\n");
  return ok ? 0 : 1;
}
