#include "base/folder_lock.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string lock_path(const char *folder) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + LOCK_FILE;
}

struct flock whole_file(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 0;
  return l;
}

// The descriptor stays open for the whole run: closing any descriptor of the file would drop a
// record lock, so nothing else in the game opens it.
int held_fd = -1;

}  // namespace

lock_result lock_player_folder(const char *folder) {
  if (held_fd >= 0) return lock_result::taken;
  const int fd = ::open(lock_path(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return lock_result::unavailable;
  struct flock l = whole_file(F_WRLCK);
  int r;
  while ((r = ::fcntl(fd, F_SETLK, &l)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    const bool busy = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    return busy ? lock_result::held : lock_result::unavailable;
  }
  held_fd = fd;
  return lock_result::taken;
}

bool player_folder_locked(const char *folder) {
  // Closing a descriptor of the file would drop this process's own lock.
  if (held_fd >= 0) return false;
  const int fd = ::open(lock_path(folder).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock l = whole_file(F_WRLCK);
  const bool held = ::fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK;
  ::close(fd);
  return held;
}
