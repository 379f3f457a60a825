#!/usr/bin/env bash
# Test names stay the same from run to run: no parameter of a parameterised test is shown as
# the raw bytes of its object (which hold pointers), so each parameter type has a printer.
# Usage: check_test_names.sh TEST_PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
  listing=$("$program" --gtest_list_tests)
  if raw=$(grep -E -- '-byte object <' <<<"$listing"); then
    printf '%s: parameters shown as bytes (give their type a PrintTo):\n%s\n' \
      "$(basename "$program")" "$raw"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "every parameter has a printer"
fi
exit $status
