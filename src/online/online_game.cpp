/*
 * Wraps the shared game_online() link for the screens. Each call derives the profile folder from
 * the replays folder and forwards to the link. Calls that wait on an answer run link.tick()
 * themselves, so screens need no separate pump. The one blocking call, online_fetch_ghost, polls
 * the link until a deadline.
 */
#include "online/online_game.h"

#include <chrono>
#include <thread>

#include "base/close_request.h"
#include "base/log.h"
#include "online/outbox.h"

// For example "profiles/p1/replays/" gives "profiles/p1/". A folder that is exactly "replays/", or
// that lacks the tail, is returned unchanged.
std::string profile_dir_of_replays(const std::string &replays_dir) {
  const std::string tail = "replays/";
  if (replays_dir.size() > tail.size() && replays_dir.ends_with(tail))
    return replays_dir.substr(0, replays_dir.size() - tail.size());
  return replays_dir;
}

void online_start(const std::string &replays_dir) {
  online_link &link = game_online();
  // configure runs even when online is off, so after a profile change the link reflects the
  // current file.
  link.configure(load_online_config());
  if (!link.config().enabled) return;
  log_msg("Online: on, server %s", link.address().empty() ? "(none usable)" : link.address().c_str());
  const int waiting = link.send_outbox(profile_dir_of_replays(replays_dir));
  if (waiting > 0) log_msg("Online: sending %d run(s) from the outbox", waiting);
}

online_ticket online_send_game(const std::string &replays_dir, const std::string &file_name) {
  online_link &link = game_online();
  if (!link.active()) return 0;
  const std::string profile_dir = profile_dir_of_replays(replays_dir);
  const std::vector<uint8_t> bytes = outbox_read(replays_dir + file_name);
  const online_ticket t = bytes.empty() ? 0 : link.send_run(profile_dir, bytes);
  // The outbox is flushed after the new run is sent. Runs already on their way are skipped there,
  // so the new one is not sent twice. This happens even when the game file could not be read.
  link.send_outbox(profile_dir);
  return t;
}

online_ticket online_send_file(const std::string &replays_dir, const std::string &path) {
  online_link &link = game_online();
  if (!link.active()) return 0;
  const std::vector<uint8_t> bytes = outbox_read(path);
  return bytes.empty() ? 0 : link.send_run(profile_dir_of_replays(replays_dir), bytes);
}

std::optional<std::string> online_band_line(online_ticket &t, bool daily) {
  // A zero ticket means nothing is awaited, either because nothing was sent or because the answer
  // was already shown.
  if (t == 0) return std::nullopt;
  online_link &link = game_online();
  link.tick();
  const std::optional<upload_outcome> o = link.take_upload(t);
  if (!o) return std::nullopt;
  // The ticket is spent, so later calls return nothing at once.
  t = 0;
  return upload_message(*o, daily);
}

std::vector<uint8_t> online_fetch_ghost(const std::string &day, int wait_ms) {
  online_link &link = game_online();
  const online_ticket t = link.ask_ghost(day);
  if (t == 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  // The link is polled every 10 ms until the deadline or a close request; a 1500 ms wait is about
  // 150 polls.
  while (std::chrono::steady_clock::now() < deadline && !close_requested()) {
    link.tick();
    // When the server had no ghost, the stored result is an empty vector, and it is returned here
    // just as the timeout case is.
    if (std::optional<std::vector<uint8_t>> got = link.take_ghost(t)) return *got;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Too slow: the answer, when it comes, is dropped.
  link.forget(t);
  log_msg("Online: no ghost from the server within %d ms; the local choice stands", wait_ms);
  return {};
}

std::optional<upload_outcome> online_upload_answer(online_ticket t) {
  online_link &link = game_online();
  link.tick();
  return link.take_upload(t);
}
