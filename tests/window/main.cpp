// Window-test entry. The test script gives CTest a display server per slot, and CTest names the
// one this process got in CTEST_RESOURCE_GROUP_0_DISPLAYS ("id:77,slots:1"): the tests, the
// games they start and xdotool all use it. Without that, DISPLAY holds as it is, and processes
// sharing one display take turns: two games' windows and keys on one server would meet.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void use_the_display_given() {
  const char *given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
  if (!given) return;
  const std::string text = given;
  const std::size_t id = text.find("id:");
  if (id == std::string::npos) return;
  const std::string number = text.substr(id + 3, text.find(',', id) - id - 3);
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

// Held until the process ends; the file is never removed, so every process locks the same one.
void take_turns_on_the_display() {
  const char *display = std::getenv("DISPLAY");
  std::string name = "/tmp/skyhop-window-tests-";
  for (const char *c = display ? display : ""; *c; c++) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) flock(fd, LOCK_EX);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  use_the_display_given();
  if (!GTEST_FLAG_GET(list_tests)) take_turns_on_the_display();
  return RUN_ALL_TESTS();
}
