// Where the game finds its own files and where it keeps the player's.
//
// The game folder holds what the game ships (data/, the characters it comes with) and is only
// read. The player folder holds what the game writes (skyhop.cfg, profiles/, screenshots/,
// log.txt) and what the player adds (characters/, gamepad.txt). They are one folder when the game
// folder is writable, as in build/game/ or an install to a user prefix; a shared install (root to
// /usr/local, a distribution package) keeps the player's files in the user's own data folder.
// The working directory is the player folder, so every player file is a plain relative path;
// game files are named through game_file().
#pragma once

#include <string>

enum class player_place {
  game_folder,  // beside the game's own files
  skyhop_home,  // SKYHOP_HOME named it
  user_folder,  // $XDG_DATA_HOME/skyhop or ~/.local/share/skyhop
  nowhere,      // no candidate can be written: nothing the player does is kept
};

// What the choice is made from: the running program's folder and the environment.
struct folder_sources {
  std::string program_folder;  // with a trailing slash, symbolic links resolved
  std::string skyhop_home;     // $SKYHOP_HOME ("" when unset)
  std::string xdg_data_home;   // $XDG_DATA_HOME
  std::string home;            // $HOME, or the account's home folder
  std::string cwd;             // the caller's working directory, for a relative SKYHOP_HOME
};

struct game_folders {
  std::string game;    // the game's own files, with a trailing slash
  std::string player;  // the player's files, absolute, with a trailing slash; for nowhere the
                       // user folder that could not be made
  player_place place = player_place::nowhere;
  std::string unwritable;  // the folders tried and found unwritable, for the message
};

// The game folder of a program living in program_folder: the build setting SKYHOP_GAME_DATA_DIR
// when it is given (absolute, or relative to the program's folder), else the program's folder.
std::string game_folder_for(const std::string &program_folder);

// The sources of this process: /proc/self/exe, the environment, the password database.
folder_sources folder_sources_of_process();

// Decides the folders. SKYHOP_HOME wins when set; otherwise the game folder when it is writable,
// else the user's data folder. With create set, the chosen player folder is made (with its
// parents) when missing; without it (the replay check) nothing is made, and a missing folder
// counts as the one chosen when it could be made.
game_folders choose_game_folders(const folder_sources &src, bool create);

// The folders in use: set once at start-up; until then both are empty and every path stays
// relative to the working directory (as the tests use them).
void use_game_folders(const game_folders &f);
const game_folders &current_game_folders();

// A file shipped with the game, e.g. game_file("data/data.dat").
std::string game_file(const char *relative);

// False when the player's files cannot be kept anywhere (player_place::nowhere).
bool player_files_kept();

// The plain-words message for player_place::nowhere, naming the folders tried.
std::string nowhere_message(const game_folders &f);

// Makes a folder and its missing parents (mode 0700 for the ones made). True when it exists.
bool make_folders(const std::string &path);

// True when the folder exists and this process may create files in it.
bool folder_writable(const std::string &path);
