#!/usr/bin/env bash
# Runs one scene through the Windows build of the tool (pellion2.exe and Pellion2.p under
# wine, loaded by the Windows loader) and through the native build, with the same options,
# and compares the command transcripts and the scenes written after the run byte for byte.
# EXPECT says what both must do: "runs" (exit 0, or 3 where an object of a Layout scene is
# left out, its file not found; the outputs are compared) or "refused" (both refuse the input,
# status 2, with the same message); anything else fails.
#
# usage: loader_proof.sh WINE NATIVE_TOOL WINDOWS_TOOL WORKDIR runs|refused SCENE [NAME=0|1 | --x87-precision=P | --host-profile=P | --chains=C ...]
# WINEPREFIX must name the test run's prefix. The x87 precision goes to the Windows tool
# only: the host's setting, which the native build has no use for; other options go to both.
# With a host profile, each tool loads the module of that Layout beside it.
set -uo pipefail

wine=$1 native=$2 windows=$3 workdir=$4 expect=$5 scene=$6
shift 6
if [[ $expect != runs && $expect != refused ]]; then
  echo "FAIL: expected \"runs\" or \"refused\", not \"$expect\""
  exit 1
fi
sets=() windows_only=()
for setting in "$@"; do
  if [[ $setting == --x87-precision=* ]]; then
    windows_only+=("$setting")
  elif [[ $setting == --* ]]; then
    sets+=("$setting")
  else
    sets+=(--set "$setting")
  fi
done
label="$(basename "$scene")${*:+ with $*}"

mkdir -p "$workdir/native" "$workdir/windows"
run() { # TOOL... DIR: runs the tool, leaves transcript.txt, scene.json, stderr.txt and the status
  local dir=${*: -1} lws=()
  [[ $scene == *.lws ]] && lws=(--lws "$dir/scene.lws") # a Layout scene is written back too
  rm -f "$dir/transcript.txt" "$dir/scene.json" "$dir/scene.lws"
  local extra=()
  [[ $dir == */windows ]] && extra=("${windows_only[@]}")
  "${@:1:$#-1}" run "$scene" "${sets[@]}" "${extra[@]}" --transcript "$dir/transcript.txt" \
    --out "$dir/scene.json" "${lws[@]}" >"$dir/stdout.txt" 2>"$dir/stderr.txt"
  echo $? >"$dir/status"
}
run "$native" "$workdir/native"
run "$wine" "$windows" "$workdir/windows"

native_status=$(<"$workdir/native/status") windows_status=$(<"$workdir/windows/status")
if [[ $native_status != "$windows_status" ]]; then
  echo "FAIL: $label: the native tool exits with $native_status, the Windows one with $windows_status"
  echo "native stderr:" && cat "$workdir/native/stderr.txt"
  echo "windows stderr:" && cat "$workdir/windows/stderr.txt"
  echo "windows stdout:" && head -n 20 "$workdir/windows/stdout.txt"
  exit 1
fi
if [[ $expect == refused ]]; then
  # The input refused (status 2) by both, for the same reason: nothing was run. (The Windows
  # tool's messages end their lines CR LF.)
  if [[ $native_status == 2 ]] &&
    cmp -s "$workdir/native/stderr.txt" <(tr -d '\r' <"$workdir/windows/stderr.txt"); then
    echo "ok: $label: both refuse it, as expected: $(<"$workdir/native/stderr.txt")"
    exit 0
  fi
  if [[ $native_status == 2 ]]; then
    echo "FAIL: $label: both refuse it, but not alike"
    echo "native stderr:" && cat "$workdir/native/stderr.txt"
    echo "windows stderr:" && cat "$workdir/windows/stderr.txt"
    exit 1
  fi
  echo "FAIL: $label: both exit with $native_status; the scene is listed as one both refuse (status 2)"
  cat "$workdir/native/stderr.txt"
  exit 1
fi
if [[ $native_status != 0 && $native_status != 3 ]]; then
  echo "FAIL: $label: both exit with $native_status, where the run was expected to succeed"
  echo "(a scene both must refuse is listed as such in tests/CMakeLists.txt)"
  cat "$workdir/native/stderr.txt"
  exit 1
fi

failed=0
compare() { # WHAT FILE
  local a="$workdir/native/$2" b="$workdir/windows/$2" line
  if [[ ! -f $a || ! -f $b ]]; then
    echo "FAIL: $label: $1 missing (native: $([[ -f $a ]] && echo written || echo none)," \
      "windows: $([[ -f $b ]] && echo written || echo none))"
    failed=1
  elif ! cmp -s "$a" "$b"; then
    line=$(cmp "$a" "$b" 2>&1 | sed -n 's/.*line \([0-9]*\).*/\1/p')
    line=${line:-$(($(wc -l <"$a") + 1))} # one file is a prefix of the other
    echo "FAIL: $label: the ${1}s differ from line $line"
    echo "  native:  $(sed -n "${line}p" "$a")"
    echo "  windows: $(sed -n "${line}p" "$b")"
    failed=1
  else
    echo "ok: $label: $1 identical ($(wc -l <"$a") lines)"
  fi
}
# A host's x87 setting must come back from the activation as it was given.
if ((${#windows_only[@]} > 0)) && grep -q 'x87' "$workdir/windows/stderr.txt"; then
  echo "FAIL: $label: $(grep -m1 'x87' "$workdir/windows/stderr.txt")"
  failed=1
fi
compare transcript transcript.txt
compare scene scene.json
[[ $scene == *.lws ]] && compare "Layout scene" scene.lws
exit $failed
