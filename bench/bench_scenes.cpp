#include "bench/bench_scenes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

namespace {

using standin::Handle;

// Panel positions of the options, from 1.
enum Option : int {
  kProcessSkelegons = 1,
  kConvertSkelegonsInPlugin,
  kStripNameFlags,
  kFloatingDummies,
  kDeactivateFlagged,
  kGoalAtEachTip,
  kNoGoalFlag,
  kGoalFlag,
  kInsertGoalBones,
  kOptimizeGoalParents,
  kFullTimeIK,
};

// Every option set, so that a run does what it says whatever an earlier run of the same
// loaded module left in the options; then OK.
standin::RunSetup setupWith(bool (*on)(int control)) {
  standin::RunSetup setup;
  setup.keepCallLog = false; // the log would measure the stand-in's memory, not the phases
  for (int control = kProcessSkelegons; control <= kFullTimeIK; ++control) {
    setup.panelScript.push_back({standin::PanelStep::Kind::Set, control, on(control) ? 1 : 0});
  }
  setup.panelScript.push_back({standin::PanelStep::Kind::Ok, 0, 0});
  return setup;
}

} // namespace

const standin::Module &pellion2Module() {
  static const std::unique_ptr<standin::Module> loaded =
      standin::Module::load(PELLION2_MODULE_PATH);
  return *loaded;
}

// Chains share a base name along their length, so goals fall at their ends, at "_G" bones
// and in fans. Depth stays below 60 whatever the size.
standin::Scene rigScene(int boneCount) {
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
  return scene;
}

// An object holds at most 16,384 bones, so the largest size has no room for goal bones.
standin::RunSetup rigSetup(bool goalBones) {
  return goalBones ? setupWith([](int control) { return control != kProcessSkelegons; })
                   : setupWith([](int control) {
                       return control != kProcessSkelegons && control != kInsertGoalBones;
                     });
}

// Groups of a hub skelegon whose tip starts a fan of 16 chains of 64, until there are count
// skelegons. Written children first and the chains interleaved, so that the scan order is
// far from the skelegon order; every other skelegon has a weight map.
standin::Scene skelegonScene(int count) {
  constexpr int kFan = 16;
  constexpr int kChain = 64;
  struct Bone {
    std::uint32_t base, tip;
  };
  standin::Mesh mesh;
  std::vector<Bone> bones;
  auto point = [&](float x, float y, float z) {
    mesh.points.push_back({x, y, z});
    return static_cast<std::uint32_t>(mesh.points.size() - 1);
  };
  for (int group = 0; static_cast<int>(bones.size()) < count; ++group) {
    const float gx = static_cast<float>(group % 8) * 10.0f;
    const float gz = static_cast<float>(group / 8) * 10.0f;
    const std::uint32_t hubTip = point(gx, 1.0f, gz);
    bones.push_back({point(gx, 0.0f, gz), hubTip});
    std::vector<std::uint32_t> ends(kFan, hubTip);
    for (int link = 0; link < kChain && static_cast<int>(bones.size()) < count; ++link) {
      for (int chain = 0; chain < kFan && static_cast<int>(bones.size()) < count; ++chain) {
        const float angle = static_cast<float>(chain) * 0.3926991f;
        const float r = 0.1f * static_cast<float>(link + 1);
        const std::uint32_t tip = point(gx + r * static_cast<float>(chain % 4), 1.0f + r,
                                        gz + angle * static_cast<float>(link % 3));
        bones.push_back({ends[static_cast<std::size_t>(chain)], tip});
        ends[static_cast<std::size_t>(chain)] = tip;
      }
    }
  }
  for (std::size_t i = bones.size(); i-- > 0;) {
    standin::Polygon p;
    p.type = standin::fourCC("BONE");
    p.points = {bones[i].base, bones[i].tip};
    p.tags[standin::fourCC("PART")] = "Bone" + std::to_string(i);
    if (i % 2 == 0) {
      p.tags[standin::fourCC("BNWT")] = "Map" + std::to_string(i / 2);
    }
    mesh.polygons.push_back(std::move(p));
  }
  standin::Scene scene;
  const standin::Handle object = scene.addObject("Skelegons", std::move(mesh));
  scene.selection = {object};
  return scene;
}

standin::RunSetup conversionSetup() {
  return setupWith(
      [](int control) { return control != kGoalAtEachTip && control != kStripNameFlags; });
}

void timeRuns(benchmark::State &state, const standin::Scene &scene, const standin::RunSetup &setup,
              int bones) {
  std::size_t commands = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<standin::Host>(scene);
    state.ResumeTiming();
    const standin::RunResult &run = host->activate(pellion2Module(), setup);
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

std::vector<benchmark::internal::Benchmark *> &benchmarksWithOwnMinTime() {
  static std::vector<benchmark::internal::Benchmark *> benchmarks;
  return benchmarks;
}

} // namespace bench
