#!/usr/bin/env bash
# Every C++ source the project tracks is formatted as the committed .clang-format says.
# Usage: check_format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/require_git.sh"
cd "$2"
command -v "$1" >/dev/null || {
  echo "$1 is not installed (scripts/setup.sh all installs it): the format cannot be checked"
  exit 1
}
require_git
unformatted=()
checked=0
while IFS= read -r -d '' file; do
  if ! "$1" --dry-run --Werror "$file" > /dev/null 2>&1; then
    unformatted+=("$file")
  fi
  checked=$((checked + 1))
done < <(git ls-files -z '*.cpp' '*.h')
if [ $checked -eq 0 ]; then
  echo "git lists no C++ sources in $PWD"
  exit 1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted (run clang-format -i): %s\n' "${unformatted[@]}"
  exit 1
fi
echo "all $checked sources formatted"
