// Layout scene files: reading a scene of many bones, and writing it back over the file read
// after every bone's rest length and controllers changed (each bone's block rewritten in
// place), for one object of 1,024 and of 16,383 bones in chains of 64, in version 3 and in
// version 5 (IDs on item lines, the item tail), side by side: the first argument is the
// version, the second the bones, and items are bones, so that the time per bone of the two
// sizes and versions can be compared. The third is the parts: 1 in one piece, 0 in as many
// parts side by side as the usable cores and the size call for (the counter "parts" says
// how many a file was read in).
#include <string>

#include <benchmark/benchmark.h>

#include "host/standin.h"

namespace {

std::string boneScene(int version, int count) {
  standin::Scene scene;
  const standin::Handle object = scene.addObject("Body");
  standin::Handle previous = standin::kNoItem;
  for (int b = 0; b < count; ++b) {
    const standin::Handle bone = scene.addBone(object, "Bone " + std::to_string(b));
    standin::Item &item = scene.items[static_cast<std::size_t>(bone)];
    item.parent = b % 64 == 0 ? standin::kNoItem : previous;
    item.position = {0.0, 0.0, 0.1};
    item.rotation = {static_cast<double>(b % 90), 0.0, 0.0};
    item.restPosition = item.position;
    item.restRotation = item.rotation;
    item.restLength = 0.1;
    item.weightMap = "W" + std::to_string(b);
    previous = bone;
  }
  scene.addLight("Light");
  scene.addCamera("Camera");
  return standin::writeNewLws(scene, "", version);
}

void BM_ReadLws(benchmark::State &state) {
  const int bones = static_cast<int>(state.range(1));
  const std::string text = boneScene(static_cast<int>(state.range(0)), bones);
  standin::LwsReadOptions options{"", false};
  options.parts = static_cast<std::size_t>(state.range(2));
  std::size_t parts = 0;
  for (auto _ : state) {
    standin::LwsScene read = standin::parseLws(text, "bench.lws", options);
    benchmark::DoNotOptimize(read.scene.items.data());
    parts = read.document.parts;
  }
  state.SetItemsProcessed(state.iterations() * bones);
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["parts"] = static_cast<double>(parts);
}

void BM_WriteLwsOver(benchmark::State &state) {
  const int bones = static_cast<int>(state.range(1));
  const std::string text = boneScene(static_cast<int>(state.range(0)), bones);
  standin::LwsScene read = standin::parseLws(text, "bench.lws", {"", false});
  for (standin::Item &item : read.scene.items)
    if (item.type == standin::ItemType::Bone) {
      item.restLength = 0.25;
      item.controllers = {3, 3, 3};
    }
  for (auto _ : state) {
    const std::string out =
        standin::writeLwsOver(read.document, read.scene, static_cast<std::size_t>(state.range(2)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * bones);
}

BENCHMARK(BM_ReadLws)
    ->ArgNames({"version", "bones", "parts"})
    ->ArgsProduct({{3, 5}, {1024, 16383}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLwsOver)
    ->ArgNames({"version", "bones", "parts"})
    ->ArgsProduct({{3, 5}, {1024, 16383}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace
