// `skyhop -export` as a player and a video site meet it, checked by readers that are not ours:
// ffprobe's size, rate, duration, streams and tags; ffmpeg's decoding of frames compared with
// skr-frames pictures of the same ticks; headless Chromium playing the file. Then what goes
// wrong: a replay the check refuses, an output that cannot be written, a signal midway, and that
// nothing but the video is written.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "check/check.h"
#include "check/check_run.h"
#include "game/bot.h"
#include "game/new_game.h"
#include "base/safe_file.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "replays/replay_export.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int EXPORT_TIMEOUT_SECONDS = 300;
// One frame at 50 per second, and a little for the audio's last packet, which the container
// counts in the duration.
constexpr double ONE_FRAME = 0.021;
constexpr double MIN_PSNR = 35.0;

// A short bot game under the classic rules: the bot climbs for a few seconds, then the player
// stands until the shaft takes it.
replay_ptr bot_game(int32_t seed, int64_t bot_ticks) {
  int64_t played = 0;
  recorded_game game = record_live_game(
      seed, classic_settings(1), "Ola",
      [&](const game_state &g, uint8_t &flags) {
        if (played++ >= bot_ticks) return false;
        flags = bot_input(g);
        return true;
      },
      30000);
  return game.ended ? std::move(game.rec) : nullptr;
}

// bot_game's replay, signed, as a file.
bool write_bot_game(int32_t seed, int64_t bot_ticks, const std::string &path) {
  replay_ptr r = bot_game(seed, bot_ticks);
  if (!r) return false;
  std::tm day{};
  day.tm_mday = 4, day.tm_mon = 11, day.tm_year = 126;  // " 4 Dec 2026"
  replay_write_date(*r, day);
  r->checksum = replay_checksum(*r);
  const std::vector<uint8_t> bytes = replay_to_bytes(*r);
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// The ticks the check plays the replay file for.
int64_t check_ticks(const std::string &path) {
  replay_ptr r(load_replay(path));
  if (!r) return -1;
  check_record record;
  record.rep = r.get();
  return play_replay_check(*r, record).ticks;
}

// ffprobe's JSON, read just enough: the value of the first "key" member, as text without its
// quotes, or empty when the key is missing.
std::string json_value(const std::string &text, const std::string &key) {
  const std::string quoted = "\"" + key + "\"";
  std::size_t i = std::string::npos;
  for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
    i = text.find_first_not_of(" \t\r\n", at + quoted.size());
    if (i != std::string::npos && text[i] == ':') break;
    i = std::string::npos;
  }
  if (i == std::string::npos) return {};
  i = text.find_first_not_of(" \t\r\n", i + 1);
  if (i == std::string::npos) return {};
  if (text[i] == '"') {
    const std::size_t end = text.find('"', i + 1);
    return end == std::string::npos ? std::string() : text.substr(i + 1, end - i - 1);
  }
  const std::size_t end = text.find_first_of(",}\r\n", i);
  return text.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

double number_after(const std::string &text, const std::string &key) {
  const std::string value = json_value(text, key);
  if (value.empty() || value.find_first_not_of("-0123456789.") != std::string::npos) return -1;
  return std::stod(value);
}

std::string text_after(const std::string &text, const std::string &key) { return json_value(text, key); }

// One export shared by the checks that only read it.
class ExportProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game = new GameFolder;
    caller = game->path + "/caller/";
    fs::create_directories(caller);
    ASSERT_TRUE(write_bot_game(11, 400, caller + "bot.skr"));
    ticks = check_ticks(caller + "bot.skr");
    // A shorter one for the cases that export again and look only at the outcome.
    ASSERT_TRUE(write_bot_game(11, 150, caller + "short.skr"));
    short_ticks = check_ticks(caller + "short.skr");
    // Relative names, options in another case: both are the caller's.
    first = run_program(game->file("skyhop"), {"bot.skr", "-EXPORT", "bot.webm"}, caller, {},
                        EXPORT_TIMEOUT_SECONDS);
  }
  static void TearDownTestSuite() {
    delete game;
    game = nullptr;
  }

  static std::string probe(const std::string &ffprobe, const std::string &video) {
    return run_program(ffprobe, {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", video}, "/")
        .out;
  }

  static GameFolder *game;
  static std::string caller;
  static int64_t ticks;
  static int64_t short_ticks;
  static RunResult first;
};

GameFolder *ExportProgram::game = nullptr;
std::string ExportProgram::caller;
int64_t ExportProgram::ticks = 0;
int64_t ExportProgram::short_ticks = 0;
RunResult ExportProgram::first;

TEST_F(ExportProgram, WritesOnlyTheVideoAndSaysNothingOffATerminal) {
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "") << "standard error is not a terminal: no progress bar";
  EXPECT_TRUE(fs::is_regular_file(caller + "bot.webm"));
  EXPECT_TRUE(temp_files_of((caller + "bot.webm").c_str()).empty());
  EXPECT_FALSE(game->exists("log.txt")) << "an export writes no log";
  EXPECT_FALSE(game->exists("bot.webm")) << "the name is the caller's, not the game folder's";
}

