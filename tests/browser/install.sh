#!/usr/bin/env bash
# Installs the page test's client (puppeteer-core, pinned by package-lock.json) into DIR with
# npm ci; does nothing when DIR already holds what this lock file names.
#   tests/browser/install.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
mkdir -p "$dir"
if cmp -s "$here/package-lock.json" "$dir/node_modules/.installed-lock.json"; then
  exit 0
fi
command -v npm >/dev/null || {
  echo "install.sh: no npm: scripts/setup.sh all installs it" >&2
  exit 1
}
cp "$here/package.json" "$here/package-lock.json" "$dir/"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
cp "$here/package-lock.json" "$dir/node_modules/.installed-lock.json"
