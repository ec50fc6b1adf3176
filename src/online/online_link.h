// The game's side of a score server, as the screens see it: hand a finished run over, ask for a
// board or the day's ghost, and once per tick let tick() collect what the worker finished. Every
// call returns at once; a screen keeps the ticket and looks for its result on later ticks.
//
// A run is kept in the profile's outbox before it is sent and leaves it only when the server has
// answered for good, so a run whose answer never came (no server, a hang, the window closed
// mid-request) goes again at the next game's end or the next start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/answers.h"
#include "online/http_worker.h"
#include "online/online_config.h"

using online_ticket = uint64_t;  // 0: nothing was asked

class online_link {
 public:
  explicit online_link(http_timeouts t = {});
  ~online_link();

  // Takes the settings in use (and the address they give, environment first).
  void configure(const online_config &c);
  const online_config &config() const { return config_; }
  // On, with a usable address.
  bool active() const { return config_.enabled && !address_.empty(); }
  const std::string &address() const { return address_; }

  // Keeps the run in the profile's outbox and sends it with the profile's token. 0 when the link
  // is off or the run could not be kept.
  online_ticket send_run(const std::string &profile_dir, const std::vector<uint8_t> &bytes);
  // Sends every run waiting in the profile's outbox that is not already on its way; how many.
  int send_outbox(const std::string &profile_dir);

  // GET of a board ("score", "daily-YYYY-MM-DD"): the first rows.
  online_ticket ask_board(const std::string &board, int limit = 10);
  // The day's ghost replay (day "YYYY-MM-DD").
  online_ticket ask_ghost(const std::string &day);

  // Picks up finished answers; call once per tick. Uploads are settled here (outbox, log) whether
  // or not a screen is still waiting for them.
  void tick();

  // A ticket's result once its answer came; each is handed out once.
  std::optional<upload_outcome> take_upload(online_ticket t);
  std::optional<board_answer> take_board(online_ticket t);
  // The ghost's bytes; an empty vector when the server had none or could not be asked.
  std::optional<std::vector<uint8_t>> take_ghost(online_ticket t);
  // Requests sent and not yet answered.
  int pending() const;
  // A board or ghost no longer wanted: its answer is dropped when it comes.
  void forget(online_ticket t);

 private:
  enum class ask { upload, board, ghost };
  struct waiting {
    ask kind;
    std::string outbox_path;  // uploads
  };
  http_worker &worker();

  http_timeouts timeouts_;
  online_config config_;
  std::string address_;
  std::unique_ptr<http_worker> worker_;
  std::map<uint64_t, waiting> waiting_;
  std::set<std::string> in_flight_;  // outbox files sent and not answered
  std::map<uint64_t, upload_outcome> uploads_;
  std::map<uint64_t, board_answer> boards_;
  std::map<uint64_t, std::vector<uint8_t>> ghosts_;
};

// The link the game's screens share; made at start-up.
online_link &game_online();

// "YYYY-MM-DD" of the UTC day, as the server names days.
std::string online_day_text(int64_t unix_seconds);