TEST_F(ExportProgram, FfprobeReadsSizeRateDurationStreamsAndTags) {
  NEED_PROGRAM(ffprobe, "ffprobe", "ffmpeg");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_GT(ticks, 100);
  const std::string json = probe(ffprobe, caller + "bot.webm");
  EXPECT_NE(json.find("\"codec_name\": \"vp9\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"codec_name\": \"opus\""), std::string::npos) << json;
  EXPECT_EQ(number_after(json, "width"), 640);
  EXPECT_EQ(number_after(json, "height"), 480);
  EXPECT_EQ(text_after(json, "r_frame_rate"), "50/1");
  EXPECT_EQ(text_after(json, "format_name"), "matroska,webm");
  const double expected = double(ticks) / 50.0 + EXPORT_PANEL_SECONDS;
  EXPECT_NEAR(number_after(json, "duration"), expected, ONE_FRAME) << ticks << " ticks";
  EXPECT_EQ(text_after(json, "ARTIST"), "Ola");
  replay_ptr r(load_replay(caller + "bot.skr"));
  ASSERT_TRUE(r);
  EXPECT_EQ(text_after(json, "SCORE"), std::to_string(r->score));
  EXPECT_EQ(text_after(json, "DATE"), "2026-12-04") << "ISO 8601, as players' tools read dates";
}

TEST_F(ExportProgram, DecodedFramesMatchTheGamesOwnPictures) {
  NEED_PROGRAM(ffmpeg, "ffmpeg", "ffmpeg");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string pictures = caller + "frames/";
  const RunResult drawn =
      run_program(std::string(SKYHOP_TOOLS_DIR) + "/skr-frames",
                  {caller + "bot.skr", pictures, "--every", "150", "--game", game->path}, "/", {}, 120);
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
  for (const int tick : {150, 300, 450}) {
    if (tick > ticks) continue;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", tick);
    const std::string picture = pictures + name;
    if (!fs::exists(picture)) continue;  // skr-frames draws every 150th tick and the last one
    // Frame n of the video is tick n + 1: both sides in the video's colour model, as codecs
    // measure their PSNR.
    const std::string filter = "[0:v]select=eq(n\\," + std::to_string(tick - 1) +
                               "),setpts=PTS-STARTPTS[a];[1:v]format=yuv420p[b];[a][b]psnr";
    const RunResult r = run_program(ffmpeg, {"-hide_banner", "-i", caller + "bot.webm", "-i", picture,
                                             "-lavfi", filter, "-f", "null", "-"}, "/", {}, 60);
    // The filter's summary line: "... average:41.23 min:... max:...", or "inf" for equal pictures.
    const std::size_t at = r.err.find("average:");
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string average = r.err.substr(at + 8, r.err.find_first_not_of("0123456789.inf", at + 8) - at - 8);
    ASSERT_FALSE(average.empty()) << r.err;
    const double psnr = average == "inf" ? 100.0 : std::stod(average);
    EXPECT_GE(psnr, MIN_PSNR) << "tick " << tick;
  }
}

