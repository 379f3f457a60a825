#!/usr/bin/env bash
# Installs what the build and the tests need on Debian (bookworm or later): the native
# toolchain and libraries, clang with libFuzzer for the fuzz targets, the i686 mingw-w64
# cross compiler, wine for the Windows loader tests, and the de_DE.UTF-8 locale one test
# runs under. Installs only what is missing; asks nothing.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
sudo=()
if [[ $(id -u) != 0 ]]; then
  sudo=(sudo)
fi

packages=(cmake g++ make libgtest-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
  clang-format clang libclang-rt-14-dev locales g++-mingw-w64-i686 wine wine32:i386)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

updated=no
update() {
  if [[ $updated == no ]]; then
    "${sudo[@]}" apt-get update -q
    updated=yes
  fi
}

# wine32 comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
  update
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  update
  "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

# The comma-decimal locale that the command formatting test switches to.
if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale"
  if grep -qE '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    "${sudo[@]}" sed -i -E 's/^# *(de_DE\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  elif ! grep -qE '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen
fi
echo "setup: everything needed is installed"
