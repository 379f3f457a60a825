# cmake -DSOURCE_DIR=... -DTREE=... -DPRESET=windows|windows64 -P build_windows_tree.cmake:
# configures TREE with the preset unless it is configured already, then builds it.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${TREE}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TREE} --preset ${PRESET}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} COMMAND_ERROR_IS_FATAL ANY)
