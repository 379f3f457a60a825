// Whole activations of the built module in the stand-in. The input decides a small scene
// (objects, bones with parents and names aimed at the suffix, duplicate-number and
// base-name rules, meshes whose skelegons share points, loop, have zero length or odd vertex
// counts), the eleven options, and at times a failing host. After every run the run's
// invariants are checked; a broken one stops the fuzzer with the input that broke it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/checks/run_invariants.h"
#include "host/standin.h"

namespace {

using standin::Handle;
using standin::Scene;

std::unique_ptr<standin::Module> module;

std::string pickName(FuzzedDataProvider &in) {
  static const char *const bases[] = {"Arm", "Leg",  "Arm ", "A",       "",
                                      " ",   "(12)", "x_F",  "\x83\x72"};
  static const char *const suffixes[] = {"", "", "_F", "_G", "_N", "_I", "_", "F"};
  static const char *const numbers[] = {"", "", " (1)", " (12)", "(3)", " ()", " (x)", ")"};
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
    return in.ConsumeRandomLengthString(300); // anything: control bytes, long, empty
  std::string name = bases[in.ConsumeIntegralInRange<std::size_t>(0, std::size(bases) - 1)];
  name += suffixes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(suffixes) - 1)];
  name += numbers[in.ConsumeIntegralInRange<std::size_t>(0, std::size(numbers) - 1)];
  return name;
}

double small(FuzzedDataProvider &in) {
  return in.ConsumeIntegralInRange<int>(-8, 8) / 2.0;
}

standin::Mesh pickMesh(FuzzedDataProvider &in) {
  standin::Mesh mesh;
  const int points = in.ConsumeIntegralInRange<int>(0, 12);
  for (int p = 0; p < points; ++p)
    mesh.points.push_back({static_cast<float>(small(in)), static_cast<float>(small(in)),
                           static_cast<float>(small(in))});
  const int polygons = in.ConsumeIntegralInRange<int>(0, 16);
  for (int k = 0; k < polygons; ++k) {
    standin::Polygon polygon;
    polygon.type = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? standin::fourCC("FACE")
                                                             : standin::fourCC("BONE");
    const int size =
        in.ConsumeIntegralInRange<int>(0, 7) < 6 ? 2 : in.ConsumeIntegralInRange<int>(0, 4);
    for (int v = 0; v < size && points > 0; ++v)
      polygon.points.push_back(in.ConsumeIntegralInRange<std::uint32_t>(0, points - 1));
    if (in.ConsumeBool())
      polygon.tags[standin::fourCC("PART")] = pickName(in);
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
      polygon.tags[standin::fourCC("BNWT")] = pickName(in);
    mesh.polygons.push_back(std::move(polygon));
  }
  return mesh;
}

Scene pickScene(FuzzedDataProvider &in) {
  Scene scene;
  const int objects = in.ConsumeIntegralInRange<int>(1, 3);
  for (int o = 0; o < objects; ++o) {
    const Handle object = in.ConsumeIntegralInRange<int>(0, 3) == 0
                              ? scene.addObject(pickName(in))
                              : scene.addObject(pickName(in), pickMesh(in));
    std::vector<Handle> bones;
    const int count = in.ConsumeIntegralInRange<int>(0, 20);
    for (int b = 0; b < count; ++b) {
      const Handle bone =
          scene.addBone(object, pickName(in), in.ConsumeIntegralInRange<int>(0, 7) != 0);
      standin::Item &item = scene.items[static_cast<std::size_t>(bone)];
      const int parent = in.ConsumeIntegralInRange<int>(-1, b - 1);
      item.parent = parent < 0 ? standin::kNoItem : bones[static_cast<std::size_t>(parent)];
      item.position = {small(in), small(in), small(in)};
      item.rotation = {in.ConsumeIntegralInRange<int>(-2, 2) * 45.0,
                       in.ConsumeIntegralInRange<int>(-2, 2) * 45.0, 0.0};
      item.restLength = in.ConsumeIntegralInRange<int>(0, 4) / 2.0;
      item.restPosition = item.position;
      item.restRotation = item.rotation;
      bones.push_back(bone);
    }
    if (in.ConsumeIntegralInRange<int>(0, 4) != 0)
      scene.selection.push_back(object);
  }
  // Selected items that are not objects: a light, a bone; and a goal left from earlier.
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
    scene.selection.push_back(scene.addLight("Light"));
  std::vector<Handle> bones;
  for (std::size_t h = 0; h < scene.items.size(); ++h)
    if (scene.items[h].type == standin::ItemType::Bone)
      bones.push_back(static_cast<Handle>(h));
  if (!bones.empty() && in.ConsumeIntegralInRange<int>(0, 7) == 0)
    scene.selection.push_back(bones[in.ConsumeIntegralInRange<std::size_t>(0, bones.size() - 1)]);
  if (!bones.empty() && in.ConsumeIntegralInRange<int>(0, 7) == 0) {
    const Handle bone = bones[in.ConsumeIntegralInRange<std::size_t>(0, bones.size() - 1)];
    scene.items[static_cast<std::size_t>(bone)].goal = scene.addObject("OldGoal");
  }
  scene.current = scene.selection.empty() ? standin::kNoItem : scene.selection.back();
  return scene;
}

