# Debian's x86_64 mingw-w64 toolchain (packages g++-mingw-w64-x86-64-win32 and -posix), for
# the plug-in of the 64-bit Layouts and the 64-bit build of the tool. The win32 thread model,
# as in the 32-bit build: the DLL imports only what every 64-bit Windows gives.
# PELLION2_MINGW_THREADS=posix builds the other way.
set(PELLION2_MINGW_THREADS win32 CACHE STRING "Thread model of the mingw-w64 toolchain")
set_property(CACHE PELLION2_MINGW_THREADS PROPERTY STRINGS win32 posix)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-${PELLION2_MINGW_THREADS})
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-${PELLION2_MINGW_THREADS})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The header-only JSON and option libraries come from the build machine's packages.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
list(APPEND CMAKE_PREFIX_PATH /usr)
