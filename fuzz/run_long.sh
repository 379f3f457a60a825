#!/usr/bin/env bash
# A long fuzz run: fuzz/run_long.sh TARGET [WORKERS] [SECONDS]
#   TARGET   scene_json, lwo2, lwo3, lwob, lwo_tags, lws or activation (built by the fuzz preset)
#   WORKERS  fuzzing processes sharing one working corpus (default: the cores, less one)
#   SECONDS  how long each runs (default 3600)
# The working corpus starts from the committed one, in build/fuzz/long/TARGET; inputs that
# break something are kept in its artifacts directory, and a worker that stops on one is
# started again. At the end it prints executions, time, corpus size and coverage; copy
# what it found into fuzz/corpus/TARGET to keep it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
workers=${2:-$(($(nproc) > 1 ? $(nproc) - 1 : 1))}
seconds=${3:-3600}
binary=$PWD/build/fuzz/bin/fuzz_$target
[[ -x $binary ]] || { echo "run_long: $binary is missing: cmake --preset fuzz && cmake --build --preset fuzz" >&2; exit 2; }
work=$PWD/build/fuzz/long/$target
mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
cp -n fuzz/corpus/"$target"/* "$work/corpus/" 2>/dev/null || true
end=$(($(date +%s) + seconds))

worker() { # N
  local n=$1 round=0 left
  while left=$((end - $(date +%s))); ((left > 5)); do
    round=$((round + 1))
    "$binary" -max_total_time="$left" -max_len=4096 -timeout=20 -rss_limit_mb=4096 \
      -seed=$((n * 1000 + round)) -print_final_stats=1 -reload=60 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/logs/worker$n.$round.log" 2>&1 || true
  done
}
for ((n = 1; n <= workers; n++)); do
  worker "$n" &
done
wait

executions=$(cat "$work"/logs/*.log | grep -a 'stat::number_of_executed_units' | awk '{s += $2} END {print s + 0}')
coverage=$(cat "$work"/logs/*.log | grep -aoE 'cov: [0-9]+' | awk '{if ($2 > m) m = $2} END {print m + 0}')
echo "fuzz_$target: $workers workers for $seconds s: $executions executions," \
  "corpus $(ls "$work/corpus" | wc -l) inputs, coverage $coverage edges," \
  "$(ls "$work/artifacts" | wc -l) inputs that broke something (in $work/artifacts)"