constexpr int kOptions = 11;
constexpr int kProcessSkelegons = 1, kConvertInPlugin = 2, kFloatingDummies = 4,
              kDeactivateFlagged = 5;

// Says what broke, with the scene and the transcript, and stops.
void fail(const std::vector<std::string> &violations, const Scene &before,
          const standin::RunResult &run) {
  try {
    std::fprintf(stderr, "scene:\n%s\n", standin::writeScene(before).c_str());
  } catch (const standin::InputError &e) {
    std::fprintf(stderr, "scene not writable (%s); its items:\n", e.what());
    for (std::size_t h = 0; h < before.items.size(); ++h) {
      const standin::Item &item = before.items[h];
      std::fprintf(stderr, "  %zu %08x '%s' parent %d%s\n", h,
                   static_cast<unsigned>(before.idOf(static_cast<Handle>(h))), item.name.c_str(),
                   item.parent, item.active ? "" : " inactive");
    }
  }
  for (std::size_t i = 0; i < run.transcript.size(); ++i)
    std::fprintf(stderr, "%4zu %s%s\n", i + 1, run.transcript[i].c_str(),
                 run.effects.size() > i && !run.effects[i].done ? "   [rejected]" : "");
  for (const std::string &v : violations)
    std::fprintf(stderr, "invariant broken: %s\n", v.c_str());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  module = standin::Module::load(PELLION2_MODULE_PATH);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  standin::RunSetup setup;
  bool option[kOptions + 1] = {};
  for (int c = 1; c <= kOptions; ++c) {
    option[c] = in.ConsumeIntegralInRange<int>(0, 3) != 0;
    setup.panelScript.push_back({standin::PanelStep::Kind::Set, c, option[c] ? 1 : 0});
  }
  const bool cancel = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  setup.panelScript.push_back(
      {cancel ? standin::PanelStep::Kind::Cancel : standin::PanelStep::Kind::Ok, 0, 0});
  if (in.ConsumeIntegralInRange<int>(0, 31) == 0)
    setup.version = in.ConsumeIntegralInRange<int>(0, 4);

  bool injected = false;
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
    injected = true;
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      setup.withheldServices.insert(in.PickValueInArray(
          {"LW Item Info 3", "LW Object Info 4", "LW Interface Info 3", "LWPanelServices"}));
      break;
    case 1:
      setup.refusePanel = true;
      break;
    case 2:
      setup.refuseControls = true;
      break;
    case 3:
      setup.refuseMeshes = true;
      break;
    default:
      for (int k = in.ConsumeIntegralInRange<int>(1, 3); k > 0; --k)
        setup.rejectCommands.insert(in.ConsumeIntegralInRange<std::size_t>(1, 400));
    }
  }

  const Scene before = pickScene(in);
  standin::Host host(before);
  const standin::RunResult &run = host.activate(*module, setup);

  const bool ran = setup.version == 2 && setup.withheldServices.empty() && !setup.refusePanel &&
                   !setup.refuseControls && !cancel;
  const std::int32_t expected = setup.version != 2 ? 1 : setup.withheldServices.empty() ? 0 : 2;
  std::vector<std::string> violations = standin::commandViolations(run);
  if (run.result != expected)
    violations.push_back("activation gave " + std::to_string(run.result) + ", not " +
                         std::to_string(expected));
  if (!ran && !run.transcript.empty())
    violations.push_back("commands were issued by an activation that was not to run");
  if (ran && !injected) {
    standin::RunOptionsSeen seen;
    seen.floatingDummies = option[kFloatingDummies];
    seen.deactivateFlagged = option[kDeactivateFlagged];
    seen.convertSkelegonsInPlugin = option[kProcessSkelegons] && option[kConvertInPlugin];
    for (std::string &v : standin::rigViolations(before, run, host.scene(), seen))
      violations.push_back(std::move(v));
  }
  if (!violations.empty())
    fail(violations, before, run);
  return 0;
}
