#!/usr/bin/env bash
# Runs one scene under each host profile named, through the Windows build of the tool (its
# module under the Windows loader in wine) and through the native build, as loader_proof.sh
# does for one: the transcripts and the scenes after the run equal byte for byte under each
# profile. Every profile's scene must also equal the native 7.5 run's: each Layout's host
# rigs alike. (How each profile's transcript is 7.5's as that host is sent it, the same
# wherever its commands are, is the native test HostProfiles.EveryShippedSceneRigsAlike...'s;
# here the transcripts that equal 7.5's are counted.)
#
# usage: profile_proof.sh WINE NATIVE_TOOL WINDOWS_TOOL WORKDIR runs|refused SCENE PROFILES [NAME=0|1 ...]
# PROFILES is "later", every profile but 7.5's that the Windows build can be (as its
# "pellion2 profiles" lists them) without the name sets, or "later-names" with them too.
# WINEPREFIX must name the test run's prefix.
set -uo pipefail

wine=$1 native=$2 windows=$3 workdir=$4 expect=$5 scene=$6 profiles=$7
shift 7
here=$(dirname "$0")
label="$(basename "$scene")${*:+ with $*}"

# The native run under 7.5, for the scene (and transcript) every profile must give.
mkdir -p "$workdir/7.5"
sets=()
for setting in "$@"; do sets+=(--set "$setting"); done
lws=()
[[ $scene == *.lws ]] && lws=(--lws "$workdir/7.5/scene.lws")
"$native" run "$scene" "${sets[@]}" --transcript "$workdir/7.5/transcript.txt" \
  --out "$workdir/7.5/scene.json" "${lws[@]}" >/dev/null 2>"$workdir/7.5/stderr.txt"

listed=$("$wine" "$windows" profiles | cut -f1 | tr -d '\r' | grep -v '^7\.5$')
case $profiles in
later) listed=$(grep -v -- - <<<"$listed") ;;
later-names) ;;
*)
  echo "FAIL: PROFILES must be later or later-names, not $profiles"
  exit 1
  ;;
esac
mapfile -t names <<<"$listed"
if [[ -z $listed ]]; then
  echo "FAIL: $windows lists no profile but 7.5's"
  exit 1
fi
failed=0 same=0 count=0
for profile in "${names[@]}"; do
  count=$((count + 1))
  out=$("$here/loader_proof.sh" "$wine" "$native" "$windows" "$workdir/$profile" "$expect" "$scene" \
    "$@" "--host-profile=$profile" 2>&1)
  status=$?
  if ((status != 0)); then
    echo "FAIL: under $profile:"
    echo "$out"
    failed=1
    continue
  fi
  [[ $expect == refused ]] && continue
  for file in scene.json scene.lws; do
    [[ -f $workdir/7.5/$file ]] || continue
    if ! cmp -s "$workdir/7.5/$file" "$workdir/$profile/windows/$file"; then
      echo "FAIL: $label: under $profile the $file differs from 7.5's: $(cmp "$workdir/7.5/$file" "$workdir/$profile/windows/$file" 2>&1)"
      failed=1
    fi
  done
  cmp -s "$workdir/7.5/transcript.txt" "$workdir/$profile/windows/transcript.txt" && same=$((same + 1))
done
((failed == 0)) && echo "ok: $label: under each of $count profiles (${names[*]}) the Windows build's transcript and scene are the native build's, the scene 7.5's; $same transcripts are 7.5's byte for byte"
exit $failed
