// The replay check fed what a hostile uploader could name instead of a replay file: anything that
// is not a regular file is refused at once with the error line, however it would behave if read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "check/check.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "support/game_run.h"

namespace {

// Long enough for any check that is not stuck; a hang fails the test instead of stalling it.
constexpr int SAFETY_TIMEOUT_SECONDS = 20;

std::string error_line(const std::string &shown_name) {
  return "<skrcheck_results status=\"error\">" + shown_name + "</skrcheck_results>\n";
}

std::vector<uint8_t> short_replay_bytes() {
  recorded_game game = record_scripted_game(77, classic_settings(1), "Ola",
                                            {{0x10, 30}, {0x12, 40}, {0x11, 60}, {0x10, 200}, {0x12, 100}}, 3000);
  if (!game.ended) return {};
  game.rec->checksum = replay_checksum(*game.rec);
  return replay_to_bytes(*game.rec);
}

TEST(CheckFileKinds, FifoDeviceSocketAndFolderAnswerAtOnce) {
  GameFolder game;
  const std::string fifo = game.file("waiting.skr");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nobody ever opens it for writing

  const std::string socket_path = game.file("listening.skr");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);

  struct case_t {
    std::string path, shown;
  };
  const case_t cases[] = {
      {fifo, "waiting.skr"},
      {"/dev/zero", "zero"},  // endless
      {"/dev/null", "null"},
      {socket_path, "listening.skr"},
      {game.file("data"), "data"},
  };
  for (const auto &c : cases) {
    for (const char *options : {"-all", "-tiny"}) {
      RunResult r = run_game(game, {"-check", options, c.path}, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
      EXPECT_EQ(r.exit_code, 1) << c.path << " (-1: still running at the timeout)";
      EXPECT_EQ(r.out, error_line(c.shown)) << c.path;
    }
  }
  close(listener);
}

// A pipe as standard input whose writer stays open: its data never comes to an end.
TEST(CheckFileKinds, PipeWhoseWriterStaysOpen) {
  GameFolder game;
  const std::vector<uint8_t> bytes = short_replay_bytes();
  ASSERT_FALSE(bytes.empty());
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_LT(bytes.size(), 65536u) << "must fit the pipe's buffer";
  ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));

  for (const char *path : {"/dev/stdin", "/proc/self/fd/0"}) {
    RunResult r =
        run_game(game, {"-check", "-all", path}, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS, ends[0]);
    EXPECT_EQ(r.exit_code, 1) << path << " (-1: still running at the timeout)";
    EXPECT_EQ(r.out, error_line(file_name_without_folder(path))) << path;
  }
  close(ends[0]);
  close(ends[1]);
}

TEST(CheckFileKinds, ErrorLineStaysOneLine) {
  struct case_t {
    std::string path, line_content;
  };
  const case_t cases[] = {
      {"dir/two\nlines.skr", "two&#10;lines.skr"},
      {"dir/cr\r\nlf.skr", "cr&#13;&#10;lf.skr"},
      {"tab\there.skr", "tab&#9;here.skr"},
      {std::string("bell\x07\x1b[2J.skr"), "bell&#7;&#27;[2J.skr"},  // other controls as references too
      {"new\n<line>&.skr", "new&#10;&lt;line&gt;&amp;.skr"},
  };
  for (const auto &c : cases) EXPECT_EQ(check_error_line(c.path), error_line(c.line_content)) << c.path;

  // Through the game, with a name that exists and one that does not.
  GameFolder game;
  const std::string named = game.file("first\nsecond.skr");
  ASSERT_EQ(mkfifo(named.c_str(), 0600), 0);
  for (const std::string &path : {named, game.file("no\nsuch.skr")}) {
    RunResult r = run_game(game, {"-check", "-all", path}, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
    EXPECT_EQ(r.exit_code, 1) << path;
    EXPECT_EQ(r.out, check_error_line(path));
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  }
}

// The same file the pipe carries loads when it is a regular file, so the refusals above are about
// the kind of file only.
TEST(CheckFileKinds, RegularFileWithTheSameBytesLoads) {
  GameFolder game;
  const std::vector<uint8_t> bytes = short_replay_bytes();
  ASSERT_FALSE(bytes.empty());
  const std::string path = game.file("plain.skr");
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  RunResult r = run_game(game, {"-check", "-tiny", path}, {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("<result>match</result>"), std::string::npos) << r.out;
}

// A report that cannot reach its reader (a full disk, a reader that went away) must not look like
// a checked game: the error line goes to standard error and the exit status is 1.
TEST(CheckFileKinds, ReportThatCannotBeWrittenIsAnError) {
  GameFolder game;
  const std::vector<uint8_t> bytes = short_replay_bytes();
  ASSERT_FALSE(bytes.empty());
  const std::string path = game.file("plain.skr");
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);

  // A pipe nobody reads any more: its write end is inherited by the shell, its read end closed.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const std::string closed_pipe = ">&" + std::to_string(ends[1]);
  for (const std::string &target : {std::string(">/dev/full"), closed_pipe}) {
    RunResult r = run_program("/bin/sh", {"-c", "\"$0\" -check -all \"$1\" " + target, game.file("skyhop"), path},
                              "/", {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
    EXPECT_EQ(r.exit_code, 1) << target;
    EXPECT_EQ(r.err, error_line("plain.skr")) << target;
  }
  close(ends[1]);

  // The same run with a reader still prints the report and succeeds.
  RunResult ok = run_program("/bin/sh", {"-c", "\"$0\" -check -tiny \"$1\"", game.file("skyhop"), path}, "/",
                             {"DISPLAY="}, SAFETY_TIMEOUT_SECONDS);
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_NE(ok.out.find("<result>match</result>"), std::string::npos) << ok.out;
  EXPECT_EQ(ok.err, "");
}

}  // namespace
