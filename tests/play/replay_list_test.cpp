// The replay browser's list: what is listed, in which order, and what may be deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "replay/replay.h"
#include "replays/replay_list.h"
#include "support/replay_files.h"
#include "support/work_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test starts in the work directory with a replays folder holding an empty subfolder sub and
// three replays. Their three numbers fall in a different order in each place, so every sort column
// gives its own file order: the second value orders the score column, the third the floor column
// and the last the combo column.
class ReplayList : public InWorkDir {
 protected:
  void SetUp() override {
    InWorkDir::SetUp();
    fs::create_directories("replays/sub");
    ASSERT_TRUE(write_test_replay("replays/", "bob.skr", "Bob", 300, 30, 4));
    // The upper-case extension is still taken as a replay and listed with the others.
    ASSERT_TRUE(write_test_replay("replays/", "Ann.SKR", "Ann", 1234, 120, 45));
    ASSERT_TRUE(write_test_replay("replays/", "cid.skr", "Cid", 900, 80, 60));
  }
  // Gives the bare names, without the folder text that each entry's path carries.
  static std::vector<std::string> names(const browser_list &list) {
    std::vector<std::string> out;
    for (const browser_entry &e : list) out.push_back(browser_entry_name(e));
    return out;
  }
};

TEST_F(ReplayList, FoldersFirstThenFilesByTheChosenColumn) {
  struct case_t {
    int column;
    std::vector<std::string> expected;
  };
  // Folders always come first, the parent before sub. Name order is ascending, while score, combo
  // and floor put the largest first. For SORT_COMBO, cid (60) comes before Ann (45), which comes
  // before bob (4).
  const case_t cases[] = {
      {SORT_NAME, {"..", "sub", "Ann.SKR", "bob.skr", "cid.skr"}},
      {SORT_SCORE, {"..", "sub", "Ann.SKR", "cid.skr", "bob.skr"}},
      {SORT_COMBO, {"..", "sub", "cid.skr", "Ann.SKR", "bob.skr"}},
      {SORT_FLOOR, {"..", "sub", "Ann.SKR", "cid.skr", "bob.skr"}},
  };
  // The one list is scanned again for every case, so each scan must replace what the list held;
  // appended entries would make the second case ten long.
  browser_list list;
  for (const case_t &c : cases) {
    scan_replay_folder("replays/", c.column, list);
    EXPECT_EQ(names(list), c.expected) << "column " << c.column;
    EXPECT_TRUE(list[0].is_folder && list[0].is_parent);
    EXPECT_TRUE(list[1].is_folder && !list[1].is_parent);
    EXPECT_EQ(list[2].path, "replays/" + c.expected[2]);  // the folder text, "/", the name
  }
}

// Each file's header decides whether it is listed and as which version. A current header gives
// version 0, SKR130 gives 130 and SKR001 gives 1. A picture header, a three-byte file, a .txt file
// and a file whose count leaves no room for a record are all left out.
TEST_F(ReplayList, WhatIsListedAndAsWhichVersion) {
  spit("replays/old.skr", std::string("SKR130") + std::string(3000, '\0'));
  spit("replays/older.skr", std::string("SKR001") + std::string(3000, '\0'));
  spit("replays/picture.skr", std::string("\x89PNG\r\n") + std::string(3000, '\0'));
  spit("replays/three.skr", "SKR");
  spit("replays/cut.skr", "SKR140\x02\x00");                   // short: listed, does not load
  spit("replays/notes.txt", "SKR140");                          // wrong extension
  spit("replays/huge.skr", std::string("SKR140\xff\xff\xff\x7f") + std::string(200, '\0'));  // no record fits
  browser_list list;
  // The folder is given without a trailing slash here, and the listing is the same.
  scan_replay_folder("replays", SORT_SCORE, list);
  std::vector<std::string> got = names(list);
  // After the parent, sub and the three full replays by score comes cut.skr, which is short but
  // current, then the two older versions.
  const std::vector<std::string> expected = {"..", "sub", "Ann.SKR", "cid.skr", "bob.skr", "cut.skr",
                                             "older.skr", "old.skr"};
  // Older versions sort after every current file; their relative order is not defined.
  ASSERT_EQ(got.size(), expected.size());
  // Only the first six entries are compared in order, because the two older files may come either
  // way round; the size check above already rules out a missing or an extra entry.
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6),
            std::vector<std::string>(expected.begin(), expected.begin() + 6));
  for (const browser_entry &e : list) {
    const std::string n = browser_entry_name(e);
    // Folder entries and cut.skr must report version 0 like every current file.
    EXPECT_EQ(e.version, n == "old.skr" ? 130 : n == "older.skr" ? 1 : 0) << n;
  }
}

