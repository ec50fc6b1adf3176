/*
 * Gives each test a fresh temporary working folder and restores the old working directory
 * afterwards, and makes file writes or opens fail by lowering resource limits. The two with_
 * helpers fork, lower a limit only in the child, and read the body's result from its exit status;
 * FullDisk lowers the size limit on this process until it is destroyed. files_below_here snapshots
 * the files under the working directory but log.txt, and expect_files_as_before compares a later
 * tree with such a snapshot.
 */
#include "support/work_dir.h"

#include <csignal>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

void InWorkDir::SetUp() {
  old_cwd_ = fs::current_path();
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info->name();  // parameterised names hold a "/"
  for (char &c : name)
    if (c == '/') c = '_';
  // The process id keeps concurrent runs apart; remove_all clears anything a previous run left
  // under the same name.
  dir_ = fs::temp_directory_path() / ("skyhop-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  fs::current_path(dir_);
}

void InWorkDir::TearDown() {
  // Leaving first keeps the process from standing in the folder it deletes; the error_code
  // overload lets a failed removal pass without throwing.
  fs::current_path(old_cwd_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string log_body() {
  const std::string all = slurp("log.txt");
  const auto end = all.find("---\n");
  // A log without the marker comes back whole; the 4 skips the marker itself.
  return end == std::string::npos ? all : all.substr(end + 4);
}

void spit(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool with_file_size_limit(long max_file_bytes, const std::function<bool()> &body) {
  pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write returns EFBIG instead of killing the process
    rlimit limit{rlim_t(max_file_bytes), rlim_t(max_file_bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives false, like a body that returned false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool with_no_free_descriptor(const std::function<bool()> &body) {
  pid_t child = fork();
  if (child == 0) {
    // The lowest free descriptor becomes the limit, so the next open fails with EMFILE.
    const int free_fd = ::dup(0);
    if (free_fd < 0) _exit(2);
    ::close(free_fd);
    // With descriptors 0, 1, 2 and 5 open, dup gives 3; a limit of 3 then refuses every new
    // descriptor.
    rlimit limit{rlim_t(free_fd), rlim_t(free_fd)};
    setrlimit(RLIMIT_NOFILE, &limit);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FullDisk::FullDisk(long max_file_bytes) {
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG from the write instead of the signal
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit drops, so the destructor can raise it back to the old value.
  old_soft_limit_ = limit.rlim_cur;
  limit.rlim_cur = rlim_t(max_file_bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(old_soft_limit_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

std::map<std::string, std::string> files_below_here() {
  std::map<std::string, std::string> out;
  for (const auto &entry : fs::recursive_directory_iterator("."))
    if (entry.is_regular_file()) {
      const std::string path = fs::relative(entry.path(), ".").string();
      if (path != "log.txt") out[path] = slurp(path);
    }
  return out;
}

void expect_files_as_before(const std::map<std::string, std::string> &before) {
  const std::map<std::string, std::string> now = files_below_here();
  for (const auto &[file, bytes] : before) {
    const auto found = now.find(file);
    if (found == now.end())
      ADD_FAILURE() << file << " is gone";
    else if (found->second != bytes)
      ADD_FAILURE() << file << " changed";
  }
  for (const auto &[file, bytes] : now)
    if (!before.count(file)) ADD_FAILURE() << file << " is new";
}
