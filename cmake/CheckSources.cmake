# What the headless replay check is made of: the replay record and step, its file format and the
# session core a game runs on (src/replay), the check and its report (src/check), the rules and
# the few base pieces they use; no game library. The game, the verifier skyhop-check, the fuzz targets and
# the cross-built verifier all build from this one list, so a file the check comes to need is
# added once. Needs ROOT set to the project's top folder.
file(GLOB SKYHOP_CHECK_SOURCES CONFIGURE_DEPENDS ${ROOT}/src/game/*.cpp ${ROOT}/src/replay/*.cpp ${ROOT}/src/check/*.cpp)
list(REMOVE_ITEM SKYHOP_CHECK_SOURCES ${ROOT}/src/check/check_main.cpp)
list(APPEND SKYHOP_CHECK_SOURCES
  ${ROOT}/src/base/log.cpp ${ROOT}/src/base/platform.cpp ${ROOT}/src/base/safe_file.cpp
  ${ROOT}/src/base/text_format.cpp)
# The verifier's entry: the check's command line over the list above.
set(SKYHOP_CHECK_MAIN ${ROOT}/src/check/check_main.cpp)

# The list as a static library target NAME, its headers under ROOT/src. With UNITY the sources
# are compiled as one unit, for the builds that only compile them once to run them (the
# cross-built verifiers, the fuzz targets, the sanitizer tree): they share most of their headers,
# and one unit takes a quarter of the time.
function(skyhop_replay_core_library name)
  cmake_parse_arguments(arg "UNITY" "" "" ${ARGN})
  add_library(${name} STATIC ${SKYHOP_CHECK_SOURCES})
  target_include_directories(${name} PUBLIC ${ROOT}/src)
  if(arg_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()
