/*
 * Runs the game and other programs as child processes and reaches them through the X server.
 * GameWindow forks and execs the program with its standard error sent to a file, finds its window
 * with xdotool, and remembers window_id. Keys go through xdotool, screenshots through ImageMagick,
 * and pixels are read straight from one shared Xlib connection, so window_id must be set by
 * wait_for_window first. PrivateXvfb picks a free display number, starts Xvfb there and points
 * DISPLAY at it, which every later child inherits; stop() ends the server and puts DISPLAY back.
 */
#include "window/window_fixture.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string command_output(const std::vector<std::string> &argv, int *exit_code) {
  // argv[0] names the program and the rest become its arguments, so argv must not be empty.
  RunResult r = run_program(argv[0], {argv.begin() + 1, argv.end()}, "", {}, 30);
  if (exit_code) *exit_code = r.exit_code;
  return r.out;
}

GameWindow::GameWindow(const GameFolder &folder, const std::vector<std::string> &args) {
  err_file_ = folder.file("stderr.txt");
  pid_ = fork();
  // In the child, standard error is redirected before execv, so the program's own messages and a
  // failed start end up in the file; if fopen fails, the inherited stderr stays.
  if (pid_ == 0) {
    FILE *err = std::fopen(err_file_.c_str(), "w");
    if (err) dup2(fileno(err), STDERR_FILENO);
    std::vector<char *> argv;
    std::string program = folder.file("skyhop");
    argv.push_back(program.data());
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv failed; 127 lets the parent tell "could not start" from a real exit
    // code.
    _exit(127);
  }
}

