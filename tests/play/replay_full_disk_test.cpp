// A replay saved onto a full disk (a file-size limit, so the write fails partway as it would
// there): the save reports the failure, the replay it was to replace stays byte for byte, no
// temporary is left and the old replay still loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/safe_file.h"
#include "play/replay_save.h"
#include "replay/replay.h"
#include "support/replay_files.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

class ReplayFullDisk : public InWorkDir {};

TEST_F(ReplayFullDisk, AFailedSaveKeepsThePreviousReplay) {
  fs::create_directories("replays");
  for (const char *file : {"best.skr", LAST_GAME_FILE}) {
    const std::string name = file;
    SCOPED_TRACE(name);
    ASSERT_TRUE(write_test_replay("replays/", name, "Ola", 300, 30, 4));
    const std::string before = slurp("replays/" + name);
    replay_ptr newer = make_test_replay("Ola", 900, 90, 12, 11);
    EXPECT_TRUE(with_file_size_limit(1000, [&] { return save_replay("replays/", name, *newer, 2, true) == -1; }))
        << "the save reports the full disk";
    EXPECT_EQ(slurp("replays/" + name), before);
    EXPECT_TRUE(temp_files_of(("replays/" + name).c_str()).empty());
    replay_ptr still(load_replay("replays/" + name));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->score, 300);
    // Room again: the same save goes through.
    EXPECT_EQ(save_replay("replays/", name, *newer, 2, true), 0);
    EXPECT_EQ(replay_ptr(load_replay("replays/" + name))->score, 900);
  }
}

}  // namespace
