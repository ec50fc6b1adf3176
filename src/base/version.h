// The game's version as the title screen, the window title, the log and --version show it.
#pragma once

inline constexpr const char *APP_VERSION = "1.4";