TEST_F(ExportProgram, HeadlessChromiumPlaysIt) {
  NEED_PROGRAM(chromium, "chromium", "chromium");
  NEED_PROGRAM(ffprobe, "ffprobe", "ffmpeg");
  const std::string python = find_program("python3");
  ASSERT_FALSE(python.empty());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const RunResult r = run_program(python, {std::string(SKYHOP_SOURCE_DIR) + "/tests/tools/browser_plays.py",
                                           caller + "bot.webm", "0.5"},
                                  "/", {}, 120);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(number_after(r.out, "readyState"), 4) << r.out;
  EXPECT_GE(number_after(r.out, "end"), number_after(r.out, "start") + 0.5) << r.out;
  const double probed = number_after(probe(ffprobe, caller + "bot.webm"), "duration");
  EXPECT_NEAR(number_after(r.out, "duration"), probed, 0.002) << r.out;
}

// The shorter game: a picture four times as large costs several times as much to encode, and
// the size and the length are what this case is about.
TEST_F(ExportProgram, ScaleTwoIsTwiceAsLargeEachWay) {
  NEED_PROGRAM(ffprobe, "ffprobe", "ffmpeg");
  ASSERT_GT(short_ticks, 100);
  const RunResult r = run_program(game->file("skyhop"), {"-Scale", "2", "-export", caller + "short.skr", caller + "big.webm"},
                                  "/", {}, EXPORT_TIMEOUT_SECONDS);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string json = probe(ffprobe, caller + "big.webm");
  EXPECT_EQ(number_after(json, "width"), 1280);
  EXPECT_EQ(number_after(json, "height"), 960);
  EXPECT_NEAR(number_after(json, "duration"), double(short_ticks) / 50.0 + EXPORT_PANEL_SECONDS, ONE_FRAME);
}

