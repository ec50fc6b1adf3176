# Builds data/loading.dat, data/data.dat and data/sfx13.dat from the sources under assets/.
# asset_gen writes every object as a numbered file plus a manifest; pack_datafile.sh feeds them
# to Allegro's dat tool in index order, so object N of a datafile is the file numbered N.

find_program(DAT_TOOL dat REQUIRED)
find_program(OGGENC_TOOL oggenc REQUIRED)

add_executable(asset_gen tools/asset_gen/asset_gen.cpp)
target_link_libraries(asset_gen PRIVATE skyhop_lib)
file(GLOB_RECURSE SKYHOP_ASSET_SOURCES CONFIGURE_DEPENDS assets/*)
file(GLOB_RECURSE SKYHOP_ASSET_GEN_SOURCES CONFIGURE_DEPENDS tools/asset_gen/*)

set(_stage ${CMAKE_BINARY_DIR}/asset_stage)
set(_data ${SKYHOP_GAME_DIR}/data)
set(_pack ${CMAKE_SOURCE_DIR}/tools/pack_datafile.sh)

add_custom_command(
  OUTPUT ${_data}/loading.dat ${_data}/data.dat ${_data}/sfx13.dat ${_stage}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage} ${_data}
  COMMAND asset_gen ${CMAKE_SOURCE_DIR}/assets ${_stage}
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/loading ${_data}/loading.dat "${SKYHOP_LOADER_PASSWORD}"
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/data ${_data}/data.dat "${SKYHOP_DATA_PASSWORD}"
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/sfx ${_data}/sfx13.dat "${SKYHOP_DATA_PASSWORD}"
  COMMAND ${CMAKE_COMMAND} -E touch ${_stage}/stamp
  DEPENDS asset_gen ${_pack} ${SKYHOP_ASSET_SOURCES} ${SKYHOP_ASSET_GEN_SOURCES}
  COMMENT "Building datafiles"
  VERBATIM)
add_custom_target(datafiles ALL DEPENDS ${_data}/loading.dat ${_data}/data.dat ${_data}/sfx13.dat)

# Characters are plain folders the game scans at start-up; copy them next to the binary.
file(GLOB_RECURSE SKYHOP_CHARACTER_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/characters/*)
add_custom_command(
  OUTPUT ${SKYHOP_GAME_DIR}/characters/.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SKYHOP_GAME_DIR}/characters
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKYHOP_GAME_DIR}/characters
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/characters ${SKYHOP_GAME_DIR}/characters
  COMMAND ${CMAKE_COMMAND} -E touch ${SKYHOP_GAME_DIR}/characters/.stamp
  DEPENDS ${SKYHOP_CHARACTER_FILES}
  COMMENT "Copying characters"
  VERBATIM)
add_custom_target(characters ALL DEPENDS ${SKYHOP_GAME_DIR}/characters/.stamp)

add_custom_target(game_folder ALL DEPENDS skyhop datafiles characters)
