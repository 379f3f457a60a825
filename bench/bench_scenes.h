// The synthetic objects and panel scripts of the benchmarks, and the built module: one
// copy, so that the stand-in runs, the replayed runs and the formatting floor all measure
// the same work.
#ifndef PELLION2_BENCH_BENCH_SCENES_H
#define PELLION2_BENCH_BENCH_SCENES_H

#include <vector>

#include <benchmark/benchmark.h>

#include "host/standin.h"

namespace bench {

// The plug-in module, loaded once for the whole program.
const standin::Module &pellion2Module();

// An object of boneCount bones (at most 16,384): long chains hung on fan hubs and wide fans
// hung on the root, names carrying every flag and duplicate numbers. Selected and current.
standin::Scene rigScene(int boneCount);
// The rig panel script: every option on but processSkelegons (the object holds bones, no
// skelegons) and, unless asked, insertGoalBones.
standin::RunSetup rigSetup(bool goalBones);

// An object whose mesh holds count skelegons: hubs whose tips start fans of chains,
// written children first. Selected and current.
standin::Scene skelegonScene(int count);
// The conversion panel script: the plug-in's own conversion, every option on but
// goalAtEachTip and stripNameFlags.
standin::RunSetup conversionSetup();

// Times one activation of the plug-in module per iteration, each in a fresh stand-in on the
// scene (making and dropping the host untimed). Items count the scene's bones; a run with
// rejections or plug-in faults is reported as an error.
void timeRuns(benchmark::State &state, const standin::Scene &scene, const standin::RunSetup &setup,
              int bones);

// The benchmarks given a minimum time of their own (ownMinTime), which a
// --benchmark_min_time on the command line overrides (bench/main.cpp).
std::vector<benchmark::internal::Benchmark *> &benchmarksWithOwnMinTime();

// For Apply: a minimum time of the benchmark's own, for ratios and medians that want many
// iterations.
template <int Seconds> void ownMinTime(benchmark::internal::Benchmark *benchmark) {
  benchmark->MinTime(Seconds);
  benchmarksWithOwnMinTime().push_back(benchmark);
}

} // namespace bench

#endif
