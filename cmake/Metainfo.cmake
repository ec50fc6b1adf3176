# The software-centre metadata from packaging/<id>.metainfo.xml.in. Included by CMakeLists.txt at
# configure time, and run alone by the tests (cmake -D... -P cmake/Metainfo.cmake).
# Input: SKYHOP_SOURCE (the source folder), SKYHOP_METAINFO (the file to write), SKYHOP_VERSION,
# SKYHOP_HOMEPAGE, SKYHOP_SCREENSHOT_URL (the public web address of the source tree, ending in /;
# empty for no screenshots: the metadata may name pictures only by a web address).

set(SKYHOP_METAINFO_SCREENSHOTS "")
if(SKYHOP_SCREENSHOT_URL)
  set(_shots
    "docs/journey/04_playing_f1.png|A classic game under way: the clock and the combo gauge on the left, the score at the bottom"
    "docs/screens/title_main_menu.png|The main menu"
    "docs/journey/05_game_over_panel_f1.png|The game-over panel of a game that made the high-score tables"
    "docs/journey/09_replay_browser.png|The replay list with a saved game selected")
  set(SKYHOP_METAINFO_SCREENSHOTS "  <screenshots>\n")
  set(_type " type=\"default\"")
  foreach(_shot ${_shots})
    string(REPLACE "|" ";" _parts "${_shot}")
    list(GET _parts 0 _file)
    list(GET _parts 1 _caption)
    if(NOT EXISTS "${SKYHOP_SOURCE}/${_file}")
      message(FATAL_ERROR "Skyhop: the screenshot ${_file} is missing")
    endif()
    string(APPEND SKYHOP_METAINFO_SCREENSHOTS
      "    <screenshot${_type}>\n      <caption>${_caption}</caption>\n"
      "      <image type=\"source\" width=\"640\" height=\"480\">${SKYHOP_SCREENSHOT_URL}${_file}</image>\n"
      "    </screenshot>\n")
    set(_type "")
  endforeach()
  string(APPEND SKYHOP_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()
set(PROJECT_VERSION "${SKYHOP_VERSION}")
configure_file("${SKYHOP_SOURCE}/packaging/org.example.skyhop.metainfo.xml.in" "${SKYHOP_METAINFO}" @ONLY)
