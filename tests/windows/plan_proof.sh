#!/usr/bin/env bash
# Plans one scene with the Windows build of the tool (pellion2.exe under wine) and with the
# native build, and compares the JSON plans, the pictures and the exit statuses byte for byte
# (names decoded by the system's own Shift-JIS converter on each side). Each side must have
# planned: status 0 or 1 (warnings), nothing on standard error, a plan and a picture written.
#
# usage: plan_proof.sh WINE NATIVE_TOOL WINDOWS_TOOL WORKDIR SCENE
# WINEPREFIX must name the test run's prefix.
set -uo pipefail

wine=$1 native=$2 windows=$3 workdir=$4 scene=$5
label=$(basename "$scene")
mkdir -p "$workdir/native" "$workdir/windows"
plan() { # TOOL... DIR
  local dir=${*: -1}
  rm -f "$dir/plan.json" "$dir/plan.svg"
  "${@:1:$#-1}" plan "$scene" --json --svg "$dir/plan.svg" >"$dir/plan.json" 2>"$dir/stderr.txt"
  echo $? >"$dir/status"
}
plan "$native" "$workdir/native"
plan "$wine" "$windows" "$workdir/windows"

failed=0
for side in native windows; do
  status=$(<"$workdir/$side/status")
  if [[ $status != 0 && $status != 1 ]] || [[ -s $workdir/$side/stderr.txt ]] ||
    [[ ! -s $workdir/$side/plan.json || ! -s $workdir/$side/plan.svg ]]; then
    echo "FAIL: $label: the $side tool did not plan it (status $status)"
    cat "$workdir/$side/stderr.txt"
    failed=1
  fi
done
for file in status plan.json plan.svg; do
  if ! cmp -s "$workdir/native/$file" "$workdir/windows/$file"; then
    echo "FAIL: $label: $file differs: $(cmp "$workdir/native/$file" "$workdir/windows/$file" 2>&1)"
    failed=1
  else
    echo "ok: $label: $file identical"
  fi
done
exit $failed
