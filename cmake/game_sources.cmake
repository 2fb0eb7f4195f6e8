# The game's own sources, everything outside platform/, in GAME_SOURCES:
# both builds (CMakeLists.txt and web/CMakeLists.txt) take them from here.
# The entry point app/main.cpp is not among them: each program adds it.
get_filename_component(GAME_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  ${GAME_ROOT}/base/*.cpp ${GAME_ROOT}/app/*.cpp ${GAME_ROOT}/world/*.cpp ${GAME_ROOT}/sim/*.cpp
  ${GAME_ROOT}/render/*.cpp ${GAME_ROOT}/d3d/*.cpp ${GAME_ROOT}/input/*.cpp ${GAME_ROOT}/sound/*.cpp
  ${GAME_ROOT}/math/*.cpp)
list(REMOVE_ITEM GAME_SOURCES ${GAME_ROOT}/app/main.cpp)
