#!/usr/bin/env bash
# Unpacks a package into an empty folder outside the build tree and uses it as a user
# would, from there: the files the package table lists are there (MANIFEST, the table as the
# build wrote it), no file names the build machine's source or build folder, each tool says
# the project's version and finds its plug-in beside itself (each Windows binary's version
# resource and machine read by pefile too), and it rigs the shipped examples: one scene,
# written where it is told, equal byte for byte to the native build's rig of the same scene
# in the source tree, under 7.5's host and under 2025's with the module of the 64-bit
# Layouts, and the example project in one call. The Windows package runs under wine with
# Windows paths: a drive letter and backslashes in the arguments, and the project's scenes
# load their object by a relative path with backslashes; its 64-bit tool and DLL under
# wine64.
#
# usage: check_package.sh linux|windows ARCHIVE MANIFEST VERSION COPYRIGHT SOURCE_DIR
#          BUILD_DIRS NATIVE_TOOL PYTHON3 [WINE FOLDER32 FOLDER64]
# BUILD_DIRS: the build trees the package was made from, separated by ":". FOLDER32 and
# FOLDER64: the Windows package's folders of the 32-bit and the 64-bit DLL and tool.
# WINEPREFIX must name the test run's prefix for the Windows package.
set -uo pipefail
kind=$1 archive=$2 manifest=$3 version=$4 copyright=$5 source_dir=$6 native=$8 python=$9
IFS=: read -r -a build_dirs <<<"$7"
wine=${10:-} folder32=${11:-} folder64=${12:-}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

