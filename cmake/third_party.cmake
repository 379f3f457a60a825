# The libraries of the stand-in and the tools (never of the plug-in): the header-only ones,
# and simdjson, whose library the JSON scene reader links where the build machine's is built
# for the target.
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(simdjson REQUIRED)
endif()
if(CMAKE_CROSSCOMPILING)
  # The build machine's header-only libraries live in /usr/include beside its own C library's
  # headers, which must not shadow the target's: hand the compiler just these trees.
  set(PELLION2_STAGED_HEADERS ${CMAKE_BINARY_DIR}/build-machine-headers)
  file(MAKE_DIRECTORY ${PELLION2_STAGED_HEADERS})
  foreach(pair "nlohmann_json::nlohmann_json=nlohmann" "CLI11::CLI11=CLI")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 library)
    list(GET pair 1 tree)
    get_target_property(dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      if(IS_DIRECTORY ${dir}/${tree} AND NOT EXISTS ${PELLION2_STAGED_HEADERS}/${tree})
        file(CREATE_LINK ${dir}/${tree} ${PELLION2_STAGED_HEADERS}/${tree} SYMBOLIC)
      endif()
    endforeach()
    set_target_properties(${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${PELLION2_STAGED_HEADERS})
  endforeach()
  # simdjson's header alone, one file the same on every target (its library is built for the
  # build machine only): host/formats/json_library.cpp gives what the library would.
  find_file(PELLION2_SIMDJSON_HEADER simdjson.h PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  if(NOT EXISTS ${PELLION2_STAGED_HEADERS}/simdjson.h)
    file(CREATE_LINK ${PELLION2_SIMDJSON_HEADER} ${PELLION2_STAGED_HEADERS}/simdjson.h SYMBOLIC)
  endif()
endif()
