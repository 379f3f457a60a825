// The three rig phases (bone table, goal planning, goal construction) on one synthetic
// object, run through the stand-in as the host would run them. Items per second count
// bones, so that the time per bone of two sizes can be compared.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/standin.h"

namespace {

using standin::Handle;

const standin::Module &module() {
  static const std::unique_ptr<standin::Module> loaded =
      standin::Module::load(PELLION2_MODULE_PATH);
  return *loaded;
}

// Long chains hung on fan hubs, and wide fans hung on the root, until the object holds the
// wanted number of bones. Names carry every flag and duplicate numbers; chains share a
// base name along their length, so goals fall at their ends, at "_G" bones and in fans.
// Depth stays below 60 whatever the size.
standin::Scene syntheticScene(int boneCount) {
  standin::Scene scene;
  const Handle object = scene.addObject("Synthetic");
  std::vector<Handle> made;
  std::vector<Handle> hubs;
  auto add = [&](const std::string &name, Handle parent) {
    if (static_cast<int>(made.size()) >= boneCount) {
      return standin::kNoItem;
    }
    const Handle b = scene.addBone(object, name);
    standin::Item &bone = scene.items[static_cast<std::size_t>(b)];
    bone.parent = parent;
    bone.restLength = 0.5;
    if (parent != standin::kNoItem) {
      bone.position = {0.0, 0.0, scene.items[static_cast<std::size_t>(parent)].restLength};
      bone.rotation = {static_cast<double>(made.size() % 7) * 5.0, -10.0, 0.0};
    } else {
      bone.rotation = {0.0, -90.0, 0.0};
    }
    bone.restPosition = bone.position;
    bone.restRotation = bone.rotation;
    made.push_back(b);
    return b;
  };

  hubs.push_back(add("Root", standin::kNoItem));
  for (int group = 0; static_cast<int>(made.size()) < boneCount; ++group) {
    const std::string g = std::to_string(group);
    if (group % 2 == 1) {
      // A chain of 48 under a hub: a dummy link, a goal wanted and an inactive bone inside.
      Handle parent = hubs[static_cast<std::size_t>(group) % hubs.size()];
      for (int j = 0; j < 48 && parent != standin::kNoItem; ++j) {
        std::string name = "Chain" + g + " (" + std::to_string(j) + ")";
        if (j == 12) {
          name = "Link" + g + "_F";
        } else if (j == 24) {
          name = "Chain" + g + "_G (" + std::to_string(j) + ")";
        } else if (j == 30) {
          name = "Chain" + g + "_I";
        } else if (j == 47) {
          name = "Chain" + g + "_N";
        }
        parent = add(name, parent);
      }
    } else {
      // A fan of 32 under a new hub: every fifth finger a dummy over a nail, every seventh
      // inactive, the rest plain with duplicate numbers.
      const Handle hub = add("Hub" + g, hubs.front());
      if (hub == standin::kNoItem) {
        break;
      }
      hubs.push_back(hub);
      for (int i = 0; i < 32; ++i) {
        const std::string n = " (" + std::to_string(i) + ")";
        if (i % 5 == 0) {
          const Handle dummy = add("Finger" + g + "_F" + n, hub);
          if (dummy != standin::kNoItem) {
            add("Nail" + g + n, dummy);
          }
        } else if (i % 7 == 0) {
          add("Finger" + g + "_I" + n, hub);
        } else {
          add("Finger" + g + n, hub);
        }
      }
    }
  }
  scene.selection = {object};
  scene.current = object;
  return scene;
}

// The panel script: every option on but processSkelegons (the object holds bones, no
// skelegons) and, unless asked, insertGoalBones: an object holds at most 16,384 bones, so
// the largest size has no room for goal bones.
std::vector<standin::PanelStep> script(bool goalBones) {
  std::vector<standin::PanelStep> steps = {{standin::PanelStep::Kind::Set, 1, 0},
                                           {standin::PanelStep::Kind::Set, 9, goalBones ? 1 : 0},
                                           {standin::PanelStep::Kind::Ok, 0, 0}};
  return steps;
}

void runPhases(benchmark::State &state, bool goalBones) {
  const int bones = static_cast<int>(state.range(0));
  const standin::Scene scene = syntheticScene(bones);
  standin::RunSetup setup;
  setup.panelScript = script(goalBones);
  setup.keepCallLog = false; // the log would measure the stand-in's memory, not the phases
  std::size_t commands = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<standin::Host>(scene);
    state.ResumeTiming();
    const standin::RunResult &run = host->activate(module(), setup);
    state.PauseTiming();
    if (!run.rejections.empty() || !run.faults.empty()) {
      state.SkipWithError("the run had rejections or plug-in faults");
    }
    commands = run.transcript.size();
    host.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bones);
  state.counters["commands"] = static_cast<double>(commands);
}

void BM_RigPhases(benchmark::State &state) {
  runPhases(state, false);
}
void BM_RigPhasesWithGoalBones(benchmark::State &state) {
  runPhases(state, true);
}

BENCHMARK(BM_RigPhases)->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Goal bones where they fit: the bones plus one goal bone per goal stay below 16,384.
BENCHMARK(BM_RigPhasesWithGoalBones)
    ->Arg(1024)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
