#!/usr/bin/env bash
# Dependencies point one way. Reads every #include of every tracked C++ source and fails on
# any that crosses a boundary the rules below do not allow, unless the pair is on the short
# allow-list. The plug-in also includes nothing but the standard library and the interface.
#
#   interface/        the host interface: nothing of the project
#   plugin/ options/  the plug-in; of plugin/, only activation.cpp (the composition root)
#   rig/              includes options/ and rig/
#   host/model        nothing of the project
#   host/formats      host/model
#   host/runtime      host/model and the interface
#   host/checks       host/model, host/runtime and the interface
#   host/standin.h    the stand-in's parts
#   tools/            host/, tools/ and the plug-in's list of options
#   fuzz/             host/
#   bench/            host/ and the interface (its replay host answers the plug-in itself)
#   tests/            anything
#
# Usage: check_layering.sh SOURCE_DIR [FILE...]   (files default to the tracked sources)
set -euo pipefail
cd "$1"
shift
if (($# > 0)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

# Folders a file's folder may include, besides its own.
allowed_for() { # FILE
  case $1 in
  interface/*) echo "" ;;
  plugin/activation.cpp) echo "interface/ options/ rig/" ;;
  plugin/*) echo "interface/" ;;
  options/*) echo "interface/ plugin/" ;;
  rig/*) echo "interface/ plugin/ options/" ;;
  host/model/*) echo "" ;;
  host/formats/*) echo "host/model/" ;;
  host/runtime/*) echo "host/model/ interface/" ;;
  host/checks/*) echo "host/model/ host/runtime/ interface/" ;;
  host/standin.h) echo "host/model/ host/formats/ host/runtime/" ;;
  tools/*) echo "host/ options/option_list.h" ;;
  fuzz/*) echo "host/" ;;
  bench/*) echo "host/ interface/" ;;
  tests/*) echo "interface/ plugin/ options/ rig/ host/ tools/ tests/" ;;
  *) echo "" ;;
  esac
}

# The folder that counts as a file's own.
own_folder() { # FILE
  case $1 in
  host/model/* | host/formats/* | host/runtime/* | host/checks/*) echo "$1" | cut -d/ -f1-2 | sed 's#$#/#' ;;
  host/*) echo "host/" ;;
  tools/*) echo "tools/" ;;
  *) echo "$1" | cut -d/ -f1 | sed 's#$#/#' ;;
  esac
}

# Pairs allowed though they cross a boundary: "FILE INCLUDE", one a line.
allow_list=(
  # The benchmarks time the plug-in's own formatter alone, as the floor of a run.
  "bench/command_texts.cpp plugin/command_channel.h"
  "bench/bench_floor.cpp plugin/command_channel.h"
  # The plan is timed beside the run it predicts.
  "bench/bench_plan.cpp tools/plan/plan.h"
  "bench/bench_plan.cpp tools/plan/rig_picture.h"
)

# Headers the plug-in must never reach: everything but the standard library.
forbidden_system='^(nlohmann/|CLI/|gtest/|gmock/|benchmark/|fuzzer/|windows\.h|dlfcn\.h|unistd\.h|sys/)'

failures=0
for file in "${files[@]}"; do
  own=$(own_folder "$file")
  allowed=" $own $(allowed_for "$file") "
  while IFS= read -r line; do
    number=${line%%:*}
    include=$(sed -E 's/^[^#]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"${line#*:}")
    crossing=yes
    for folder in $allowed; do
      [[ $include == "$folder"* ]] && crossing=no
    done
    for pair in "${allow_list[@]}"; do
      [[ "$file $include" == "$pair" ]] && crossing=no
    done
    if [[ $crossing == yes ]]; then
      echo "$file:$number: includes \"$include\", which $own may not include"
      failures=$((failures + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  case $file in
  plugin/* | options/* | rig/* | interface/*)
    while IFS= read -r line; do
      header=$(sed -E 's/^[^<]*<([^>]*)>.*/\1/' <<<"${line#*:}")
      if [[ $header =~ $forbidden_system ]]; then
        echo "$file:${line%%:*}: includes <$header>; the plug-in uses the standard library alone"
        failures=$((failures + 1))
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" || true)
    ;;
  esac
done
if ((failures > 0)); then
  echo "$failures includes cross a boundary"
  exit 1
fi
echo "${#files[@]} sources: every include keeps to the layering"
