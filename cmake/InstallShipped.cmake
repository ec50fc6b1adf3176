# Installs the game's own data/ and characters/ from the list the build wrote when it made them,
# so whatever a player left in build/game (own characters, profiles, settings) stays out of an
# install and out of the package.
#
#   SKYHOP_GAME_DIR, SKYHOP_SHIPPED_FILES and SKYHOP_SHIPPED_DEST are set by the install code.
file(STRINGS "${SKYHOP_SHIPPED_FILES}" _shipped)
# file(INSTALL) puts DESTDIR in front of the destination itself.
if(IS_ABSOLUTE "${SKYHOP_SHIPPED_DEST}")
  set(_dest "${SKYHOP_SHIPPED_DEST}")
else()
  set(_dest "${CMAKE_INSTALL_PREFIX}/${SKYHOP_SHIPPED_DEST}")
endif()
foreach(_file IN LISTS _shipped)
  if(_file STREQUAL "")
    continue()
  endif()
  get_filename_component(_folder "${_file}" DIRECTORY)
  file(INSTALL "${SKYHOP_GAME_DIR}/${_file}" DESTINATION "${_dest}/${_folder}")
endforeach()
