// The safe writer under two writers at once: each write has a temporary of its own, so the target
// ends as one writer's whole content and each writer's answer is true.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/safe_file.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

class SafeFile : public InWorkDir {};

TEST_F(SafeFile, TwoWritersToOneTargetEndWithOneWholeFile) {
  // Large enough that the two writes overlap in time, and unlike from their first byte.
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  for (int round = 0; round < 20; round++) {
    std::atomic<int> ready{0};
    bool wrote_a = false, wrote_b = false;
    auto writer = [&](const std::string &content, bool &wrote) {
      ready++;
      while (ready < 2) std::this_thread::yield();
      wrote = replace_file("target.bin", content.data(), content.size());
    };
    std::thread ta(writer, std::cref(a), std::ref(wrote_a));
    std::thread tb(writer, std::cref(b), std::ref(wrote_b));
    ta.join();
    tb.join();
    EXPECT_TRUE(wrote_a) << "round " << round;
    EXPECT_TRUE(wrote_b) << "round " << round;
    const std::string after = slurp("target.bin");
    EXPECT_TRUE(after == a || after == b) << "round " << round << ": " << after.size() << " bytes, mixed or cut";
    for (const auto &e : fs::directory_iterator("."))
      EXPECT_EQ(e.path().filename(), "target.bin") << "round " << round << ": left behind";
    if (::testing::Test::HasFailure()) break;
  }
}

// A temporary is the caller's alone, beside the target, with a new file's modes; the ones an
// interrupted write leaves are found again, and only those.
TEST_F(SafeFile, TemporariesAreOwnBesideTheTargetAndFoundAgain) {
  fs::create_directories("sub");
  const mode_t old_mask = ::umask(027);
  std::string t1, t2;
  const int f1 = create_temp_file("sub/x.cfg", t1);
  const int f2 = create_temp_file("sub/x.cfg", t2);
  ::umask(old_mask);
  ASSERT_GE(f1, 0);
  ASSERT_GE(f2, 0);
  ::close(f1);
  ::close(f2);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(t1.rfind("sub/x.cfg.tmp.", 0), 0u) << t1;
  EXPECT_EQ(fs::status(t1).permissions() & fs::perms::all, fs::perms(0640)) << "0666 under the umask 027";
  spit("sub/x.cfg.tmp", "not ours");
  spit("sub/y.cfg.tmp.abcdef", "another file's");
  auto found = temp_files_of("sub/x.cfg");
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = {t1, t2};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  std::string t3;
  errno = 0;
  EXPECT_EQ(create_temp_file("no/such/folder/x.cfg", t3), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
