#!/usr/bin/env bash
# Unpacks a package into an empty folder outside the build tree and uses it as a user
# would, from there: the files the package table lists are there, no file names the build
# machine's source or build folder, the tool says the project's version and finds its
# plug-in beside itself (the DLL's version resource read by pefile too), and it rigs the
# shipped examples: one scene, written where it is told, equal byte for byte to the native
# build's rig of the same scene in the source tree, and the example project in one call. The
# Windows package runs under wine with Windows paths: a drive letter and backslashes in the
# arguments, and the project's scenes load their object by a relative path with backslashes.
#
# usage: check_package.sh linux|windows ARCHIVE VERSION COPYRIGHT SOURCE_DIR BUILD_DIRS
#          NATIVE_TOOL PYTHON3 [WINE]
# BUILD_DIRS: the build trees the package was made from, separated by ":".
# WINEPREFIX must name the test run's prefix for the Windows package.
set -uo pipefail
kind=$1 archive=$2 version=$3 copyright=$4 source_dir=$5 native=$7 python=$8
IFS=: read -r -a build_dirs <<<"$6"
wine=${9:-}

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
if [[ $kind == windows ]]; then
  tool_name=pellion2.exe system="Windows i686"
else
  tool_name=pellion2 system="Linux x86_64"
fi
for file in "$tool_name" Pellion2.p README.txt LICENSE.txt notices/CLI11.txt \
  notices/nlohmann-json.txt docs/tool.txt examples/project/Scenes/walk.lws; do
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
  "$python" "$(dirname "$0")/dll_version.py" "$root/Pellion2.p" "$version" "$copyright" || failures=$((failures + 1))
  "$python" "$(dirname "$0")/dll_version.py" "$root/pellion2.exe" "$version" "$copyright" || failures=$((failures + 1))
  winpath() { echo "Z:${1//\//\\}"; } # wine's drive Z: is the root
  tool=("$wine" "$root/pellion2.exe")
  module_path=$(winpath "$root/Pellion2.p")
else
  winpath() { echo "$1"; }
  tool=("$root/pellion2")
  module_path=$root/Pellion2.p
fi
expected="pellion2 $version ($system)
module $module_path: Pellion2 $version, server Varn_Pellion2 (LayoutGeneric)"
# From another folder, so that the plug-in is found beside the tool, not in the working one.
said=$(cd "$work" && "${tool[@]}" --version 2>&1 | tr -d '\r')
[[ $said == "$expected" ]] && pass "--version: $(head -n1 <<<"$said")" ||
  fail "--version says \"$said\", expected \"$expected\""
if [[ $kind == linux ]]; then
  said=$(cd "$work" && PATH="$root:$PATH" pellion2 --version 2>&1)
  [[ $said == "$expected" ]] && pass "found on PATH, it loads the plug-in beside itself" ||
    fail "run from PATH, --version says \"$said\""
fi

# ---------------------------------------------------------------- rigging the examples
# The native build's rig of the same scene, in the source tree, to compare with.
reference=$work/reference.lws
(cd "$source_dir" && "$native" run examples/project/Scenes/walk.lws --lws "$reference" >/dev/null) ||
  fail "the native build does not rig examples/project/Scenes/walk.lws"
mkdir -p "$work/out"
scene=$(winpath "$root/examples/project/Scenes/walk.lws")
rigged=$(winpath "$work/out/walk_rigged.lws")
(cd "$work" && "${tool[@]}" run "$scene" --lws "$rigged" >"$work/run.txt" 2>&1)
status=$?
if ((status != 0)); then
  fail "run $scene exits with $status: $(cat "$work/run.txt")"
elif ! cmp -s "$reference" "$work/out/walk_rigged.lws"; then
  fail "the rigged walk.lws differs from the native build's: $(cmp "$reference" "$work/out/walk_rigged.lws" 2>&1)"
else
  pass "run $scene --lws $rigged: the native build's rig, byte for byte"
fi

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
