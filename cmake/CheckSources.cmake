# What the headless replay check is made of: the rules, the replay file, the report and the few
# base pieces they use; no game library. The fuzz targets and the cross-built check both build
# from this one list, so a file the check comes to need is added once. Needs ROOT set to the
# project's top folder.
file(GLOB SKYHOP_CHECK_SOURCES CONFIGURE_DEPENDS ${ROOT}/src/game/*.cpp)
list(APPEND SKYHOP_CHECK_SOURCES
  ${ROOT}/src/play/replay.cpp ${ROOT}/src/play/replay_file.cpp ${ROOT}/src/play/replay_game.cpp
  ${ROOT}/src/play/check.cpp ${ROOT}/src/play/check_run.cpp ${ROOT}/src/play/play_session.cpp
  ${ROOT}/src/play/play_view.cpp ${ROOT}/src/profile/game_outcome.cpp
  ${ROOT}/src/base/log.cpp ${ROOT}/src/base/platform.cpp ${ROOT}/src/base/safe_file.cpp
  ${ROOT}/src/base/text_format.cpp)