TEST_F(ExportProgram, ARefusedReplayGetsTheChecksLineAndStatus) {
  std::string bytes = read_file(caller + "bot.skr");
  ASSERT_GT(bytes.size(), 80u);
  bytes[74] ^= 0x40;  // the claimed score, not signed again
  FILE *f = std::fopen((caller + "edited.skr").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  for (const std::string &name : {std::string("edited.skr"), std::string("missing.skr")}) {
    const RunResult check = run_program(game->file("skyhop"), {"-check", name}, caller);
    const RunResult video = run_program(game->file("skyhop"), {"-export", name, "x.webm"}, caller);
    EXPECT_EQ(video.out, check.out) << name;
    EXPECT_EQ(video.exit_code, check.exit_code) << name;
    EXPECT_EQ(video.exit_code, 1) << name;
    EXPECT_FALSE(fs::exists(caller + "x.webm")) << name;
    EXPECT_TRUE(temp_files_of((caller + "x.webm").c_str()).empty()) << name;
  }
}

TEST_F(ExportProgram, AnOutputThatCannotBeWrittenLeavesNothing) {
  fs::create_directories(caller + "locked");
  fs::permissions(caller + "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const bool root_ignores_modes = access((caller + "locked").c_str(), W_OK) == 0;
  struct case_t {
    std::string target, reason;
  };
  std::vector<case_t> cases = {{caller + "no/such/folder/v.webm", "No such file or directory"},
                               {caller + "a_folder.webm", "a_folder.webm is a folder"}};
  fs::create_directories(caller + "a_folder.webm");
  if (!root_ignores_modes) cases.push_back({caller + "locked/v.webm", "Permission denied"});
  for (const case_t &c : cases) {
    const RunResult r = run_program(game->file("skyhop"), {"-export", caller + "short.skr", c.target}, "/", {},
                                    EXPORT_TIMEOUT_SECONDS);
    EXPECT_EQ(r.exit_code, 1) << c.target;
    EXPECT_TRUE(temp_files_of(c.target.c_str()).empty()) << c.target;
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << "the message names the target: " << r.err;
    EXPECT_NE(r.err.find("cannot export " + caller + "short.skr: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << "the failure says why: " << r.err;
  }
  EXPECT_TRUE(fs::is_directory(caller + "a_folder.webm"));
  fs::permissions(caller + "locked", fs::perms::owner_all);
}

TEST_F(ExportProgram, ASignalMidwayLeavesNoFileAndTheOldOneAsItWas) {
  const std::string target = caller + "signalled.webm";
  {
    FILE *f = std::fopen(target.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("an older video", f);
    std::fclose(f);
  }
  for (const int sig : {SIGTERM, SIGINT}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string program = game->file("skyhop");
      execl(program.c_str(), program.c_str(), "-export", (caller + "bot.skr").c_str(), target.c_str(),
            static_cast<char *>(nullptr));
      _exit(127);
    }
    // Once the temporary file exists the export is under way.
    for (int i = 0; i < 2000 && temp_files_of(target.c_str()).empty(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(temp_files_of(target.c_str()).empty());
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(!WIFEXITED(status) || WEXITSTATUS(status) != 0) << "signal " << sig;
    EXPECT_TRUE(temp_files_of(target.c_str()).empty()) << "signal " << sig;
    EXPECT_EQ(read_file(target), "an older video") << "signal " << sig;
  }
}

TEST_F(ExportProgram, BadArgumentsAreRefusedWithTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"-export", "bot.skr"},
      {"-export", "bot.skr", "a.webm", "b.webm"},
      {"-export", "bot.skr", "a.webm", "-scale", "3"},
      {"-export", "bot.skr", "a.webm", "-scale"},
      {"-export", "-bogus", "bot.skr", "a.webm"},
      {"-export", "bot.skr", "-a.webm"},
  };
  for (const auto &args : cases) {
    const RunResult r = run_program(game->file("skyhop"), args, caller);
    EXPECT_EQ(r.exit_code, 2) << args[1] << " " << args.back();
    EXPECT_NE(r.err.find("usage: skyhop -export"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(caller + "a.webm"));
    EXPECT_FALSE(fs::exists(caller + "-a.webm"));
  }
  // After "--" a name may start with "-".
  fs::copy_file(caller + "short.skr", caller + "-dash.skr", fs::copy_options::overwrite_existing);
  const RunResult dash = run_program(game->file("skyhop"), {"-export", "--", "-dash.skr", "-dash.webm"}, caller, {},
                                     EXPORT_TIMEOUT_SECONDS);
  EXPECT_EQ(dash.exit_code, 0) << dash.err;
  EXPECT_TRUE(fs::is_regular_file(caller + "-dash.webm"));
}

// A video asked for on the replay's own file (by the same name, another spelling or a link) is
// refused before anything is written: the replay stays as it was.
TEST_F(ExportProgram, TheReplaysOwnFileIsRefusedAsTheVideo) {
  const std::string replay = caller + "same.skr";
  fs::copy_file(caller + "short.skr", replay, fs::copy_options::overwrite_existing);
  const std::string bytes = read_file(replay);
  fs::remove(caller + "same_link.webm");
  fs::remove(caller + "same_hard.webm");
  fs::create_symlink("same.skr", caller + "same_link.webm");
  fs::create_hard_link(replay, caller + "same_hard.webm");
  const std::string outputs[] = {"same.skr", "./same.skr", "../caller/same.skr", replay, "same_link.webm",
                                 "same_hard.webm"};
  for (const std::string &out : outputs) {
    const RunResult r = run_program(game->file("skyhop"), {"-export", "same.skr", out}, caller, {}, EXPORT_TIMEOUT_SECONDS);
    EXPECT_EQ(r.exit_code, 1) << out;
    EXPECT_NE(r.err.find("cannot export same.skr: the video would replace the replay itself"), std::string::npos)
        << out << ": " << r.err;
    EXPECT_EQ(read_file(replay), bytes) << out;
    EXPECT_TRUE(fs::is_symlink(caller + "same_link.webm")) << out;
    EXPECT_TRUE(temp_files_of((caller + "same.skr").c_str()).empty()) << out;
  }
}

}  // namespace
