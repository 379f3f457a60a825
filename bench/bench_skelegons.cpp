// The plug-in's own skelegon conversion through the stand-in: scan, link, order and the
// commands of every bone, for a mesh of long chains hanging from fans.
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"
#include "host/standin.h"

namespace {

void BM_ConvertSkelegons(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  const standin::Scene scene = bench::skelegonScene(count);
  const standin::RunSetup setup = bench::conversionSetup();
  const standin::Module &plugin = bench::pellion2Module();
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<standin::Host>(scene);
    state.ResumeTiming();
    const standin::RunResult &run = host->activate(plugin, setup);
    state.PauseTiming();
    const auto &bones =
        host->scene().items[static_cast<std::size_t>(host->scene().objects[0])].bones;
    if (!run.rejections.empty() || !run.faults.empty() || static_cast<int>(bones.size()) != count) {
      state.SkipWithError("the conversion did not give one bone per skelegon without complaint");
      break;
    }
    host.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_ConvertSkelegons)->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond);

} // namespace
