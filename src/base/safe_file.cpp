#include "base/safe_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

std::string temp_path_for(const char *target) { return std::string(target) + ".tmp"; }

namespace {

bool sync_path(const char *path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool commit_temp_file(const char *temp, const char *target) {
  if (!sync_path(temp) || std::rename(temp, target) != 0) {
    std::remove(temp);
    return false;
  }
  return true;
}

bool replace_file(const char *target, const void *data, std::size_t size) {
  std::string temp = temp_path_for(target);
  std::FILE *f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), target) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
