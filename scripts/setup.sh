#!/usr/bin/env bash
# Installs what a command needs on Debian (bookworm), and only what is missing; asks nothing.
#
#   scripts/setup.sh tool   the native build of the plug-in module and the pellion2 tool
#   scripts/setup.sh package  that and the i686 and x86_64 mingw-w64 cross compilers, for
#                           the packages
#   scripts/setup.sh all    everything the test suite needs besides: GoogleTest and Google
#                           Benchmark, clang with libFuzzer and clang-format (one LLVM
#                           version, so that the format check and the fuzz build agree on
#                           every machine), the i686 and x86_64 mingw-w64 cross compilers,
#                           wine (32-bit and 64-bit) for the Windows loader tests, Chromium,
#                           assimp and pefile as outside judges of the pictures, scene files
#                           and DLLs the tool and the build write, Node.js and npm (the page
#                           test drives Chromium with puppeteer-core, which scripts/test.sh
#                           installs from tests/browser's lock file), and the de_DE.UTF-8
#                           locale the locale tests run under.
set -euo pipefail

what=${1:-all}
export DEBIAN_FRONTEND=noninteractive
sudo=()
if [[ $(id -u) != 0 ]]; then
  sudo=(sudo)
fi

# The one LLVM version of the clang tools; change it here and in CMakePresets.json.
llvm=14

tool_packages=(cmake g++ make nlohmann-json3-dev libcli11-dev libsimdjson-dev)
package_packages=(g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32)
test_packages=(libgtest-dev libbenchmark-dev "clang-$llvm" "libclang-rt-$llvm-dev"
  "clang-format-$llvm" locales g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 chromium
  assimp-utils python3-pefile)
case $what in
tool) packages=("${tool_packages[@]}") ;;
package) packages=("${tool_packages[@]}" "${package_packages[@]}") ;;
all) packages=("${tool_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "usage: scripts/setup.sh tool|package|all" >&2
  exit 2
  ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

updated=no
update() {
  if [[ $updated == no ]]; then
    "${sudo[@]}" apt-get update -q
    updated=yes
  fi
}

# wine32 comes from the i386 architecture.
if [[ $what == all ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
  updated=no
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
# Node.js and npm by their commands: a machine may have them from elsewhere (a nodejs that
# bundles npm conflicts with Debian's npm package).
if [[ $what == all ]]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  update
  # The tool's few packages come without what they merely recommend.
  recommends=()
  [[ $what != all ]] && recommends=(--no-install-recommends)
  "${sudo[@]}" apt-get install -y -q "${recommends[@]}" "${missing[@]}"
fi

# The comma-decimal locale that the locale tests switch to (they fail without it).
if [[ $what == all ]] && ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  if grep -qE '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    "${sudo[@]}" sed -i -E 's/^# *(de_DE\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  elif ! grep -qE '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen
fi
echo "setup: everything needed for '$what' is installed"
