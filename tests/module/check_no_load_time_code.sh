#!/usr/bin/env bash
# The host loads and unloads the module at will; nothing of the plug-in's may run then.
# Reads every object file the module is linked from: none may hold static constructors or
# destructors (.init_array, .ctors, .fini_array, .dtors) or define a DllMain of its own.
# The build writes the list of those files (module-objects.txt, one path a line).
# Usage: check_no_load_time_code.sh OBJDUMP NM OBJECT_LIST
set -euo pipefail
objdump=$1
nm=$2
list=$3
status=0
count=0
while IFS= read -r -d '' object; do
  count=$((count + 1))
  sections=$("$objdump" -h "$object" | awk '{print $2}' |
    grep -E '^\.(init_array|ctors|fini_array|dtors)' || true)
  if [ -n "$sections" ]; then
    echo "$object: code run at load or unload, in $(echo $sections)"
    status=1
  fi
  if "$nm" --defined-only "$object" | grep -qE ' _?DllMain(@12)?$'; then
    echo "$object: defines DllMain"
    status=1
  fi
done < <(grep -v '^$' "$list" | tr '\n' '\0')
if [ "$count" -eq 0 ]; then
  echo "no object files listed in $list"
  exit 1
fi
[ $status -eq 0 ] && echo "$count object files: no load-time code"
exit $status
