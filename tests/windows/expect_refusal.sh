#!/usr/bin/env bash
# Runs a command that must refuse its input: exit status 2 and a message on stderr matching
# the pattern (an extended regular expression).
#
# usage: expect_refusal.sh PATTERN COMMAND [ARGUMENT ...]
set -uo pipefail

pattern=$1
shift
stderr=$("$@" 2>&1 >/dev/null)
status=$?
echo "status $status; stderr: $stderr"
if [[ $status != 2 ]]; then
  echo "FAIL: expected exit status 2 (refused), got $status"
  exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$stderr"; then
  echo "FAIL: the message does not match /$pattern/"
  exit 1
fi
echo "ok: refused with a clear message"