TEST_F(ReplayList, AnEmptyOrMissingFolderListsNothing) {
  // The list starts with three entries, so the empty result shows the scan clears the list even
  // when the folder cannot be opened.
  browser_list list(3);
  scan_replay_folder("no/such/folder/", SORT_NAME, list);
  EXPECT_TRUE(list.empty());
}

TEST_F(ReplayList, APipeUnderAReplayNameNeitherHangsTheListNorTheLoader) {
  // A blocking open of a named pipe for reading waits for a writer, so the list, the loader and
  // the value reader would hang this test if any of them opened it that way.
  ASSERT_EQ(::mkfifo("replays/pipe.skr", 0600), 0);
  browser_list list;
  scan_replay_folder("replays/", SORT_SCORE, list);  // sorting reads every file's header
  bool listed = false;
  for (const browser_entry &e : list) listed |= browser_entry_name(e) == "pipe.skr";
  EXPECT_TRUE(listed);  // as a file that cannot be opened: shown as broken
  EXPECT_EQ(load_replay("replays/pipe.skr"), nullptr);
  EXPECT_EQ(replay_file_value("replays/pipe.skr", SORT_SCORE), 0);
}

// keep.skr lies outside replays, as the target that the escaping entries name.
TEST_F(ReplayList, DeletingTouchesOnlyTheListedFileOfTheBrowsedFolder) {
  spit("keep.skr", "outside");
  browser_list list;
  scan_replay_folder("replays/", SORT_NAME, list);
  // Entries the list could never hold are refused whatever their path names.
  browser_entry folder = list[1];
  // The path starts with the folder text but leaves it through "..", so a plain prefix match would
  // accept it.
  browser_entry escaping{"replays/../keep.skr", 0, 0, 0};
  browser_entry other_folder{"keep.skr", 0, 0, 0};
  browser_entry parent{"replays/..", 1, 1, 0};
  for (const browser_entry &e : {folder, escaping, other_folder, parent})
    EXPECT_FALSE(delete_listed_replay("replays/", e)) << e.path;
  EXPECT_TRUE(fs::exists("keep.skr"));
  EXPECT_TRUE(fs::is_directory("replays/sub"));

  // By name, list[3] is bob.skr, coming after "..", sub and Ann.SKR; the assertion guards that
  // index.
  const browser_entry bob = list[3];
  ASSERT_EQ(browser_entry_name(bob), "bob.skr");
  EXPECT_TRUE(delete_listed_replay("replays/", bob));
  EXPECT_FALSE(fs::exists("replays/bob.skr"));
  EXPECT_TRUE(fs::exists("replays/Ann.SKR"));
  EXPECT_FALSE(delete_listed_replay("replays/", bob));  // already gone
}

// The path is built from the current directory, and ".." resolves to the work directory itself
// rather than to "replays/..".
TEST_F(ReplayList, OpeningAFolderGivesItsAbsolutePathWithASeparator) {
  browser_list list;
  scan_replay_folder("replays/", SORT_NAME, list);
  const std::string sub = open_listed_folder(list[1]);
  EXPECT_EQ(sub, (fs::current_path() / "replays/sub").string() + "/");
  const std::string up = open_listed_folder(list[0]);
  EXPECT_EQ(up, fs::current_path().string() + "/");
  EXPECT_EQ(open_listed_folder(list[2]), "");  // a file is no folder
}

}  // namespace
