# Builds data/loading.dat, data/data.dat, data/sfx13.dat and the characters/ folder of the game.
# tools/asset_gen (Python with PIL, run by the system interpreter) draws, synthesises and
# composes every object from assets/art/style.json into numbered files plus a manifest per
# datafile; pack_datafile.sh feeds them to Allegro's dat tool in index order, so object N of a
# datafile is the file numbered N.

find_program(DAT_TOOL dat REQUIRED)
find_program(OGGENC_TOOL oggenc REQUIRED)
find_program(FLUIDSYNTH_TOOL fluidsynth REQUIRED)
# The system interpreter: it is the one with PIL (python3-pil).
find_program(ASSET_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

file(GLOB_RECURSE SKYHOP_ASSET_SOURCES CONFIGURE_DEPENDS assets/*)
file(GLOB_RECURSE SKYHOP_ASSET_GEN_SOURCES CONFIGURE_DEPENDS tools/asset_gen/*.py)

set(_stage ${CMAKE_BINARY_DIR}/asset_stage)
set(_data ${SKYHOP_GAME_DIR}/data)
set(_chars ${SKYHOP_GAME_DIR}/characters)
set(_pack ${CMAKE_SOURCE_DIR}/tools/pack_datafile.sh)
# What the build ships in data/ and characters/, listed as soon as it is made (see the script).
set(SKYHOP_SHIPPED_FILES ${CMAKE_BINARY_DIR}/game_shipped_files.txt)

add_custom_command(
  OUTPUT ${_data}/loading.dat ${_data}/data.dat ${_data}/sfx13.dat ${_chars}/.stamp ${SKYHOP_SHIPPED_FILES}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage} ${_data}
  COMMAND ${ASSET_PYTHON} ${CMAKE_SOURCE_DIR}/tools/asset_gen/asset_gen.py ${CMAKE_SOURCE_DIR}/assets ${_stage}
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/loading ${_data}/loading.dat "${SKYHOP_LOADER_PASSWORD}"
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/data ${_data}/data.dat "${SKYHOP_DATA_PASSWORD}"
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/sfx ${_data}/sfx13.dat "${SKYHOP_DATA_PASSWORD}"
  # Characters: hand-made folders from assets/characters, then the generated ones.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_chars}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_chars}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/characters ${_chars}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_stage}/characters ${_chars}
  COMMAND ${_pack} ${DAT_TOOL} ${OGGENC_TOOL} ${_stage}/characters_dat/frida_the_frog ${_chars}/frida_the_frog/frida.dat ""
  COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${SKYHOP_GAME_DIR} -DOUT=${SKYHOP_SHIPPED_FILES} -P ${CMAKE_SOURCE_DIR}/cmake/ShippedFiles.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${_chars}/.stamp
  DEPENDS ${_pack} ${SKYHOP_ASSET_SOURCES} ${SKYHOP_ASSET_GEN_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/ShippedFiles.cmake
  COMMENT "Building datafiles and characters"
  VERBATIM)
add_custom_target(datafiles ALL DEPENDS ${_data}/loading.dat ${_data}/data.dat ${_data}/sfx13.dat ${_chars}/.stamp
                  ${SKYHOP_SHIPPED_FILES})

# F1 writes its pictures into screenshots/, which the game never creates itself.
add_custom_target(game_folder ALL DEPENDS skyhop skyhop_check datafiles
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKYHOP_GAME_DIR}/screenshots)