GameWindow::GameWindow(const std::string &program, const std::string &err_file, const std::vector<std::string> &args,
                       const std::vector<std::string> &env, uid_t uid) {
  err_file_ = err_file;
  pid_ = fork();
  if (pid_ == 0) {
    FILE *err = std::fopen(err_file_.c_str(), "w");
    if (err) dup2(fileno(err), STDERR_FILENO);
    for (const auto &e : env) {
      const auto eq = e.find('=');
      // "NAME=" and a bare "NAME" both give an empty value and unset the variable, for example
      // "SKYHOP_SCALE=" removes it.
      const std::string name = e.substr(0, eq), value = eq == std::string::npos ? "" : e.substr(eq + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    // Groups are dropped and the gid set before setuid, because once the uid is no longer root
    // neither can be changed; the gid is given the uid's number. Exit code 126 marks this failure
    // apart from 127.
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
}

GameWindow::~GameWindow() {
  // pid_ is -1 after wait_exit has reaped the child; otherwise the child is killed and then
  // reaped.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool GameWindow::wait_for_window(const std::string &title, int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int code = 1;
    // The name is anchored with ^ and $, so only an exact title matches; xdotool prints one id per
    // line and the first one is kept.
    std::string out = command_output({"/usr/bin/xdotool", "search", "--name", "^" + title + "$"}, &code);
    if (code == 0 && !out.empty()) {
      window_id = out.substr(0, out.find('\n'));
      // --sync waits until the window has focus, so the keys pressed next reach the game.
      command_output({"/usr/bin/xdotool", "windowfocus", "--sync", window_id});
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void GameWindow::press(const std::string &key, double hold_seconds) {
  command_output({"/usr/bin/xdotool", "keydown", key});
  std::this_thread::sleep_for(std::chrono::duration<double>(hold_seconds));
  command_output({"/usr/bin/xdotool", "keyup", key});
}

bool GameWindow::screenshot(const std::string &png_path) {
  int code = 1;
  command_output({"/usr/bin/import", "-window", window_id, png_path}, &code);
  return code == 0;
}

int GameWindow::wait_exit(int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // With WNOHANG the exit is polled every 20 ms; clearing pid_ keeps the destructor from
    // signalling a reaped pid and makes running() false.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

namespace {

// One connection for the test process, to the display main() chose; kept until the process ends.
Display *grab_display() {
  // Opened on the first call and kept; if no display can be opened it stays null, and region()
  // then returns empty.
  static Display *display = XOpenDisplay(nullptr);
  return display;
}

// A window that is gone or not mapped yet makes XGetImage fail with an X error, which is only
// "no picture yet" to a test that polls.
int no_x_error_handler(Display *, XErrorEvent *) { return 0; }

// A channel of a pixel as 0-255, whatever the visual's mask.
int channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  const unsigned long top = mask >> shift;
  return int(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

std::string GameWindow::region(int x, int y, int w, int h) const {
  Display *display = grab_display();
  if (!display || window_id.empty() || w <= 0 || h <= 0) return {};
  // Base 0 accepts both xdotool's decimal ids and hex ids.
  const Window window = std::strtoul(window_id.c_str(), nullptr, 0);
  XErrorHandler previous = XSetErrorHandler(no_x_error_handler);
  XImage *image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  // XSync makes the server report any XGetImage error now, while the quiet handler is still
  // installed, before the old handler is restored.
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!image) return {};
  std::string rgb;
  rgb.reserve(std::size_t(w) * std::size_t(h) * 3);
  for (int row = 0; row < h; row++)
    for (int col = 0; col < w; col++) {
      const unsigned long p = XGetPixel(image, col, row);
      rgb += char(channel(p, image->red_mask));
      rgb += char(channel(p, image->green_mask));
      rgb += char(channel(p, image->blue_mask));
    }
  XDestroyImage(image);
  return rgb;
}

Rgb GameWindow::pixel(int x, int y) const {
  const std::string rgb = region(x, y, 1, 1);
  // Any size other than 3 means region() came back empty, and the default Rgb keeps -1 in every
  // channel.
  if (rgb.size() != 3) return {};
  return {uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])};
}

Rgb pixel_at(const std::string &png_path, int x, int y) {
  char crop[64];
  std::snprintf(crop, sizeof crop, "1x1+%d+%d", x, y);
  std::string out = command_output(
      {"/usr/bin/convert", png_path, "-crop", crop, "-depth", "8", "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"});
  Rgb c;
  // If convert printed nothing, sscanf assigns nothing and c keeps its -1 defaults.
  std::sscanf(out.c_str(), "%d %d %d", &c.r, &c.g, &c.b);
  return c;
}

bool wait_until(const std::function<bool()> &done, int timeout_seconds, const std::function<void()> &retry,
                int retry_ms) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(timeout_seconds);
  // The first retry comes only after a full retry_ms, not at once.
  auto next_retry = clock::now() + std::chrono::milliseconds(retry_ms);
  while (clock::now() < deadline) {
    if (done()) return true;
    if (retry && clock::now() >= next_retry) {
      retry();
      next_retry = clock::now() + std::chrono::milliseconds(retry_ms);
    }
    pause_ms(50);
  }
  // One last check after the deadline, so a condition met during the final sleep still counts.
  return done();
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int count_in_log(const GameFolder &folder, const std::string &line) {
  const std::string log = folder.read("log.txt");
  int n = 0;
  // Searching again from at + 1 also counts overlapping matches.
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) n++;
  return n;
}

void hold(const std::string &key, bool down) {
  command_output({"/usr/bin/xdotool", down ? "keydown" : "keyup", key});
}

bool PrivateXvfb::start(int w, int h) {
  const char *old = std::getenv("DISPLAY");
  old_display_ = old ? old : "";
  const char *from = std::getenv("SKYHOP_TEST_DISPLAY_FROM");
  // Without the variable, the search starts at 170 + pid % 20, so that parallel test processes
  // spread out; pid 12345 gives 175 and numbers up to 264 are tried.
  const int first = from && *from ? std::atoi(from) : 170 + getpid() % 20;
  for (int n = first; n < first + 90 && pid_ < 0; n++) {
    struct stat st;
    // A socket or lock file means the number belongs to another server.
    if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0) continue;
    if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0) continue;
    display_ = ":" + std::to_string(n);
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stderr);
      // -noreset: each case's game starts just after the previous one closed its window, and
      // a server resetting after its last client left refuses the new window.
      execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  if (pid_ < 0) return false;
  // Set in the parent, so xdotool and the game, started later, inherit it.
  setenv("DISPLAY", display_.c_str(), 1);
  // Ready once it answers with its size.
  for (int i = 0; i < 100; i++) {
    int code = 1;
    const std::string out = command_output({"/usr/bin/xdotool", "getdisplaygeometry"}, &code);
    // xdotool prints "W H" first, so the size must be found at offset 0; 100 tries 50 ms apart
    // give about 5 seconds.
    if (code == 0 && out.find(std::to_string(w) + " " + std::to_string(h)) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void PrivateXvfb::stop(int signal_number) {
  if (pid_ > 0) {
    kill(pid_, signal_number);
    waitpid(pid_, nullptr, 0);
    // A server killed with SIGKILL leaves its socket and lock behind, and these are removed so the
    // number can be used again; display_ ":175" gives n "175".
    if (signal_number == SIGKILL) {
      const std::string n = display_.substr(1);
      unlink(("/tmp/.X11-unix/X" + n).c_str());
      unlink(("/tmp/.X" + n + "-lock").c_str());
    }
  }
  pid_ = -1;
  // Restores the DISPLAY saved by start; an empty saved value means it was unset.
  if (old_display_.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", old_display_.c_str(), 1);
}
