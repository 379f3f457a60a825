#!/usr/bin/env bash
# Installs what is needed, builds the native, sanitizer and Windows presets, and runs the
# whole test suite: natively (with the DLL checks and the wine loader tests against the
# 32-bit and 64-bit Windows builds), then under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a short smoke run of every fuzz target on its corpus. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/setup.sh all

cmake --preset windows
cmake --build --preset windows -j"$jobs"
cmake --preset windows64
cmake --build --preset windows64 -j"$jobs"
cmake --preset native -DPELLION2_WINDOWS_BUILD_DIR="$root/build/windows" \
  -DPELLION2_WINDOWS64_BUILD_DIR="$root/build/windows64"
cmake --build --preset native -j"$jobs"
tests/browser/install.sh build/native/browser # the page test's client, by npm ci
cmake --preset sanitize -DPELLION2_WINDOWS_BUILD_DIR= -DPELLION2_WINDOWS64_BUILD_DIR= # the native tree runs the DLL tests
cmake --build --preset sanitize -j"$jobs"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"

status=0
summaries=()
# A test that did not run (skipped, or the DLL tests not configured) fails the suite too.
run_ctest() { # PRESET
  local log="$root/build/$1/ctest.log"
  ctest --preset "$1" -j"$jobs" 2>&1 | tee "$log" || status=1
  summaries+=("$1: $(grep -E 'tests passed|No tests were found' "$log" | tail -n1)")
  if grep -q 'The following tests did not run' "$log"; then
    status=1
    summaries+=("$1: $(sed -n '/did not run:/,/^$/p' "$log" | grep -c ' - ') tests did not run")
  fi
}
run_ctest native
run_ctest sanitize
run_ctest fuzz

echo
for line in "${summaries[@]}"; do
  echo "$line"
done
exit $status
