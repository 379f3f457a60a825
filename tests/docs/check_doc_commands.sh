#!/usr/bin/env bash
# Runs every example command the README and the docs/ pages show (an indented line starting
# "build/native/bin/pellion2"), in the order shown, from one scratch folder that sees the
# repository's examples, with the built tool in place of build/native/bin/pellion2. So a
# command may read what one shown before it wrote; an input that is neither in the
# repository nor written by then fails the check. Each subcommand exits as the pages say:
# `run`, `chains`, `panel` and `profiles` 0; `plan` 0, or 1 for warnings (with nothing on
# standard error: a plan that fails says why there, with the same status). Anything else
# fails, so that the pages cannot drift from the tool.
set -euo pipefail
source_dir=$1
tool=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work"
ln -s "$source_dir/examples" "$scratch/work/examples"

ran=0
failed=0
fail() { # PAGE COMMAND WHY
  echo "FAILED ($1): pellion2 $2: $3"
  failed=$((failed + 1))
}
while IFS=: read -r page line; do
  command=${line#"    build/native/bin/pellion2 "}
  command=${command%%#*}
  read -r -a words <<<"$command"
  subcommand=${words[0]:-}
  input=""
  [[ $subcommand == panel || $subcommand == profiles ]] || input=${words[1]:-}
  if [[ -n $input && ! -e $scratch/work/$input ]]; then
    fail "$page" "$command" "no $input in the repository, nor written by a command shown before"
    continue
  fi
  status=0
  (cd "$scratch/work" && "$tool" "${words[@]}" >"$scratch/stdout" 2>"$scratch/stderr") || status=$?
  ran=$((ran + 1))
  case $subcommand:$status in
  run:0 | panel:0 | plan:0 | chains:0 | profiles:0 | --version:0) ;;
  plan:1)
    if [[ -s $scratch/stderr ]]; then
      fail "$page" "$command" "exit 1 with an error, not warnings"
      sed 's/^/    /' "$scratch/stderr"
    fi
    ;;
  run:* | panel:* | plan:* | chains:* | profiles:*)
    fail "$page" "$command" "exit $status"
    sed 's/^/    /' "$scratch/stderr"
    ;;
  *) fail "$page" "$command" "a subcommand whose exit statuses this check does not know" ;;
  esac
done < <(cd "$source_dir" && grep -H '^    build/native/bin/pellion2 ' README.md docs/*.md)

if ((ran + failed == 0)); then
  echo "no example command found in README.md or docs/*.md"
  exit 1
fi
echo "$ran example commands run, $failed failed"
((failed == 0))
