#include "tests/support/rig_run.h"

#include <iterator>

#include <gtest/gtest.h>

#include "options/option_list.h"
#include "tests/support/paths.h"

namespace testkit {

// Built once on first use; the order of these names decides the panel positions.
const std::vector<std::string> &optionNames() {
  static const std::vector<std::string> names(std::begin(kRigOptionNames),
                                              std::end(kRigOptionNames));
  return names;
}

const std::vector<std::string> &panelLabels() {
  static const std::vector<std::string> labels = {
      "Skelegonを処理",
      "Skelegonをプラグインが処理",
      "名前のフラグを削除",
      "\"_F\"で終わるBone名は浮動ボーンのダミー",
      "\"_I\"で終わるBone名は無効化",
      "各Boneの先端にゴールを置く",
      "\"_N\"で終わるBone名はゴールを作らない",
      "\"_G\"で終わるBone名にはゴールを作成",
      "Goal Boneを入れる",
      "ゴールの親を最適化する",
      "フルタイムIK",
  };
  return labels;
}

// Positions count from 1, so the first option gives 1. An unknown name fails the test and gives 0,
// which is no option's position.
int panelPosition(const std::string &option) {
  const auto &names = optionNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == option) {
      return static_cast<int>(i) + 1;
    }
  }
  ADD_FAILURE() << "no option " << option;
  return 0;
}

std::unique_ptr<standin::Module> loadModule() {
  return standin::Module::load(testkit::modulePath());
}

// Loaded on the first call and kept until the program ends, so the reference stays valid across
// tests.
const standin::Module &sharedModule() {
  static const std::unique_ptr<standin::Module> module = loadModule();
  return *module;
}

// A profile name that is not found also gets the shared module; the 64-bit one is loaded only when
// a profile first needs it.
const standin::Module &sharedModuleFor(const std::string &profile) {
  const auto chosen = standin::findProfile(profile);
  if (!chosen || standin::servesRecords75(*chosen->profile))
    return sharedModule();
  static const std::unique_ptr<standin::Module> module64 =
      standin::Module::load(PELLION2_MODULE64_PATH);
  return *module64;
}

std::vector<standin::PanelStep> scriptFor(const std::map<std::string, bool> &options, bool cancel) {
  // Called only for its failure: a misspelled option would otherwise be ignored and stay on.
  for (const auto &[name, value] : options) {
    (void)value;
    panelPosition(name);
  }
  std::vector<standin::PanelStep> script;
  // Every option gets a step, even those left on, because the module may remember other values
  // from an earlier run.
  for (const std::string &name : optionNames()) {
    const auto found = options.find(name);
    const bool on = found == options.end() || found->second;
    script.push_back(setTo(panelPosition(name), on ? 1 : 0));
  }
  script.push_back(cancel ? kCancel : kOk);
  return script;
}

standin::RunResult runRig(standin::Host &host, const standin::Module &module,
                          const std::map<std::string, bool> &options) {
  standin::RunSetup setup;
  setup.panelScript = scriptFor(options);
  return host.activate(module, setup);
}

standin::RunResult runWith(const standin::Scene &before, standin::RunSetup setup,
                           const std::map<std::string, bool> &options, standin::Scene *after,
                           const standin::Module &module) {
  standin::Host host(before);
  // Replaces any panel script already in setup; its other fields are used as given.
  setup.panelScript = scriptFor(options);
  standin::RunResult run = host.activate(module, setup);
  // The host ends with this function, so the scene has to be copied out here.
  if (after != nullptr)
    *after = host.scene();
  return run;
}

std::vector<standin::Handle> items(const standin::Scene &scene, const std::string &name) {
  std::vector<standin::Handle> found;
  for (std::size_t h = 0; h < scene.items.size(); ++h) {
    if (scene.items[h].alive && scene.items[h].name == name) {
      found.push_back(static_cast<standin::Handle>(h));
    }
  }
  return found;
}

// Zero or several matches both fail the test and return kNoItem, so check the result before
// indexing with it.
standin::Handle item(const standin::Scene &scene, const std::string &name, standin::ItemType type) {
  standin::Handle result = standin::kNoItem;
  int count = 0;
  for (standin::Handle h : items(scene, name)) {
    if (scene.items[static_cast<std::size_t>(h)].type == type) {
      result = h;
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << "items named \"" << name << "\"";
  return count == 1 ? result : standin::kNoItem;
}

std::string parentName(const standin::Scene &scene, standin::Handle h) {
  const standin::Handle parent = scene.effectiveParent(h);
  return parent == standin::kNoItem ? "" : scene.items[static_cast<std::size_t>(parent)].name;
}

std::vector<std::string> from(const std::vector<std::string> &lines, const std::string &first) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == first) {
      return {lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()};
    }
  }
  ADD_FAILURE() << "no line " << first;
  return {};
}

// Parents must come before their children in the list, since a parent index refers to bones
// already made.
standin::Scene chainScene(const std::vector<BoneSpec> &bones, const std::string &object) {
  standin::Scene scene;
  const standin::Handle o = scene.addObject(object);
  std::vector<standin::Handle> made;
  // Counts the children placed so far: slot 0 for root bones, slot p + 1 for children of bone p.
  // With A as root and B and C under it, B lands at (0, 0, 1) and C at (1, 0, 1) in A's frame.
  std::vector<int> fan(bones.size() + 1, 0);
  for (const BoneSpec &spec : bones) {
    const standin::Handle b = scene.addBone(o, spec.name);
    standin::Item &bone = scene.items[static_cast<std::size_t>(b)];
    bone.restLength = 1.0;
    // Pointing up (+y): pitch -90 turns +z to +y.
    if (spec.parent < 0) {
      bone.parent = standin::kNoItem;
      bone.position = {static_cast<double>(fan[0]++), 0.0, 0.0};
      bone.rotation = {0.0, -90.0, 0.0};
    } else {
      bone.parent = made[static_cast<std::size_t>(spec.parent)];
      const int sibling = fan[static_cast<std::size_t>(spec.parent) + 1]++;
      // In the parent's frame its tip is (0, 0, 1); siblings step along the parent's x.
      bone.position = {static_cast<double>(sibling), 0.0, 1.0};
      bone.rotation = {0.0, 0.0, 0.0};
    }
    // The rest pose equals the current pose, so the bones start undeformed.
    bone.restPosition = bone.position;
    bone.restRotation = bone.rotation;
    made.push_back(b);
  }
  scene.selection = {o};
  return scene;
}

} // namespace testkit
