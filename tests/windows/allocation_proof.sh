#!/usr/bin/env bash
# Runs the test build of the module (Pellion2_allocation_faults.p) in pellion2.exe under
# wine, with each of its first allocations made to fail in turn: every run must end as a
# run does (status 0, the summary, the activation's result ok, no plug-in fault), so that
# no allocation failure inside the DLL can end the host. At least one run must have been cut
# short (fewer commands than the run without a fault), or no fault reached the DLL.
#
# usage: allocation_proof.sh WINE WINDOWS_TOOL FAULTS_MODULE SCENE COUNT [HOST_PROFILE]
# WINEPREFIX must name the test run's prefix. The host is 7.5's unless a profile is named.
set -uo pipefail

wine=$1 tool=$2 module=$3 scene=$4 count=$5
if ! ((count > 0)); then
  echo "FAIL: no allocations to make fail (COUNT $count)"
  exit 1
fi
profile=()
[[ -n ${6:-} ]] && profile=(--host-profile "$6")
# The summary's count of commands.
commands() { sed -n 's/^commands issued: //p' <<<"$1"; }
clean=$(commands "$(env -u PELLION2_FAIL_ALLOCATION "$wine" "$tool" run "$scene" --module "$module" "${profile[@]}" 2>&1)")
if [[ -z $clean ]]; then
  echo "FAIL: $(basename "$scene")${6:+ under $6}: the run without a fault gives no summary"
  exit 1
fi
failed=0 cut=0
for ((nth = 1; nth <= count; ++nth)); do
  out=$(PELLION2_FAIL_ALLOCATION=$nth "$wine" "$tool" run "$scene" --module "$module" "${profile[@]}" 2>&1)
  status=$?
  if [[ $status != 0 ]] || ! grep -q '^plug-in faults: 0' <<<"$out" ||
    grep -q '^activation result' <<<"$out"; then
    echo "FAIL: $(basename "$scene"): allocation $nth made to fail: status $status"
    echo "$out" | head -n 10
    failed=1
  fi
  [[ $(commands "$out") == "$clean" ]] || cut=$((cut + 1))
done
if ((cut == 0)); then
  echo "FAIL: $(basename "$scene")${6:+ under $6}: no run was cut short ($clean commands each): the faults did not reach the DLL"
  failed=1
fi
((failed == 0)) && echo "ok: $(basename "$scene")${6:+ under $6}: each of the first $count allocations made to fail, every run ended cleanly ($cut cut short)"
exit $failed
