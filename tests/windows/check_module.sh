#!/usr/bin/env bash
# Reads the built Pellion2.p with the toolchain's objdump and checks what the host relies on:
# a PE32 DLL for i386 (the 32-bit Layouts) or a PE32+ DLL for x86-64 (the 64-bit ones), one
# export (_mod_descrip), only system DLLs imported, the descriptor's fixed fields, and a
# server table of one LayoutGeneric server "Varn_Pellion2" and the null record, read with the
# pointer size of the DLL's kind. Each failure says what is wrong.
#
# usage: check_module.sh OBJDUMP MODULE [32|64]
set -uo pipefail

objdump=$1
module=$2
bits=${3:-32}
failures=0
if [[ $bits == 64 ]]; then
  format=pei-x86-64 architecture=i386:x86-64 magic='020b[[:space:]]+\(PE32\+\)' kind=PE32+ pointer=8
else
  format=pei-i386 architecture=i386 magic='010b[[:space:]]+\(PE32\)' kind=PE32 pointer=4
fi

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
grep -q "file format $format\$" <<<"$headers" && grep -q "architecture: $architecture," <<<"$headers" &&
  pass "file format $format, architecture $architecture" ||
  fail "not a PE file for $architecture: $(grep -m1 'file format' <<<"$headers")"
grep -Eq "^Magic[[:space:]]+$magic" <<<"$private" &&
  pass "$kind optional header" || fail "the optional header is not $kind ($(grep -m1 '^Magic' <<<"$private"))"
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
# The little-endian unsigned number of N bytes (4 unless given) at byte offset k of a hex
# string.
word() {
  local hex=$1 k=$2 n=${3:-4} digits="" i
  for ((i = n - 1; i >= 0; --i)); do
    digits+=${hex:(k + i)*2:2}
  done
  echo $((16#$digits))
}
# The pointer at byte offset k, of the DLL's pointer size.
ptr() { word "$1" "$2" "$pointer"; }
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

# Three 32-bit numbers, then the start-up, shutdown and table pointers from the first
# pointer-aligned offset.
first=$(((12 + pointer - 1) / pointer * pointer))
descriptor_size=$((first + 3 * pointer))
descriptor=$((16#$base + 16#$rva))
d=$(bytes_at $descriptor $descriptor_size)
if ((${#d} != 2 * descriptor_size)); then
  fail "cannot read $descriptor_size bytes of the descriptor at $(hex32 $descriptor) (got ${#d} hex digits)"
else
  sync=$(word "$d" 0) version=$(word "$d" 4) machine=$(word "$d" 8)
  startup=$(ptr "$d" $first) shutdown=$(ptr "$d" $((first + pointer))) table=$(ptr "$d" $((first + 2 * pointer)))
  [[ $(hex32 $sync) == 0x04121994 ]] && pass "sysSync 0x04121994" ||
    fail "sysSync reads $(hex32 $sync), expected 0x04121994"
  ((version == 3)) && pass "sysVersion 3" || fail "sysVersion reads $version, expected 3"
  [[ $(hex32 $machine) == 0x00000300 ]] && pass "sysMachine 0x300" ||
    fail "sysMachine reads $(hex32 $machine), expected 0x300"
  ((startup != 0 && shutdown != 0)) && pass "start-up and shutdown are set" ||
    fail "start-up $(hex32 $startup) or shutdown $(hex32 $shutdown) is null"

  record=$((4 * pointer)) # class, name, activation, tags
  t=$(bytes_at $table $((2 * record)))
  if ((${#t} != 4 * record)); then
    fail "cannot read the server table at $(hex32 $table)"
  else
    class=$(text_at $(ptr "$t" 0))
    name=$(text_at $(ptr "$t" $pointer))
    activate=$(ptr "$t" $((2 * pointer))) tags=$(ptr "$t" $((3 * pointer)))
    [[ $class == LayoutGeneric ]] && pass "server 1 class \"LayoutGeneric\"" ||
      fail "server 1 class is \"$class\", expected \"LayoutGeneric\""
    [[ $name == Varn_Pellion2 ]] && pass "server 1 name \"Varn_Pellion2\"" ||
      fail "server 1 name is \"$name\", expected \"Varn_Pellion2\""
    ((activate != 0)) && pass "server 1 has an activation function" ||
      fail "server 1 has no activation function"
    ((tags == 0)) && pass "server 1 declares no tags" ||
      fail "server 1 tag information is $(hex32 $tags), expected null"
    zeros=$(printf '%0*d' $((2 * record)) 0)
    [[ ${t:2*record:2*record} == "$zeros" ]] && pass "server 2 is the null record" ||
      fail "the record after the server is not all null (${t:2*record:2*record})"
  fi
fi

size=$(stat -c %s "$module")
echo "module size: $size bytes; imports: $(echo $imports)"
if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all module checks passed"
