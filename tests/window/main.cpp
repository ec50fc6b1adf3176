// Window-test entry. The test script starts a few display servers and names them in
// SKYHOP_TEST_DISPLAYS (":77 :78"); this process takes one no other test process holds, by a lock
// held until it ends, and the tests, the games they start and xdotool all use it. Without that
// list, DISPLAY holds as it is, and processes sharing one display take turns: two games' windows
// and keys on one server would meet.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock file of one display; never removed, so every process locks the same one.
int open_display_lock(const std::string &display) {
  std::string name = "/tmp/skyhop-window-tests-";
  for (const char c : display) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// Waits for a display of the list no other process holds, takes it and makes it DISPLAY.
// The lock stays held (its descriptor open) until the process ends.
void take_a_free_display(const std::string &list) {
  std::vector<std::string> displays;
  std::istringstream words(list);
  for (std::string d; words >> d;) displays.push_back(d);
  if (displays.empty()) return;
  for (;;) {
    for (const std::string &d : displays) {
      const int fd = open_display_lock(d);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        setenv("DISPLAY", d.c_str(), 1);
        return;
      }
      close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void take_turns_on_the_display() {
  const char *display = std::getenv("DISPLAY");
  const int fd = open_display_lock(display ? display : "");
  if (fd >= 0) flock(fd, LOCK_EX);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (const char *pool = std::getenv("SKYHOP_TEST_DISPLAYS"))
      take_a_free_display(pool);
    else
      take_turns_on_the_display();
  }
  return RUN_ALL_TESTS();
}
