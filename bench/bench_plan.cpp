// The plan beside the run it reads, on one synthetic object: the plan alone (a dry run of the
// module on a copy of the scene, and the reading of its record), the plan and its picture,
// and the run of the module in the stand-in alone. Items per second count bones, so that the
// time per bone of two sizes can be compared.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_scenes.h"
#include "host/standin.h"
#include "tools/plan/plan.h"
#include "tools/plan/rig_picture.h"

namespace {

using standin::Handle;

// Chains of 24 named alike ("Arm3 (k)") hung on a spine, every fourth link of a chain a
// dummy or inactive, every chain ending in "_G"; a few chains hang on one long chain, so
// that depth grows with the size.
standin::Scene chains(int boneCount) {
  standin::Scene scene;
  const Handle object = scene.addObject("Synthetic");
  std::vector<Handle> made;
  auto add = [&](const std::string &name, Handle parent) {
    const Handle b = scene.addBone(object, name);
    standin::Item &bone = scene.items[static_cast<std::size_t>(b)];
    bone.parent = parent;
    bone.restLength = 0.25;
    bone.position = {0.0, 0.0, parent != standin::kNoItem ? 0.25 : 0.0};
    bone.rotation = {static_cast<double>(made.size() % 11) * 3.0, -8.0, 0.0};
    made.push_back(b);
    return b;
  };
  Handle spine = add("Spine", standin::kNoItem);
  for (int chain = 0; static_cast<int>(made.size()) < boneCount; ++chain) {
    const std::string base = "Arm" + std::to_string(chain);
    Handle parent =
        chain % 8 == 0 ? (spine = add("Spine (" + std::to_string(chain) + ")", spine)) : spine;
    for (int k = 0; k < 24 && static_cast<int>(made.size()) < boneCount; ++k) {
      std::string name = base + " (" + std::to_string(k) + ")";
      if (k == 23)
        name = base + "_G";
      else if (k % 8 == 3)
        name = "Link" + std::to_string(chain) + "_F";
      else if (k % 8 == 6)
        name = base + "_I (" + std::to_string(k) + ")";
      parent = add(name, parent);
    }
  }
  scene.selection = {object};
  return scene;
}

// The object holds no skelegons; at 16,383 bones no goal bone fits, so none is asked for.
plan::Options options() {
  plan::Options o;
  o.processSkelegons = false;
  o.insertGoalBones = false;
  return o;
}

void BM_Plan(benchmark::State &state) {
  const int bones = static_cast<int>(state.range(0));
  const standin::Scene scene = chains(bones);
  std::size_t commands = 0;
  for (auto _ : state) {
    const plan::Plan p = plan::makePlan(bench::pellion2Module(), scene, options());
    commands = p.commands;
    benchmark::DoNotOptimize(commands);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bones);
  state.counters["commands"] = static_cast<double>(commands);
}

void BM_PlanAndPicture(benchmark::State &state) {
  const int bones = static_cast<int>(state.range(0));
  const standin::Scene scene = chains(bones);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = plan::pictureSvg(
        plan::pictureOfPlan(plan::makePlan(bench::pellion2Module(), scene, options())));
    bytes = svg.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bones);
  state.counters["svgBytes"] = static_cast<double>(bytes);
}

void BM_Run(benchmark::State &state) {
  const int bones = static_cast<int>(state.range(0));
  const standin::Scene scene = chains(bones);
  standin::RunSetup setup;
  // The panel as options() has it: processSkelegons (1) and insertGoalBones (9) off.
  setup.panelScript = {{standin::PanelStep::Kind::Set, 1, 0},
                       {standin::PanelStep::Kind::Set, 9, 0},
                       {standin::PanelStep::Kind::Ok, 0, 0}};
  setup.keepCallLog = false;
  bench::timeRuns(state, scene, setup, bones);
}

BENCHMARK(BM_Plan)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::ownMinTime<1>);
BENCHMARK(BM_PlanAndPicture)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::ownMinTime<1>);
BENCHMARK(BM_Run)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::ownMinTime<1>);

} // namespace
