// The three rig phases (bone table, choosing goals, goal construction) on one synthetic
// object, run through the stand-in as the host would run them. Items per second count
// bones, so that the time per bone of two sizes can be compared.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"
#include "host/standin.h"

namespace {

void runPhases(benchmark::State &state, bool goalBones) {
  const int bones = static_cast<int>(state.range(0));
  const standin::Scene scene = bench::rigScene(bones);
  const standin::RunSetup setup = bench::rigSetup(goalBones);
  bench::timeRuns(state, scene, setup, bones);
}

void BM_RigPhases(benchmark::State &state) {
  runPhases(state, false);
}
void BM_RigPhasesWithGoalBones(benchmark::State &state) {
  runPhases(state, true);
}

BENCHMARK(BM_RigPhases)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::ownMinTime<2>);
// Goal bones where they fit: the bones plus one goal bone per goal stay below 16,384.
BENCHMARK(BM_RigPhasesWithGoalBones)
    ->Arg(1024)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::ownMinTime<2>);

} // namespace
