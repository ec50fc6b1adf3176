// Replacing a file without ever leaving it half written: the new content goes into a temporary
// file beside the target, is flushed to disk and only then renamed over it. A crash, a full disk
// or a failed write leaves the previous file as it was.
//
// Every write has a temporary file of its own, made with O_EXCL under a name nobody else holds
// ("<target>.tmp.XXXXXX"), so two programs (or two writes in one) saving the same file at once
// never write into each other's temporary: the last rename wins, whole, and each one's answer is
// true to what happened to its own bytes. The folder lock covers only the game; a verifier, an
// export or a second copy on another folder writes without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Makes a new, empty temporary file for target, beside it (so the rename stays on one file
// system), with the modes a new file gets under the process's umask. Returns its open descriptor
// and sets `temp` to its path; -1 (errno set) when none can be made.
int create_temp_file(const char *target, std::string &temp);

// The temporaries of target that are still there (an interrupted write's), as paths.
std::vector<std::string> temp_files_of(const char *target);

// Writes the bytes as the whole new content of target. False (and the target untouched) on any
// failure; the temporary is removed then.
bool replace_file(const char *target, const void *data, std::size_t size);

// Final step for a temporary written by other means (a packfile, a video): flushes it to disk and
// renames it over target. False, with the temporary removed, if either step fails.
bool commit_temp_file(const char *temp, const char *target);
