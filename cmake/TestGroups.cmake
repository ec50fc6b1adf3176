# skyhop_add_test_suites(TARGET [PROPERTIES prop value ...])
#
# One CTest entry per GoogleTest suite of TARGET, named "Suite.*", found by listing the built
# binary after each link (a new suite needs no change here). The cases of a suite run in one
# process, so what SetUpTestSuite prepares (a loaded datafile, an open window) is made once for
# the suite instead of once per case, while suites stay apart from each other and run side by
# side under `ctest -j`. A case alone still runs with `TARGET --gtest_filter=Suite.Case`.
#
# HEAVY names the suites that take longest: CTest starts them first (a higher COST), so a fresh
# tree, which has no timings of its own yet, does not end with one long suite running alone.
function(skyhop_add_test_suites target)
  cmake_parse_arguments(arg "" "" "PROPERTIES;HEAVY" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(settings_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_settings.cmake)
  # The properties go through a file: a list on a command line loses its separators.
  set(settings "set(executable [==[$<TARGET_FILE:${target}>]==])\nset(properties")
  foreach(p ${arg_PROPERTIES})
    string(APPEND settings " [==[${p}]==]")
  endforeach()
  string(APPEND settings ")\nset(heavy ${arg_HEAVY})\n")
  file(GENERATE OUTPUT ${settings_file} CONTENT "${settings}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${settings_file} -DOUT=${list_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/TestSuitesList.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  # Until the first build the list is missing: one entry that fails, under the same labels.
  set(placeholder "add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n")
  if(arg_PROPERTIES)
    string(APPEND placeholder "  set_tests_properties(${target}_NOT_BUILT PROPERTIES")
    foreach(p ${arg_PROPERTIES})
      string(APPEND placeholder " [==[${p}]==]")
    endforeach()
    string(APPEND placeholder ")\n")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake
       "if(EXISTS [==[${list_file}]==])\n  include([==[${list_file}]==])\nelse()\n  ${placeholder}endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
endfunction()
