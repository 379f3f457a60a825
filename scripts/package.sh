#!/usr/bin/env bash
# Installs what is needed (the native compiler and the tool's libraries, the i686 and x86_64
# mingw-w64 cross compilers) and makes both packages with the package workflow: the Linux
# tool (with the native modules of both shapes of the host's records) and the Windows DLLs
# and tools of both widths (the windows and windows64 presets' trees, configured and built
# before the packages are made), in Release, stripped, and packed with the docs, the
# examples, the licence and the third-party notices:
#   build/package/packages/Pellion2-VERSION-windows.zip
#   build/package/packages/pellion2-VERSION-linux-x86_64.tar.gz
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh package
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)} cmake --workflow --preset package
ls -1 build/package/packages/*.zip build/package/packages/*.tar.gz
