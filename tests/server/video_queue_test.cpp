// The video queue with a stand-in exporter (a shell script that copies the replay to the video's
// name, or fails when the replay says so): states, the game-length limit, failures and the cap.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "server/video_queue.h"
#include "server_support.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string &text, std::size_t size) {
  std::vector<uint8_t> out(size, '.');
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

class VideoQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exporter_ = folder_.path + "/fake-game";
    std::ofstream(exporter_) << "#!/bin/sh\n"
                                "[ \"$1\" = -export ] || exit 2\n"
                                "grep -q broken \"$2\" && exit 1\n"
                                "cp \"$2\" \"$3\"\n";
    chmod(exporter_.c_str(), 0755);
  }

  video_options options(int64_t cap) {
    video_options o;
    o.exporter = exporter_;
    o.cache_dir = folder_.path + "/videos";
    o.cache_bytes = cap;
    o.max_ticks = 1000;
    o.nice = 0;
    return o;
  }

  // Asks until the state is no longer `waiting` (a few seconds at most).
  static video_state settled(video_queue &q, int64_t run, const std::vector<uint8_t> &bytes) {
    video_state s = video_state::waiting;
    for (int i = 0; i < 200 && s == video_state::waiting; i++) {
      s = q.request(run, bytes, 100);
      if (s == video_state::waiting) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return s;
  }

  temp_folder folder_;
  std::string exporter_;
};

TEST_F(VideoQueueTest, AVideoIsMadeOnceAndServedFromTheCache) {
  video_queue q(options(1 << 20));
  const auto replay = bytes_of("run one", 2000);
  EXPECT_EQ(q.request(1, replay, 100), video_state::waiting);
  EXPECT_EQ(q.take_file(1), "");
  EXPECT_EQ(settled(q, 1, replay), video_state::ready);
  const std::string file = q.take_file(1);
  ASSERT_NE(file, "");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(replay.begin(), replay.end()));
}

TEST_F(VideoQueueTest, LongGamesFailuresAndAMissingGameAreSaidSo) {
  video_queue q(options(1 << 20));
  EXPECT_EQ(q.request(1, bytes_of("long", 100), 1001), video_state::too_long);
  EXPECT_EQ(settled(q, 2, bytes_of("broken", 100)), video_state::failed);
  // A failed export is not tried again on every visit.
  EXPECT_EQ(q.request(2, bytes_of("broken", 100), 100), video_state::failed);
  video_options none = options(1 << 20);
  none.exporter.clear();
  video_queue without(none);
  EXPECT_EQ(without.request(3, bytes_of("x", 100), 100), video_state::no_game);
}

TEST_F(VideoQueueTest, TheCacheDropsTheLeastRecentlyServedPastItsCap) {
  video_queue q(options(5000));  // room for two videos of 2000 bytes
  ASSERT_EQ(settled(q, 1, bytes_of("1", 2000)), video_state::ready);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(settled(q, 2, bytes_of("2", 2000)), video_state::ready);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(q.take_file(1), "");  // 1 was served after 2 was made
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(settled(q, 3, bytes_of("3", 2000)), video_state::ready);
  EXPECT_NE(q.take_file(1), "");
  EXPECT_EQ(q.take_file(2), "");
  EXPECT_NE(q.take_file(3), "");
}

}  // namespace
