// The plug-in's own cost, apart from the stand-in's. Each run of bench_rig.cpp and
// bench_skelegons.cpp is recorded once in the stand-in and then:
// - Replayed: the built module is activated against a replay host that gives the recorded
//   answers back in order (bench/replay_host.h): the plug-in's whole work, next to no host;
// - Formatted: the same command texts are formatted again from the same templates and
//   arguments by the plug-in's own formatter, and nothing else: the floor of any run that
//   must issue those texts.
// Items per second count bones, so that the time per bone of two sizes can be compared.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"
#include "bench/command_texts.h"
#include "bench/replay_host.h"
#include "host_access/command_channel.h"

namespace {

enum class Run { RigPhases, RigPhasesWithGoalBones, ConvertSkelegons };

standin::Scene sceneOf(Run run, int bones) {
  return run == Run::ConvertSkelegons ? bench::skelegonScene(bones) : bench::rigScene(bones);
}

standin::RunSetup setupOf(Run run) {
  return run == Run::ConvertSkelegons ? bench::conversionSetup()
                                      : bench::rigSetup(run == Run::RigPhasesWithGoalBones);
}

// One recording per run and size for the whole program; null after reporting the error.
const replay::Tape *tapeOf(benchmark::State &state, Run run, int bones) {
  static std::map<std::pair<Run, int>, std::unique_ptr<replay::Tape>> tapes;
  std::unique_ptr<replay::Tape> &tape = tapes[{run, bones}];
  if (!tape) {
    try {
      tape = std::make_unique<replay::Tape>(
          replay::record(bench::pellion2Module(), sceneOf(run, bones), setupOf(run)));
    } catch (const std::exception &e) {
      state.SkipWithError(e.what());
      return nullptr;
    }
  }
  return tape.get();
}

void replayed(benchmark::State &state, Run run) {
  const int bones = static_cast<int>(state.range(0));
  const replay::Tape *tape = tapeOf(state, run, bones);
  if (tape == nullptr) {
    return;
  }
  // The options live in the module between activations: a run on an empty scene with the
  // same panel script leaves them as the recorded run found them, whatever ran before.
  standin::Host(standin::Scene()).activate(bench::pellion2Module(), setupOf(run));
  replay::Player player(*tape, bench::pellion2Module());
  if (!player.activate(true)) {
    state.SkipWithError(player.failure().c_str());
    return;
  }
  for (auto _ : state) {
    if (!player.activate(false)) {
      state.SkipWithError(player.failure().c_str());
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bones);
  state.counters["commands"] = static_cast<double>(tape->commands.size());
  state.counters["host_calls"] = static_cast<double>(tape->answers.size());
}

void formatted(benchmark::State &state, Run run) {
  const int bones = static_cast<int>(state.range(0));
  const replay::Tape *tape = tapeOf(state, run, bones);
  if (tape == nullptr) {
    return;
  }
  std::vector<bench::FormattedCommand> commands;
  char buffer[kCommandBufferSize];
  for (const std::string &text : tape->commands) {
    std::optional<bench::FormattedCommand> command = bench::commandOf(text);
    if (!command || !bench::format(buffer, sizeof buffer, *command) || text != buffer) {
      state.SkipWithError(("no template of the plug-in's gives \"" + text + "\"").c_str());
      return;
    }
    commands.push_back(std::move(*command));
  }
  for (auto _ : state) {
    for (const bench::FormattedCommand &command : commands) {
      bool done = bench::format(buffer, sizeof buffer, command);
      benchmark::DoNotOptimize(done);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bones);
  state.counters["commands"] = static_cast<double>(commands.size());
}

void BM_RigPhasesReplayed(benchmark::State &state) {
  replayed(state, Run::RigPhases);
}
void BM_RigPhasesFormatted(benchmark::State &state) {
  formatted(state, Run::RigPhases);
}
void BM_RigPhasesWithGoalBonesReplayed(benchmark::State &state) {
  replayed(state, Run::RigPhasesWithGoalBones);
}
void BM_RigPhasesWithGoalBonesFormatted(benchmark::State &state) {
  formatted(state, Run::RigPhasesWithGoalBones);
}
void BM_ConvertSkelegonsReplayed(benchmark::State &state) {
  replayed(state, Run::ConvertSkelegons);
}
void BM_ConvertSkelegonsFormatted(benchmark::State &state) {
  formatted(state, Run::ConvertSkelegons);
}

// The replayed rig run and the formatting of its texts, timed in turn in each iteration:
// "ratio" is the replayed run's median over the formatting's, the plug-in's cost over its
// floor measured side by side.
void BM_RigPhasesFloorRatio(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  const int bones = static_cast<int>(state.range(0));
  const replay::Tape *tape = tapeOf(state, Run::RigPhases, bones);
  if (tape == nullptr) {
    return;
  }
  std::vector<bench::FormattedCommand> commands;
  for (const std::string &text : tape->commands) {
    std::optional<bench::FormattedCommand> command = bench::commandOf(text);
    if (!command) {
      state.SkipWithError(("no template of the plug-in's gives \"" + text + "\"").c_str());
      return;
    }
    commands.push_back(std::move(*command));
  }
  standin::Host(standin::Scene()).activate(bench::pellion2Module(), setupOf(Run::RigPhases));
  replay::Player player(*tape, bench::pellion2Module());
  if (!player.activate(true)) {
    state.SkipWithError(player.failure().c_str());
    return;
  }
  char buffer[kCommandBufferSize];
  std::vector<double> replayedTimes, formattedTimes;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (!player.activate(false)) {
      state.SkipWithError(player.failure().c_str());
      return;
    }
    const Clock::time_point middle = Clock::now();
    for (const bench::FormattedCommand &command : commands) {
      bool done = bench::format(buffer, sizeof buffer, command);
      benchmark::DoNotOptimize(done);
    }
    benchmark::ClobberMemory();
    const Clock::time_point end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    replayedTimes.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    formattedTimes.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double r = median(replayedTimes), f = median(formattedTimes);
  state.counters["replayed_ms"] = r;
  state.counters["formatted_ms"] = f;
  state.counters["ratio"] = f > 0 ? r / f : 0.0;
  state.counters["limit"] = 1.4;
}

// The sizes of the stand-in benchmarks.
BENCHMARK(BM_RigPhasesReplayed)->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigPhasesFormatted)->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigPhasesWithGoalBonesReplayed)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigPhasesWithGoalBonesFormatted)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSkelegonsReplayed)->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSkelegonsFormatted)->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigPhasesFloorRatio)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
