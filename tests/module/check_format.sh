#!/usr/bin/env bash
# Every C++ source the project tracks is formatted as the committed .clang-format says.
# Usage: check_format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
cd "$2"
unformatted=()
while IFS= read -r -d '' file; do
  if ! "$1" --dry-run --Werror "$file" > /dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted (run clang-format -i): %s\n' "${unformatted[@]}"
  exit 1
fi
echo "all sources formatted"
