#!/usr/bin/env bash
# A Windows loader refuses a DLL that imports a function its system DLLs lack, before the
# host ever reads _mod_descrip. Reads the built Pellion2.p's import table, lists it, and fails
# on any imported function outside the committed allow-list (windows2000_imports.txt for the
# 32-bit DLL, windows64_imports.txt for the 64-bit one), and on any thread-local variable in
# the plug-in's own object files: Windows before Vista (2000, XP and XP x64 among them) does
# not set up a run-time-loaded DLL's thread-local storage. (The C runtime's TLS directory
# holds only its callbacks; that one is fine.)
#
# usage: check_imports.sh OBJDUMP NM MODULE ALLOW_LIST OBJECT_LIST [LIST_NAME]
set -uo pipefail

objdump=$1 nm=$2 module=$3 allow_list=$4 object_list=$5 list_name=${6:-Windows 2000}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[[ -f $module ]] || {
  echo "FAIL: $module does not exist (build the windows preset)"
  exit 1
}
private=$("$objdump" -p "$module") || {
  echo "FAIL: $objdump cannot read $module"
  exit 1
}
allowed=$(grep -v -e '^#' -e '^[[:space:]]*$' "$allow_list" | awk '{print $1 " " $2}' | sort -u)

# "DLL FUNCTION" for every function imported by name, from objdump's import tables.
imports=$(awk '
  /^[[:space:]]*DLL Name:/ { dll = $3; next }
  dll != "" && /^[[:space:]]*$/ { dll = ""; next }
  dll != "" && /^[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[^[:space:]]+/ { print dll " " $3 }
' <<<"$private" | sort -u)
count=$(grep -c . <<<"$imports")
if [[ -z $imports ]]; then
  fail "$module: no imported functions found"
else
  outside=$(comm -23 <(echo "$imports") <(echo "$allowed"))
  if [[ -n $outside ]]; then
    while IFS= read -r line; do
      fail "$module imports ${line#* } from ${line%% *}, which is not on the $list_name list"
    done <<<"$outside"
  else
    echo "ok: $count imported functions, all on the $list_name list:"
    sed 's/^/  /' <<<"$imports"
  fi
fi
by_ordinal=$(sed -n '/DLL Name:/,/^$/p' <<<"$private" | grep -cE '<none>|Ordinal' || true)
((by_ordinal == 0)) || fail "$module imports $by_ordinal functions by ordinal"

# Thread-local variables: emulated ones (__emutls_v.NAME) or native .tls sections.
objects=0
while IFS= read -r -d '' object; do
  objects=$((objects + 1))
  if "$nm" "$object" | grep -q '__emutls_v\.'; then
    fail "$object defines thread-local variables: $("$nm" "$object" | sed -n 's/.*__emutls_v\.//p' | tr '\n' ' ')"
  fi
  if "$objdump" -h "$object" | awk '{print $2}' | grep -q '^\.tls'; then
    fail "$object has a .tls section"
  fi
done < <(grep -v '^$' "$object_list" | tr '\n' '\0')
((objects > 0)) || fail "no object files listed in $object_list"
((failures == 0)) && echo "ok: $objects object files of the plug-in keep no thread-local variables"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all import checks passed"
