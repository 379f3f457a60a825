#!/usr/bin/env bash
# The DLL can throw nothing: it holds no type information of a standard exception (every
# type thrown from the standard library derives from std::exception, whose name would be
# there), so no unwinder, its own or another module's, ever runs.
#
# usage: check_no_throw.sh MODULE
set -uo pipefail

module=$1
[[ -f $module ]] || {
  echo "FAIL: $module does not exist (build the windows preset)"
  exit 1
}
if grep -q -a 'St9exception' "$module"; then
  echo "FAIL: $module holds the type information of std::exception: something in it can throw"
  exit 1
fi
echo "ok: $module holds no exception type: nothing in it throws"
