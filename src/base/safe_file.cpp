/*
 * Replaces files through uniquely named temporaries placed beside their targets. create_temp_file
 * makes "<target>.tmp.XXXXXX" with mkostemp and widens its mode to what the umask allows.
 * replace_file fills that temporary, syncs it and renames it over the target, while
 * commit_temp_file syncs and renames a temporary that was filled elsewhere. temp_files_of lists
 * leftover temporaries that match the same pattern. On any failure the temporary is removed, so
 * the target keeps its old content.
 */
#include "base/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *TEMP_TAIL = ".tmp.";
// temp_files_of relies on this length to match only names this pattern produces.
constexpr std::size_t UNIQUE_PART = 6;  // mkstemp's XXXXXX

// Opening read-only is enough for fsync; the result is false if either the open or the fsync
// fails.
bool sync_path(const char *path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The process's umask, read without changing it (umask() sets as it reads, which another thread
// creating a file at that moment would feel).
mode_t current_umask() {
  // Defaults to 022 when /proc gives no Umask line. The value is octal, so "Umask: 0027" gives
  // 027.
  mode_t mask = 022;
  if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = mode_t(value);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

}  // namespace

int create_temp_file(const char *target, std::string &temp) {
  std::string name = std::string(target) + TEMP_TAIL + std::string(UNIQUE_PART, 'X');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkstemp makes it private (0600); the file it becomes is shared as any file the game writes.
  if (::fchmod(fd, 0666 & ~current_umask()) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = error;
    return -1;
  }
  temp = std::move(name);
  return fd;
}

std::vector<std::string> temp_files_of(const char *target) {
  const std::string path = target;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string prefix = path.substr(folder.size()) + TEMP_TAIL;
  std::vector<std::string> found;
  if (DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent *e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // "a.cfg.tmp.Ab12Cd" matches for target "a.cfg"; "a.cfg.tmp.x" does not, because the length
      // differs.
      if (name.size() == prefix.size() + UNIQUE_PART && name.compare(0, prefix.size(), prefix) == 0)
        found.push_back(folder + name);
    }
    ::closedir(dir);
  }
  return found;
}

bool commit_temp_file(const char *temp, const char *target) {
  // The sync comes before the rename, so the target's name never points at content that has not
  // yet reached the disk.
  if (!sync_path(temp) || std::rename(temp, target) != 0) {
    std::remove(temp);
    return false;
  }
  return true;
}

bool replace_file(const char *target, const void *data, std::size_t size) {
  std::string temp;
  const int fd = create_temp_file(target, temp);
  if (fd < 0) return false;
  std::FILE *f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    std::remove(temp.c_str());
    return false;
  }
  // Each call sits on the left of its &&, so the flush, the fsync and the fclose run even after an
  // earlier failure, and the stream is always closed.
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