[[ -f $archive ]] || {
  echo "FAIL: no package $archive (the target \"packages\" makes it)"
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/pellion2-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
for dir in "$source_dir" "${build_dirs[@]}"; do
  [[ -n $dir ]] || continue
  case $work in "$dir"/*)
    echo "FAIL: the scratch folder $work is inside $dir"
    exit 1
    ;;
  esac
done
(cd "$work" && cmake -E tar xf "$archive") || {
  echo "FAIL: cannot unpack $archive"
  exit 1
}
name=$(basename "$archive")
folder=${name%.zip}
folder=${folder%.tar.gz}
root=$work/$folder
[[ -d $root ]] || {
  echo "FAIL: $name does not unpack into $folder/ ($(ls "$work"))"
  exit 1
}
pass "$name unpacks into $folder/"

# ---------------------------------------------------------------- what it holds
listed=0
while IFS='|' read -r packages from to how; do
  [[ ,$packages, == *,$kind,* ]] || continue
  listed=$((listed + 1))
  [[ -f $root/$to ]] || fail "$name holds no $to"
done <"$manifest"
((listed > 0)) || fail "the table lists no file of the $kind package"
if [[ $kind == windows ]]; then
  if [[ -z $folder32 || -z $folder64 ]]; then
    echo "FAIL: the Windows package's folders are not named"
    exit 1
  fi
  # Each tool beside the DLL of its width, the width the folder is named for.
  tools=("$folder32/pellion2.exe|Windows i686|i386" "$folder64/pellion2.exe|Windows x86_64|x86-64")
else
  tools=("pellion2|Linux x86_64|")
fi
for file in README.txt LICENSE.txt notices/CLI11.txt notices/nlohmann-json.txt docs/tool.txt \
  examples/project/Scenes/walk.lws; do
  [[ -f $root/$file ]] || fail "$name holds no $file"
done
grep -q "the Pellion2 developers" "$root/LICENSE.txt" || fail "LICENSE.txt names no copyright holder"
if [[ $kind == windows ]]; then
  [[ -f $root/notices/mingw-w64-runtime.txt ]] || fail "no notice of the mingw-w64 runtime"
  # Notepad of the Windows that Layout 7.5 ran on shows a text of bare line feeds as one line.
  for text in README.txt LICENSE.txt docs/tool.txt; do
    if grep -q $'[^\r]$' "$root/$text" || ! grep -q $'\r$' "$root/$text"; then
      fail "$text has lines not ended by CR LF"
    fi
  done
  grep -q "Installing in Layout 7.5" "$root/README.txt" || fail "README.txt says nothing of installing in Layout 7.5"
  grep -q "Installing in a 64-bit Layout" "$root/README.txt" ||
    fail "README.txt says nothing of installing in a 64-bit Layout"
  for folder in "$folder32" "$folder64"; do
    grep -q -F "$folder\\Pellion2.p" "$root/README.txt" || fail "README.txt names no $folder\\Pellion2.p"
  done
fi

# Nothing of the build machine: no folder's path, as the build knew them or resolved.
for dir in "$source_dir" "${build_dirs[@]}"; do
  [[ -n $dir ]] || continue
  for path in "$dir" "$(realpath "$dir")"; do
    holders=$(grep -r -l -a -F "$path" "$root")
    [[ -z $holders ]] || fail "files name the build machine's folder $path: ${holders//$root\//}"
  done
done
pass "no packaged file names $source_dir or ${build_dirs[*]}"

# ---------------------------------------------------------------- version
if [[ $kind == windows ]]; then
  winpath() { echo "Z:${1//\//\\}"; } # wine's drive Z: is the root
else
  winpath() { echo "$1"; }
fi
for row in "${tools[@]}"; do
  IFS='|' read -r tool_name system machine <<<"$row"
  dir=$(dirname "$root/$tool_name")
  if [[ $kind == windows ]]; then
    for binary in "$root/$tool_name" "$dir/Pellion2.p"; do
      "$python" "$(dirname "$0")/dll_version.py" "$binary" "$version" "$copyright" "$machine" ||
        failures=$((failures + 1))
    done
    tool=("$wine" "$root/$tool_name")
  else
    tool=("$root/$tool_name")
  fi
  expected="pellion2 $version ($system)
module $(winpath "$dir/Pellion2.p"): Pellion2 $version, server Varn_Pellion2 (LayoutGeneric)"
  # From another folder, so that the plug-in is found beside the tool, not in the working one.
  said=$(cd "$work" && "${tool[@]}" --version 2>&1 | tr -d '\r')
  [[ $said == "$expected" ]] && pass "$tool_name --version: $(head -n1 <<<"$said")" ||
    fail "$tool_name --version says \"$said\", expected \"$expected\""
done
if [[ $kind == linux ]]; then
  said=$(cd "$work" && PATH="$root:$PATH" pellion2 --version 2>&1)
  [[ $said == "$expected" ]] && pass "found on PATH, it loads the plug-in beside itself" ||
    fail "run from PATH, --version says \"$said\""
fi

# ---------------------------------------------------------------- rigging the examples
# Under 7.5's host with the first tool (the 32-bit one on Windows), and under 2025's with the
# module of the 64-bit Layouts (the 64-bit tool and DLL on Windows, x64/Pellion2.p beside
# the Linux tool): each the native build's rig of the same scene in the source tree, under
# the same host.
mkdir -p "$work/out"
scene=$(winpath "$root/examples/project/Scenes/walk.lws")
rigs=("${tools[0]%%|*}|7.5" "${tools[-1]%%|*}|2025")
for rig in "${rigs[@]}"; do
  IFS='|' read -r tool_name profile <<<"$rig"
  host=() # 7.5's, the default
  [[ $profile == 7.5 ]] || host=(--host-profile "$profile")
  reference=$work/reference_$profile.lws
  (cd "$source_dir" && "$native" run examples/project/Scenes/walk.lws "${host[@]}" \
    --lws "$reference" >/dev/null) ||
    fail "the native build does not rig examples/project/Scenes/walk.lws under $profile"
  tool=("$root/$tool_name")
  [[ $kind == windows ]] && tool=("$wine" "$root/$tool_name")
  rigged=$(winpath "$work/out/walk_$profile.lws")
  (cd "$work" && "${tool[@]}" run "$scene" "${host[@]}" --lws "$rigged" >"$work/run.txt" 2>&1)
  status=$?
  if ((status != 0)); then
    fail "$tool_name run $scene ${host[*]} exits with $status: $(cat "$work/run.txt")"
  elif ! cmp -s "$reference" "$work/out/walk_$profile.lws"; then
    fail "under $profile the rigged walk.lws differs from the native build's: $(cmp "$reference" "$work/out/walk_$profile.lws" 2>&1)"
  else
    pass "$tool_name run $scene ${host[*]} --lws $rigged: the native build's rig under $profile, byte for byte"
  fi
done
tool_name=${tools[0]%%|*}
tool=("$root/$tool_name")
[[ $kind == windows ]] && tool=("$wine" "$root/$tool_name")

# The example project in one call, from the package's own folder, by a relative path: each
# result below the output folder as the native build writes it from the source tree.
(cd "$source_dir" && "$native" run examples/project --lws-dir "$work/reference-project" >/dev/null) ||
  fail "the native build does not rig examples/project"
(cd "$root" && "${tool[@]}" run "examples$( [[ $kind == windows ]] && echo '\' || echo /)project" \
  --lws-dir "$(winpath "$work/project")" >"$work/project.txt" 2>&1)
status=$?
if ((status != 0)); then
  fail "run examples/project exits with $status: $(cat "$work/project.txt")"
elif ! diff -r "$work/reference-project" "$work/project" >/dev/null; then
  fail "the rigged project differs from the native build's: $(diff -rq "$work/reference-project" "$work/project")"
else
  pass "run examples/project --lws-dir: $(tail -n1 "$work/project.txt" | tr -d '\r')"
fi

exit $((failures > 0))
