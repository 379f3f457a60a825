#!/usr/bin/env bash
# Installs what is needed (the native compiler and the tool's libraries, the i686 mingw-w64
# cross compiler) and makes both packages with the package workflow: the Linux tool and the
# Windows DLL and tool built in Release, stripped, and packed with the docs, the examples,
# the licence and the third-party notices:
#   build/package/packages/Pellion2-VERSION-windows.zip
#   build/package/packages/pellion2-VERSION-linux-x86_64.tar.gz
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh package
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)} cmake --workflow --preset package
ls -1 build/package/packages/*.zip build/package/packages/*.tar.gz
