# Writes the list of the files the build put into the game folder's data/ and characters/, one
# path a line relative to the folder, at the moment the build has just made them anew. The tests
# copy the game from this list (and the program), so whatever a player later leaves in the folder
# (profiles, settings, log, screenshots, own characters) never reaches a test.
#
#   cmake -DGAME_DIR=<game folder> -DOUT=<list> -P ShippedFiles.cmake
file(GLOB_RECURSE _files RELATIVE ${GAME_DIR} ${GAME_DIR}/data/* ${GAME_DIR}/characters/*)
list(FILTER _files EXCLUDE REGEX "(^|/)\\.(stamp|keep|gitkeep)$")
list(SORT _files)
list(JOIN _files "\n" _text)
file(WRITE ${OUT}.tmp "${_text}\n")
file(RENAME ${OUT}.tmp ${OUT})
