// Whole activations of the built module in the stand-in. The input decides a small scene
// (run_checks/random_scene.h), the eleven options, at times a failing host, a host that
// makes added bones active and one that gives no "LW Bone Info 3". After every run
// the run's invariants are checked; a broken one stops the fuzzer with the input that broke it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/standin.h"
#include "run_checks/random_scene.h"
#include "run_checks/run_invariants.h"

namespace {

using standin::Handle;
using standin::Scene;

std::unique_ptr<standin::Module> module;

// The fuzzer's bytes as the random scene's choices.
standin::Choices choicesOf(FuzzedDataProvider &in) {
  standin::Choices choices;
  choices.between = [&in](int low, int high) { return in.ConsumeIntegralInRange<int>(low, high); };
  choices.bytes = [&in](std::size_t most) { return in.ConsumeRandomLengthString(most); };
  return choices;
}

constexpr int kOptions = 11;
constexpr int kProcessSkelegons = 1, kConvertInPlugin = 2, kFloatingDummies = 4,
              kDeactivateFlagged = 5, kFullTimeIK = 11;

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

namespace {

// Whether a GlobalFunc call made to fail, from the numbered one on or that one alone, leaves
// the activation without one of the four records it needs: the calls of the lookup, under
// 7.5's names, go down each service's list of names (kLWServiceNames) in turn.
bool lookupFailsAt(std::size_t call, bool fromThenOn) {
  std::size_t made = 0;
  for (const LWServiceNames &row : kLWServiceNames) {
    std::size_t names = 0;
    while (row.names[names] != nullptr)
      ++names;
    const std::size_t given = made + names; // the last name, 7.5's, is the one given
    made = given;
    if (row.service == LWService::BoneInfo)
      continue; // optional
    if (call == given || (fromThenOn && call <= given))
      return true;
  }
  return false;
}

} // namespace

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
  // The host's class version: 2 as 7.5's, now and then another one (below 2 no version the
  // plug-in takes; from 2 up the plug-in takes the host's own, up to 7, below which a newer
  // host counts down).
  std::int32_t version = 2;
  if (in.ConsumeIntegralInRange<int>(0, 31) == 0) {
    version = in.ConsumeIntegralInRange<int>(0, 4);
    setup.classVersion = version;
  }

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

  standin::Choices choices = choicesOf(in);
  const Scene before = standin::randomScene(choices);
  // Chosen after the scene, so that earlier inputs keep their meaning; the first value of
  // each range is the host as before.
  const bool serviceWithheld = !setup.withheldServices.empty();
  setup.addedBonesActive = in.ConsumeIntegralInRange<int>(0, 3) == 3;
  const bool boneInfoGiven = in.ConsumeIntegralInRange<int>(0, 3) != 3;
  if (!boneInfoGiven)
    setup.withheldServices.insert("LW Bone Info 3");
  // Now and then one call the plug-in makes fails (gives 0 or null), once or from then on.
  // (A denied vertex of a two-point polygon and a destroy, which gives nothing, are the
  // call-fault tests' matter.)
  static const char *const kFailing[] = {
      "GlobalFunc",           "LWItemInfo.first",      "LWItemInfo.next",
      "LWItemInfo.parent",    "LWItemInfo.type",       "LWItemInfo.name",
      "LWItemInfo.param",     "LWItemInfo.flags",      "LWObjectInfo.meshInfo",
      "LWMeshInfo.scanPolys", "LWMeshInfo.pntBasePos", "LWMeshInfo.polType",
      "LWMeshInfo.polSize",   "LWMeshInfo.polTag",     "LWInterfaceInfo.itemFlags",
      "LWBoneInfo.flags"};
  bool lookupFails = false; // one of the four records the activation needs is not given
  if (in.ConsumeIntegralInRange<int>(0, 7) == 7) {
    standin::CallFault fault;
    fault.member = kFailing[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kFailing) - 1)];
    fault.call = in.ConsumeIntegralInRange<std::size_t>(1, 300);
    fault.fromThenOn = in.ConsumeIntegralInRange<int>(0, 3) == 3;
    // The activation looks its four records up first, each under its names newest first
    // (under 7.5 the last of them is the one given): a failing call of a given name withholds
    // its record, and once failing, every later one does.
    lookupFails = fault.member == "GlobalFunc" && lookupFailsAt(fault.call, fault.fromThenOn);
    setup.callFaults.push_back(std::move(fault));
    injected = true;
  }
  // A host whose "ClearSelected" takes a dummy's descendants, and one that numbers the
  // bones it adds from a counter: the rig and its checks are the same.
  setup.clearsDescendants = in.ConsumeIntegralInRange<int>(0, 1) == 1;
  setup.numbersBonesOtherwise = in.ConsumeIntegralInRange<int>(0, 3) == 3;
  standin::Host host(before);
  const standin::RunResult &run = host.activate(*module, setup);

  const bool withheld = serviceWithheld || lookupFails;
  const bool taken = version >= 2;
  const bool ran = taken && !withheld && !setup.refusePanel && !setup.refuseControls && !cancel;
  const std::int32_t expected = !taken ? 1 : !withheld ? 0 : 2;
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
    seen.fullTimeIK = option[kFullTimeIK];
    seen.boneStateKnown = boneInfoGiven;
    seen.addedBonesActive = setup.addedBonesActive;
    seen.convertSkelegonsInPlugin = option[kProcessSkelegons] && option[kConvertInPlugin];
    for (std::string &v : standin::rigViolations(before, run, host.scene(), seen))
      violations.push_back(std::move(v));
  }
  if (!violations.empty())
    fail(violations, before, run);
  return 0;
}
