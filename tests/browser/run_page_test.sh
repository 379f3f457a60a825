#!/usr/bin/env bash
# Runs page_test.mjs in a fresh work directory, with PELLION2_CHROMIUM naming another
# Chromium where it is set.
#   tests/browser/run_page_test.sh NODE TOOL CHROMIUM MODULES SOURCE
set -euo pipefail
node=$1 tool=$2 chromium=${PELLION2_CHROMIUM:-$3} modules=$4 source=$5
command -v "$node" >/dev/null || {
  echo "run_page_test.sh: no node: scripts/setup.sh all installs nodejs" >&2
  exit 1
}
command -v "$chromium" >/dev/null || {
  echo "run_page_test.sh: no chromium: scripts/setup.sh all installs it" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/pellion2-page.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$node" "$(dirname "$0")/page_test.mjs" "$tool" "$(command -v "$chromium")" "$modules" "$work" "$source"
