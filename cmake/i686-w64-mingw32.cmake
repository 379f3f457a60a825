# Debian's i686 mingw-w64 toolchain (packages g++-mingw-w64-i686-win32 and -posix).
# The win32 thread model: the POSIX-threads runtime would bring in imports of Windows Vista
# and XP (GetTickCount64, AddVectoredExceptionHandler), and Layout 7.5 ran on Windows 2000
# too, whose loader refuses such a DLL. PELLION2_MINGW_THREADS=posix builds the other way.
set(PELLION2_MINGW_THREADS win32 CACHE STRING "Thread model of the mingw-w64 toolchain")
set_property(CACHE PELLION2_MINGW_THREADS PROPERTY STRINGS win32 posix)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${PELLION2_MINGW_THREADS})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${PELLION2_MINGW_THREADS})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The header-only JSON and option libraries come from the build machine's packages.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
list(APPEND CMAKE_PREFIX_PATH /usr)
# IEEE double arithmetic as on the native build (x87's extended precision would change
# low bits of computed positions), so that the tool and the stand-in give the native
# build's transcripts and scenes. The plug-in's own code overrides this with i686 and x87
# (CMakeLists.txt), so that the DLL runs on every processor Layout 7.5 ran on.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
