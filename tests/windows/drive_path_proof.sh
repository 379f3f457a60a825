#!/usr/bin/env bash
# The Windows build takes a drive path that is there as it stands: a scene loading an object
# file by its Z: path under wine (Z: is the root of this system), with a slash after the drive
# and without one, finds it as written; the native build, for which a drive names another
# machine, finds the same files by their tails beside the scene.
#
# usage: drive_path_proof.sh WINE WINDOWS_TOOL NATIVE_TOOL OBJECT.lwo
# WINEPREFIX must name the test run's prefix.
set -uo pipefail
wine=$1 windows=$2 native=$3 object=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$object" "$dir/prop.lwo"
printf 'LWSC\r\n3\r\n\r\nLoadObjectLayer 1 Z:%s/prop.lwo\r\nShadowOptions 7\r\n\r\nLoadObject Z:%s/prop.lwo\r\nShadowOptions 7\r\n' \
  "$dir" "${dir#/}" >"$dir/scene.lws"
failed=0
check() { # WHAT EXPECTED OUTPUT
  if [[ $3 == *"$2"* ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected \"$2\" in:" && echo "$3"
    failed=1
  fi
}
out=$("$wine" "$windows" run "$dir/scene.lws" --verbose 2>&1)
check "the Windows build, a drive with a slash" \
  "line 4: \"Z:$dir/prop.lwo\" layer 1: LWOB, found as written: Z:$dir/prop.lwo" "$out"
check "the Windows build, a drive without one" \
  "line 7: \"Z:${dir#/}/prop.lwo\" layer 1: LWOB, found as written: Z:$dir/prop.lwo" "$out"
out=$("$native" run "$dir/scene.lws" --verbose 2>&1)
check "the native build, by the tail" \
  "line 4: \"Z:$dir/prop.lwo\" layer 1: LWOB, found by its tail beside the scene: $dir/prop.lwo" "$out"
exit $failed
