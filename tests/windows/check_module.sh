#!/usr/bin/env bash
# Reads the built Pellion2.p with the toolchain's objdump and checks what the host relies on:
# a PE32 DLL for i386, one export (_mod_descrip), only system DLLs imported, the descriptor's
# fixed fields, and a server table of one LayoutGeneric server "Varn_Pellion2" and the null
# record. Each failure says what is wrong.
#
# usage: check_module.sh OBJDUMP MODULE
set -uo pipefail

objdump=$1
module=$2
failures=0

fail() {
  echo "FAIL: $module: $*"
  failures=$((failures + 1))
}

pass() { echo "ok: $*"; }

[[ -f $module ]] || {
  echo "FAIL: $module does not exist (build the windows preset)"
  exit 1
}

headers=$("$objdump" -f "$module") || {
  echo "FAIL: $objdump cannot read $module"
  exit 1
}
private=$("$objdump" -p "$module")

# ---------------------------------------------------------------- file kind
grep -q 'file format pei-i386' <<<"$headers" && grep -q 'architecture: i386' <<<"$headers" &&
  pass "file format pei-i386, architecture i386" ||
  fail "not a PE file for i386: $(grep -m1 'file format' <<<"$headers")"
grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$private" &&
  pass "PE32 optional header" || fail "the optional header is not PE32 ($(grep -m1 '^Magic' <<<"$private"))"
sed -n '/^Characteristics/,/^$/p' <<<"$private" | grep -Eq '^[[:space:]]+DLL$' &&
  pass "the file is a DLL" || fail "the DLL characteristic is not set"

# ---------------------------------------------------------------- exports
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
addresses=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$private" | grep -c 'RVA$')
if [[ $names == "_mod_descrip" && $addresses == 1 ]]; then
  pass "the export table holds _mod_descrip alone"
else
  fail "the export table should hold _mod_descrip alone; names: [$(echo $names)], addresses: $addresses"
fi
rva=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$private" |
  sed -n 's/.*\] \([0-9a-f]*\) Export RVA$/\1/p' | head -n1)

# ---------------------------------------------------------------- imports
allowed="KERNEL32.dll msvcrt.dll ADVAPI32.dll ntdll.dll"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$private")
bad=""
for dll in $imports; do
  [[ " $allowed " == *" $dll "* ]] || bad+=" $dll"
done
if [[ -z $imports ]]; then
  fail "no import table found"
elif [[ -n $bad ]]; then
  fail "imports DLLs outside the system allow-list ($allowed):$bad"
else
  pass "imports only system DLLs: $(echo $imports)"
fi

# ---------------------------------------------------------------- descriptor and server table
base=$(awk '/^ImageBase/ {print $2}' <<<"$private")
if [[ -z $rva || -z $base ]]; then
  fail "cannot find the export's address (RVA '$rva', image base '$base')"
  echo "$failures failure(s)"
  exit 1
fi

# The bytes at a virtual address, as one hex string in file order.
bytes_at() {
  local start=$1 count=$2
  "$objdump" -s --start-address=$start --stop-address=$((start + count)) "$module" |
    awk '/^ [0-9a-f]+ / { hex = substr($0, length($1) + 3, 35); gsub(/ /, "", hex); printf "%s", hex }'
}
# The little-endian 32-bit word at byte offset k of a hex string.
word() {
  local hex=$1 k=$2
  echo $((16#${hex:k*2+6:2}${hex:k*2+4:2}${hex:k*2+2:2}${hex:k*2:2}))
}
# The NUL-terminated text at a virtual address (up to 64 bytes).
text_at() {
  local hex out="" i
  hex=$(bytes_at "$1" 64)
  for ((i = 0; i < ${#hex}; i += 2)); do
    [[ ${hex:i:2} == 00 ]] && break
    out+=$(printf "\\x${hex:i:2}")
  done
  printf '%s' "$out"
}
hex32() { printf '0x%08x' "$1"; }

descriptor=$((16#$base + 16#$rva))
d=$(bytes_at $descriptor 24)
if ((${#d} != 48)); then
  fail "cannot read 24 bytes of the descriptor at $(hex32 $descriptor) (got ${#d} hex digits)"
else
  sync=$(word "$d" 0) version=$(word "$d" 4) machine=$(word "$d" 8)
  startup=$(word "$d" 12) shutdown=$(word "$d" 16) table=$(word "$d" 20)
  [[ $(hex32 $sync) == 0x04121994 ]] && pass "sysSync 0x04121994" ||
    fail "sysSync reads $(hex32 $sync), expected 0x04121994"
  ((version == 3)) && pass "sysVersion 3" || fail "sysVersion reads $version, expected 3"
  [[ $(hex32 $machine) == 0x00000300 ]] && pass "sysMachine 0x300" ||
    fail "sysMachine reads $(hex32 $machine), expected 0x300"
  ((startup != 0 && shutdown != 0)) && pass "start-up and shutdown are set" ||
    fail "start-up $(hex32 $startup) or shutdown $(hex32 $shutdown) is null"

  t=$(bytes_at $table 32)
  if ((${#t} != 64)); then
    fail "cannot read the server table at $(hex32 $table)"
  else
    class=$(text_at $(word "$t" 0))
    name=$(text_at $(word "$t" 4))
    activate=$(word "$t" 8) tags=$(word "$t" 12)
    [[ $class == LayoutGeneric ]] && pass "server 1 class \"LayoutGeneric\"" ||
      fail "server 1 class is \"$class\", expected \"LayoutGeneric\""
    [[ $name == Varn_Pellion2 ]] && pass "server 1 name \"Varn_Pellion2\"" ||
      fail "server 1 name is \"$name\", expected \"Varn_Pellion2\""
    ((activate != 0)) && pass "server 1 has an activation function" ||
      fail "server 1 has no activation function"
    ((tags == 0)) && pass "server 1 declares no tags" ||
      fail "server 1 tag information is $(hex32 $tags), expected null"
    [[ ${t:32:32} == 00000000000000000000000000000000 ]] && pass "server 2 is the null record" ||
      fail "the record after the server is not all null (${t:32:32})"
  fi
fi

size=$(stat -c %s "$module")
echo "module size: $size bytes; imports: $(echo $imports)"
if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all module checks passed"
