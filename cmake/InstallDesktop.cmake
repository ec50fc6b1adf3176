# Runs at `cmake --install`: the desktop entry and the launcher link, which need the prefix
# the install actually goes to (--prefix may differ from the configured one).
# Input: SKYHOP_INSTALL_GAME_DIR (relative to the prefix or absolute), SKYHOP_INSTALL_DATADIR;
# SKYHOP_DESKTOP_LAYOUT "debian" for the package's entry, which names the program in /usr/games
# and the icon by its theme name, and needs no launcher link.

if(SKYHOP_DESKTOP_LAYOUT STREQUAL "debian")
  set(_exec "${CMAKE_INSTALL_PREFIX}/games/skyhop")
  set(_named "${_exec}")
  set(_icon "skyhop")
  set(_apps "${CMAKE_INSTALL_PREFIX}/share/applications")
else()

if(IS_ABSOLUTE "${SKYHOP_INSTALL_GAME_DIR}")
  set(_game "${SKYHOP_INSTALL_GAME_DIR}")
else()
  set(_game "${CMAKE_INSTALL_PREFIX}/${SKYHOP_INSTALL_GAME_DIR}")
endif()
set(_apps "${CMAKE_INSTALL_PREFIX}/${SKYHOP_INSTALL_DATADIR}/applications")
set(_bin "${CMAKE_INSTALL_PREFIX}/bin")
set(_icon "${CMAKE_INSTALL_PREFIX}/${SKYHOP_INSTALL_DATADIR}/icons/hicolor/256x256/apps/skyhop.png")
set(_exec "\"${_game}/skyhop\"")
set(_named "${_game}")
endif()

# The desktop entry names the program by its path. A path with characters the entry would have to
# escape (quotes, backslash, dollar, backquote, percent, control characters) could change what the
# desktop runs, so such a prefix is refused rather than escaped.
string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 _control)
foreach(_path "${_named}" "${_icon}")
  if(_path MATCHES "[\"`$\\\\%]" OR _path MATCHES "[${_control}]")
    message(FATAL_ERROR "Skyhop: the install path '${_path}' has a character a desktop entry cannot name safely; choose another prefix")
  endif()
endforeach()

set(_entry "[Desktop Entry]
Type=Application
Name=Skyhop
GenericName=Arcade climbing game
Comment=Run, jump and bounce up an endless shaft of floors
Exec=${_exec}
Icon=${_icon}
Terminal=false
Categories=Game;ArcadeGame;
Keywords=arcade;climbing;platform;jump;
StartupWMClass=skyhop
")
message(STATUS "Installing: $ENV{DESTDIR}${_apps}/skyhop.desktop")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${_apps}")
file(WRITE "$ENV{DESTDIR}${_apps}/skyhop.desktop" "${_entry}")

if(SKYHOP_DESKTOP_LAYOUT STREQUAL "debian")
  return()
endif()

# skyhop on the PATH: a relative link, so the game still finds its folder (it follows the link to
# its executable) and a staged install (DESTDIR) keeps working when moved into place.
file(RELATIVE_PATH _target "${_bin}" "${_game}/skyhop")
message(STATUS "Installing: $ENV{DESTDIR}${_bin}/skyhop -> ${_target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${_bin}")
file(REMOVE "$ENV{DESTDIR}${_bin}/skyhop")
file(CREATE_LINK "${_target}" "$ENV{DESTDIR}${_bin}/skyhop" SYMBOLIC)

