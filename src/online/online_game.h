// What the game's screens call at their few online moments, so each screen needs a line or two:
// the start, a game's end, the panel's band, the browser's send key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "online/online_link.h"

// "profiles/<name>/" for the profile's replays folder "profiles/<name>/replays/".
std::string profile_dir_of_replays(const std::string &replays_dir);

// At start-up and after a change of profile: the settings from online.cfg, and the runs waiting
// in the profile's outbox sent when the link is on.
void online_start(const std::string &replays_dir);

// A finished live game with classic rules (a daily climb too), as its file in the replays folder
// holds it: sent, with whatever still waits in the outbox. 0 when the link is off.
online_ticket online_send_game(const std::string &replays_dir, const std::string &file_name);

// A replay file chosen by the player (the browser's send key). 0 when the link is off or the file
// cannot be read.
online_ticket online_send_file(const std::string &replays_dir, const std::string &path);

// The band's line once the run's answer came (the ticket is spent then); nothing while waiting or
// when nothing was sent.
std::optional<std::string> online_band_line(online_ticket &t, bool daily);

// The day's ghost from the server, waited for at most wait_ms (while nothing else runs: between
// the menu and the climb). Empty when the link is off, the server has none, or it was too slow;
// the caller then keeps its local choice. The bytes are a stranger's: check them before use.
std::vector<uint8_t> online_fetch_ghost(const std::string &day, int wait_ms);

// Waits for an upload's answer while the caller's screen runs (tick by tick, never blocking).
std::optional<upload_outcome> online_upload_answer(online_ticket t);
