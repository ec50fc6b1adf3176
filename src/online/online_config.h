// Whether the game talks to a score server, and to which one. Nothing leaves the machine unless
// the player turned it on; online.cfg in the player's folder keeps the choice, and a file that is
// damaged in any way reads as "off" rather than as some half-understood setting.
#pragma once

#include <string>

inline constexpr const char *ONLINE_CONFIG_FILE = "online.cfg";
inline constexpr std::size_t ONLINE_ADDRESS_MAX = 200;

struct online_config {
  bool enabled = false;
  bool told = false;    // the player has seen what is sent, once
  std::string address;  // typed in the menu; may be empty
};

// Reads the file; defaults (off, no address) when it is missing or damaged.
online_config load_online_config(const char *path = ONLINE_CONFIG_FILE);
// Replaces the file safely. False when it could not be written (the old one stays).
bool save_online_config(const online_config &c, const char *path = ONLINE_CONFIG_FILE);

// An address the game will use: http:// or https://, a host, an optional port and path, printable
// ASCII without blanks, quotes or backslashes, at most ONLINE_ADDRESS_MAX characters.
bool valid_server_address(const std::string &address);

// The server to use, in order: the SKYHOP_SERVER environment variable, the menu's address, the
// build's SKYHOP_SERVER_URL. Invalid candidates are passed over; empty when none is usable.
// A trailing '/' is dropped.
std::string server_address(const online_config &c);
// The same with the environment's value and the build's given (tests).
std::string choose_server_address(const char *environment, const std::string &menu, const std::string &built);

// What the menu's address field takes.
inline constexpr const char *ONLINE_ADDRESS_ALPHABET =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:/";
