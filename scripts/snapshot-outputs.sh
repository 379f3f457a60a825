#!/usr/bin/env bash
# Writes everything the tool prints and writes for every example and fixture into OUTDIR: the
# summary, tree, transcript and scene after the run (JSON, and Layout scene for a Layout scene
# read), and the plan as text and JSON under every host setting. Two snapshots taken before
# and after a change are compared with `diff -r`, for a change that must leave outputs as they
# were. The checkout's folder is written REPO, so that snapshots of two checkouts compare.
#
# usage: scripts/snapshot-outputs.sh PELLION2 OUTDIR
set -uo pipefail
tool=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
cd "$(dirname "$0")/.."

hosts=(adds-active no-bone-info clears-descendants numbers-bones-otherwise selects-nothing-added
  parent-in-place-off)

# NAME INPUT [OPTIONS...]: one run and its plans, each output beside its exit status.
snap() {
  local name=$1 input=$2
  shift 2
  local at="$out/$name"
  mkdir -p "$at"
  local write=(--out "$at/after.json")
  [[ $input == *.lws ]] && write+=(--lws "$at/after.lws")
  "$tool" run "$input" "$@" --tree --transcript "$at/transcript" "${write[@]}" \
    >"$at/run.txt" 2>"$at/run.err"
  echo $? >"$at/run.status"
  local plan_options=()
  for option in "$@"; do [[ $option == --cancel ]] || plan_options+=("$option"); done
  for host in none "${hosts[@]}"; do
    local with=()
    [[ $host == none ]] || with=(--host "$host")
    "$tool" plan "$input" "${plan_options[@]}" "${with[@]}" >"$at/plan.$host.txt" 2>&1
    echo $? >>"$at/plan.$host.txt"
    "$tool" plan "$input" "${plan_options[@]}" "${with[@]}" --json >"$at/plan.$host.json" 2>&1
    echo $? >>"$at/plan.$host.json"
  done
}

for input in examples/*.json examples/*.lws examples/*.lwo tests/fixtures/scenes/*.json \
  tests/fixtures/lws/*.lws tests/fixtures/lwo/*.lwo; do
  snap "$(echo "$input" | tr / _)" "$input"
  [[ $input == *.lws ]] && snap "$(echo "$input" | tr / _).cancel" "$input" --cancel
done
n=0
while read -r file settings; do
  [[ -z $file || $file == \#* ]] && continue
  sets=()
  for s in $settings; do sets+=(--set "$s"); done
  n=$((n + 1))
  snap "runs.$n.$file" "tests/fixtures/scenes/$file" "${sets[@]}"
done <tests/fixtures/scenes/runs.txt
# The folder a checkout stands in shows in warnings (the places looked in); it is not output.
grep -rlF "$PWD" "$out" | while read -r file; do sed -i "s|$PWD|REPO|g" "$file"; done
echo "snapshot in $out"
