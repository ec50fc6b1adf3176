// One game per folder of player files: two copies writing the same settings and profiles would
// each save over the other's progress. The lock is an advisory record lock on a file beside the
// settings; the kernel drops it when the process ends, however it ends.
#pragma once

inline constexpr const char *LOCK_FILE = "skyhop.lock";

enum class lock_result {
  taken,      // this process holds the folder's lock until it ends
  held,       // another process holds it
  unavailable // the lock file cannot be made or locked (a folder nobody can write)
};

// Takes the lock of the folder ("" for the working directory) and keeps it for the rest of the
// process. Creates the lock file when missing; writes nothing into it.
lock_result lock_player_folder(const char *folder);

// True when another process holds the folder's lock. Takes no lock and creates nothing.
bool player_folder_locked(const char *folder);
