#!/usr/bin/env bash
# Runs every example command the README and the docs/ pages show (an indented line starting
# "build/native/bin/pellion2"), from a scratch folder that sees the repository's examples,
# with the built tool in place of build/native/bin/pellion2. A command whose input the
# repository does not hold (a path only meant as an illustration) is passed over by name.
# Fails when a shown command is refused (exit status 2) or fails (any status but 0 and 1: a
# plan with warnings exits 1), so that the pages cannot drift from the tool.
set -euo pipefail
source_dir=$1
tool=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ln -s "$source_dir/examples" "$scratch/examples"

ran=0
failed=0
while IFS=: read -r page line; do
  command=${line#"    build/native/bin/pellion2 "}
  command=${command%%#*}
  read -r -a words <<<"$command"
  input=${words[1]:-}
  if [[ ${words[0]} != panel && ! -e $source_dir/$input ]]; then
    echo "passed over ($page): pellion2 $command (no $input in the repository)"
    continue
  fi
  status=0
  (cd "$scratch" && "$tool" "${words[@]}" >/dev/null 2>"$scratch/stderr") || status=$?
  ran=$((ran + 1))
  if ((status != 0 && status != 1)); then
    echo "FAILED ($page, exit $status): pellion2 $command"
    sed 's/^/    /' "$scratch/stderr"
    failed=$((failed + 1))
  fi
done < <(cd "$source_dir" && grep -H '^    build/native/bin/pellion2 ' README.md docs/*.md)

if ((ran == 0)); then
  echo "no example command found in README.md or docs/*.md"
  exit 1
fi
echo "$ran example commands run, $failed failed"
((failed == 0))
