// Replacing a file without ever leaving it half written: the new content goes into a temporary
// file beside the target, is flushed to disk and only then renamed over it. A crash, a full disk
// or a failed write leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "<target>.tmp": beside the target, so the rename stays on one file system.
std::string temp_path_for(const char *target);

// Writes the bytes as the whole new content of target. False (and the target untouched) on any
// failure; the temporary is removed then.
bool replace_file(const char *target, const void *data, std::size_t size);

// Final step for a temporary written by other means (a packfile): flushes it to disk and renames
// it over target. False, with the temporary removed, if either step fails.
bool commit_temp_file(const char *temp, const char *target);
