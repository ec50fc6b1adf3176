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
  dir_ = fs::temp_directory_path() / ("skyhop-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  fs::current_path(dir_);
}

void InWorkDir::TearDown() {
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
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
