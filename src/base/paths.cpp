/*
 * Works out where the game's own files live and where the player's files go, and keeps the chosen
 * pair in one file-local record. folder_sources_of_process gathers the program folder, the
 * environment and the working directory. choose_game_folders turns that into a game_folders
 * result: when SKYHOP_HOME is set it tries only that folder; otherwise it tries the game folder,
 * then the user data folder. Each candidate is either made or only checked, depending on create.
 * use_game_folders must run before game_file and player_files_kept give installed answers; until
 * then they act as if the working directory held everything.
 */
#include "base/paths.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/platform.h"
#include "build_config.h"

namespace {

// Empty until use_game_folders runs, so game_file returns plain relative paths before then.
game_folders folders_in_use;

std::string with_slash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool is_directory(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string env_text(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// An empty path stays empty; "saves" with cwd "/home/a" gives "/home/a/saves".
std::string absolute_from(const std::string &path, const std::string &cwd) {
  if (path.empty() || path[0] == '/') return path;
  return with_slash(cwd) + path;
}

// The folder where a missing one would be made: it can be made when its nearest existing
// ancestor is writable.
bool could_be_made(const std::string &path) {
  // Walks up one component at a time. For "/x/y/z" where only "/x" exists, it tries "/x/y/z", then
  // "/x/y", then "/x", and answers with the writability of "/x". A relative name with no slash
  // left returns false.
  std::string at = path;
  while (!at.empty() && at != "/") {
    while (!at.empty() && at.back() == '/') at.pop_back();
    if (is_directory(at)) return folder_writable(at);
    const auto slash = at.rfind('/');
    if (slash == std::string::npos) return false;
    at.erase(slash);
  }
  // A path like "/x" is erased down to the empty string, so the root is the ancestor checked.
  return folder_writable("/");
}

}  // namespace

std::string game_folder_for(const std::string &program_folder) {
  const std::string setting = SKYHOP_GAME_DATA_DIR;
  if (setting.empty()) {
    // A distribution's /usr/games program finds its data in /usr/share/games/skyhop.
    return with_slash(data_folder_for(with_slash(program_folder),
                                      [](const std::string &path) { return is_directory(path); }));
  }
  // An absolute setting is used as it is; a relative one is joined to the program's folder.
  if (setting[0] == '/') return with_slash(setting);
  return with_slash(with_slash(program_folder) + setting);
}

folder_sources folder_sources_of_process() {
  folder_sources src;
  src.program_folder = executable_folder();
  src.skyhop_home = env_text("SKYHOP_HOME");
  src.xdg_data_home = env_text("XDG_DATA_HOME");
  src.home = env_text("HOME");
  if (src.home.empty()) {
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir) src.home = pw->pw_dir;
  }
  // If getcwd fails, cwd stays empty and absolute_from leaves a relative SKYHOP_HOME relative.
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) src.cwd = cwd;
  return src;
}

bool folder_writable(const std::string &path) {
  return is_directory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool make_folders(const std::string &path) {
  if (path.empty()) return false;
  std::string at;
  std::size_t from = 0;
  // The <= lets the last component, after the final slash, be handled too. For "/a/b" the prefixes
  // are "", "/a" and "/a/b", and the empty one is skipped. EEXIST is tolerated so that a folder
  // made meanwhile by someone else still counts.
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    at = path.substr(0, slash);
    if (!at.empty() && !is_directory(at)) {
      if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    from = slash + 1;
  }
  return is_directory(path);
}

game_folders choose_game_folders(const folder_sources &src, bool create) {
  game_folders f;
  f.game = game_folder_for(src.program_folder);

  // Each failed candidate is added to unwritable without its trailing slash, joined by " and ",
  // for nowhere_message.
  auto take = [&](const std::string &folder, player_place place) {
    if (folder_writable(folder) || (create ? make_folders(folder) && folder_writable(folder) : could_be_made(folder))) {
      f.player = with_slash(folder);
      f.place = place;
      return true;
    }
    if (!f.unwritable.empty()) f.unwritable += " and ";
    f.unwritable += folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    return false;
  };

  if (!src.skyhop_home.empty()) {
    const std::string home = absolute_from(src.skyhop_home, src.cwd);
    // No other folder is tried after SKYHOP_HOME. On failure, player still names it and place
    // stays nowhere.
    if (!take(home, player_place::skyhop_home)) f.player = with_slash(home);
    return f;
  }
  if (take(f.game, player_place::game_folder)) return f;
  // A relative XDG_DATA_HOME is not a data home: the desktop rules say to ignore it.
  std::string data_home = src.xdg_data_home;
  // If neither an absolute XDG_DATA_HOME nor HOME is known, there is no user folder, and player
  // stays empty.
  if (data_home.empty() || data_home[0] != '/') data_home = src.home.empty() ? "" : with_slash(src.home) + ".local/share";
  if (data_home.empty()) return f;
  const std::string user = with_slash(data_home) + "skyhop";
  if (!take(user, player_place::user_folder)) f.player = with_slash(user);
  return f;
}

void use_game_folders(const game_folders &f) { folders_in_use = f; }

const game_folders &current_game_folders() { return folders_in_use; }

std::string game_file(const char *relative) { return folders_in_use.game + relative; }

bool player_files_kept() {
  // Before the folders are chosen (the tests) the working directory is the player folder.
  return folders_in_use.game.empty() || folders_in_use.place != player_place::nowhere;
}

// Example: "Skyhop cannot write to /opt/skyhop and /home/a/.local/share/skyhop, so your
// scores...".
std::string nowhere_message(const game_folders &f) {
  return "Skyhop cannot write to " + (f.unwritable.empty() ? std::string("any folder") : f.unwritable) +
         ", so your scores, profiles and settings will not be kept this time.";
}
