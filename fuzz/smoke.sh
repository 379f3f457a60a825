#!/usr/bin/env bash
# A short fuzz run: TARGET CORPUS RUNS. Every seed is run, then RUNS mutated inputs; new
# inputs go to a scratch directory, so the committed corpus stays as it is.
set -euo pipefail
target=$1 corpus=$2 runs=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$target" -runs="$runs" -seed=1 -max_len=4096 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 "$scratch" "$corpus"
