// A real game window under the test script's Xvfb: start the game in a private folder, find its
// window, send keys with xdotool and take screenshots with ImageMagick.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/game_run.h"

struct Rgb {
  int r = -1, g = -1, b = -1;
};

class GameWindow {
 public:
  GameWindow(const GameFolder &folder, const std::vector<std::string> &args = {});
  // Any program, with env entries "NAME=value" added ("NAME=" unsets), standard error into
  // err_file, and run as the user uid when it is not 0 (the caller is then root).
  GameWindow(const std::string &program, const std::string &err_file, const std::vector<std::string> &args,
             const std::vector<std::string> &env, uid_t uid = 0);
  ~GameWindow();  // kills the game if it still runs

  // Waits for the window titled title; false after the timeout.
  bool wait_for_window(const std::string &title, int timeout_seconds = 20);
  // Holds the key (an X keysym name such as "Escape" or "Left") long enough for polled input.
  void press(const std::string &key, double hold_seconds = 0.15);
  // Saves the window's contents as a PNG; true on success.
  bool screenshot(const std::string &png_path);
  // A rectangle of the window as it is now, as 8-bit RGB triplets row by row (the bytes of
  // ImageMagick's "rgb:" output), read straight from the X server: a test that polls the
  // picture would otherwise start two ImageMagick programs a poll. Empty if the window is not
  // there (yet) or the rectangle leaves it.
  std::string region(int x, int y, int w, int h) const;
  // One pixel of the window as it is now; -1 in every channel where region() would be empty.
  Rgb pixel(int x, int y) const;
  // Waits for the game to end; its exit code, or -1 on a signal or the timeout.
  int wait_exit(int timeout_seconds = 20);
  // False once wait_exit has seen the game end, whichever way it ended.
  bool running() const { return pid_ > 0; }
  // The game's process, for a signal; -1 once it has ended.
  pid_t pid() const { return pid_; }

  std::string window_id;

 private:
  pid_t pid_ = -1;
  std::string err_file_;
};

// A private X server of a given size; DISPLAY points at it while it runs, so the game, xprop and
// xdotool all use it. Its number is the first free one from SKYHOP_TEST_DISPLAY_FROM when that is
// set (for a developer who is given a range of numbers), else from 170 and a bit.
class PrivateXvfb {
 public:
  ~PrivateXvfb() { stop(); }
  bool start(int w, int h);
  // Ends the server (gently with SIGTERM, or as a crash with SIGKILL, whose leftover socket and
  // lock are removed) and puts DISPLAY back.
  void stop(int signal_number = SIGTERM);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_, old_display_;
};

// Runs a shell-free command line and returns its standard output.
std::string command_output(const std::vector<std::string> &argv, int *exit_code = nullptr);

// Colour of one pixel of a PNG file, read through ImageMagick.
Rgb pixel_at(const std::string &png_path, int x, int y);

// Waits until done() holds, calling retry (pressing a key again, say) every retry_ms, since a
// screen takes keys only once it is up. False after the timeout.
bool wait_until(const std::function<bool()> &done, int timeout_seconds, const std::function<void()> &retry = {},
                int retry_ms = 1000);
void pause_ms(int ms);
// How often a line stands in the folder's log.
int count_in_log(const GameFolder &folder, const std::string &line);
// Holds a key down (true) or lets it go, through xdotool.
void hold(const std::string &key, bool down);
