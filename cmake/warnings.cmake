# Warnings per target. Everything builds clean with these; the plug-in's own code also
# keeps every sign conversion explicit.
set(PELLION2_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports overlapping copies inside libstdc++'s own string concatenation at -O2 and
  # above (a known false positive of -Wrestrict, fixed in GCC 13).
  list(APPEND PELLION2_WARNINGS -Wno-restrict)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang's -Wconversion takes in -Wsign-conversion, which GCC keeps apart; only the
  # plug-in asks for it.
  list(APPEND PELLION2_WARNINGS -Wno-sign-conversion)
endif()
if(PELLION2_WERROR)
  list(APPEND PELLION2_WARNINGS -Werror)
endif()

function(pellion2_warnings target)
  target_compile_options(${target} PRIVATE ${PELLION2_WARNINGS})
endfunction()

function(pellion2_plugin_warnings target)
  target_compile_options(${target} PRIVATE ${PELLION2_WARNINGS} -Wsign-conversion)
endfunction()
