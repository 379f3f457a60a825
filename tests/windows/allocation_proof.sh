#!/usr/bin/env bash
# Runs the test build of the module (Pellion2_allocation_faults.p) in pellion2.exe under
# wine, with each of its first allocations made to fail in turn: every run must end as a
# run does (status 0, the summary, the activation's result ok, no plug-in fault), so that
# no allocation failure inside the DLL can end the host.
#
# usage: allocation_proof.sh WINE WINDOWS_TOOL FAULTS_MODULE SCENE COUNT [HOST_PROFILE]
# WINEPREFIX must name the test run's prefix. The host is 7.5's unless a profile is named.
set -uo pipefail

wine=$1 tool=$2 module=$3 scene=$4 count=$5
profile=()
[[ -n ${6:-} ]] && profile=(--host-profile "$6")
failed=0
for ((nth = 1; nth <= count; ++nth)); do
  out=$(PELLION2_FAIL_ALLOCATION=$nth "$wine" "$tool" run "$scene" --module "$module" "${profile[@]}" 2>&1)
  status=$?
  if [[ $status != 0 ]] || ! grep -q '^plug-in faults: 0' <<<"$out" ||
    grep -q '^activation result' <<<"$out"; then
    echo "FAIL: $(basename "$scene"): allocation $nth made to fail: status $status"
    echo "$out" | head -n 10
    failed=1
  fi
done
((failed == 0)) && echo "ok: $(basename "$scene")${6:+ under $6}: each of the first $count allocations made to fail, every run ended cleanly"
exit $failed
