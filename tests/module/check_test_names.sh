#!/usr/bin/env bash
# Test names stay the same from run to run: no parameter of a parameterised test is shown as
# the raw bytes of its object (which hold pointers), so each parameter type has a printer.
# Every program must list at least one test, and there must be programs to read.
# Usage: check_test_names.sh TEST_PROGRAM...
set -uo pipefail
if (($# == 0)); then
  echo "no test programs to read"
  exit 1
fi
status=0 tests=0
for program in "$@"; do
  if ! listing=$("$program" --gtest_list_tests); then
    echo "$(basename "$program"): cannot list its tests"
    status=1
    continue
  fi
  # A test is an indented line under its suite's line.
  count=$(grep -c '^  ' <<<"$listing" || true)
  if ((count == 0)); then
    echo "$(basename "$program"): lists no tests"
    status=1
  fi
  tests=$((tests + count))
  if raw=$(grep -E -- '-byte object <' <<<"$listing"); then
    printf '%s: parameters shown as bytes (give their type a PrintTo):\n%s\n' \
      "$(basename "$program")" "$raw"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "$# programs, $tests tests: every parameter has a printer"
fi
exit $status
