// The plug-in's own skelegon conversion through the stand-in: scan, link, order and the
// commands of every bone, for a mesh of long chains hanging from fans.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/standin.h"

namespace {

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

const standin::Module &module() {
  static const std::unique_ptr<standin::Module> loaded =
      standin::Module::load(PELLION2_MODULE_PATH);
  return *loaded;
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
  scene.current = object;
  return scene;
}

standin::RunSetup conversionSetup() {
  standin::RunSetup setup;
  setup.keepCallLog = false; // the log would measure the stand-in's memory, not the phases
  for (int control = kProcessSkelegons; control <= kFullTimeIK; ++control) {
    const bool off = control == kGoalAtEachTip || control == kStripNameFlags;
    setup.panelScript.push_back({standin::PanelStep::Kind::Set, control, off ? 0 : 1});
  }
  setup.panelScript.push_back({standin::PanelStep::Kind::Ok, 0, 0});
  return setup;
}

void BM_ConvertSkelegons(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  const standin::Scene scene = skelegonScene(count);
  const standin::RunSetup setup = conversionSetup();
  const standin::Module &plugin = module();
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
