// What each rig option does to a finished rig, set through the panel as an animator would:
// one scene with every kind of bone, run with all options on and with each one off.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/rig_check.h"
#include "tests/support/rig_run.h"

namespace {

using testkit::BoneAfter;
using testkit::RigExpectation;

// rig_options.json, all options on. Hip has four children: the Thigh chain ending in Foot_G
// and Toe_N, the dummy Chest_F over Arm, Tail_I, and Spine_G (a "_G" in the middle of a
// chain) over Spine (1).
RigExpectation allOn() {
  return {"Rig",
          {{"Hip", "Hip", "Rig", true, "HipGoal", "Rig"},
           {"Thigh (1)", "Thigh (1)", "Hip", true, "", ""},
           {"Thigh (2)", "Thigh (2)", "Thigh (1)", true, "ThighGoal", "Hip"},
           {"Foot_G", "Foot", "Thigh (2)", true, "FootGoal", "Thigh (2)"},
           {"Toe_N", "Toe", "Foot", true, "", ""},
           {"Arm", "Arm", "Hip", true, "ArmGoal", "Hip"},
           {"Tail_I", "Tail", "Hip", false, "", ""},
           {"Spine_G", "Spine", "Hip", true, "SpineGoal", "Hip"},
           {"Spine (1)", "Spine (1)", "Spine", true, "SpineGoal", "Hip"}},
          {"HipGoal", "ThighGoal", "FootGoal", "ArmGoal", "SpineGoal", "SpineGoal"}};
}

BoneAfter &bone(RigExpectation &rig, const std::string &before) {
  for (BoneAfter &b : rig.bones) {
    if (b.before == before) {
      return b;
    }
  }
  ADD_FAILURE() << "no bone " << before;
  return rig.bones.front();
}

struct OptionCase {
  const char *name;
  std::map<std::string, bool> options;
  std::function<void(RigExpectation &)> change; // from allOn()
  std::vector<std::string> absent;              // no command begins with these

  // The options changed from all on (the test's name says the case).
  friend void PrintTo(const OptionCase &c, std::ostream *os) {
    if (c.options.empty())
      *os << "all on";
    for (const auto &[option, on] : c.options)
      *os << (option == c.options.begin()->first ? "" : " ") << option << "=" << (on ? 1 : 0);
  }
};

const std::vector<OptionCase> &optionCases() {
  static const std::vector<OptionCase> cases = {
      {"AllOn", {}, [](RigExpectation &) {}, {}},
      // Shown and remembered, consulted by no rule.
      {"NoGoalFlagAndGoalFlagOff",
       {{"noGoalFlag", false}, {"goalFlag", false}},
       [](RigExpectation &) {},
       {}},
      // No goals at all; dummies, deactivation and renaming still happen.
      {"GoalAtEachTipOff",
       {{"goalAtEachTip", false}},
       [](RigExpectation &rig) {
         for (BoneAfter &b : rig.bones) {
           b.goal.clear();
           b.goalParent.clear();
         }
         rig.nulls.clear();
       },
       {"AddChildBone", "AddNull", "GoalItem", "FullTimeIK"}},
      // Each null at the base of its bone, which holds the goal itself.
      {"InsertGoalBonesOff",
       {{"insertGoalBones", false}},
       [](RigExpectation &rig) { rig.goalBones = false; },
       {"AddChildBone", "BoneRestLength", "BoneStrength"}},
      {"OptimizeGoalParentsOff",
       {{"optimizeGoalParents", false}},
       [](RigExpectation &rig) {
         for (BoneAfter &b : rig.bones) {
           if (!b.goal.empty()) {
             b.goalParent = "Rig";
           }
         }
       },
       {}},
      {"FullTimeIKOff",
       {{"fullTimeIK", false}},
       [](RigExpectation &rig) { rig.fullTimeIK = false; },
       {"FullTimeIK"}},
      {"DeactivateFlaggedOff",
       {{"deactivateFlagged", false}},
       [](RigExpectation &rig) { bone(rig, "Tail_I").active = true; },
       {"BoneActive"}},
      // Names keep their flags; goals are still named after the base names.
      {"StripNameFlagsOff",
       {{"stripNameFlags", false}},
       [](RigExpectation &rig) {
         bone(rig, "Foot_G").after = "Foot_G";
         bone(rig, "Toe_N").after = "Toe_N";
         bone(rig, "Toe_N").parent = "Foot_G";
         bone(rig, "Tail_I").after = "Tail_I";
         bone(rig, "Spine_G").after = "Spine_G";
         bone(rig, "Spine (1)").parent = "Spine_G";
       },
       {"Rename"}},
      // Chest_F is an ordinary bone named Chest, a chain end.
      {"FloatingDummiesOff",
       {{"floatingDummies", false}},
       [](RigExpectation &rig) {
         rig.bones.insert(rig.bones.begin() + 5,
                          {"Chest_F", "Chest", "Hip", true, "ChestGoal", "Hip"});
         bone(rig, "Arm").parent = "Chest";
         bone(rig, "Arm").goalParent = "Chest";
         rig.nulls = {"HipGoal", "ThighGoal", "FootGoal", "ChestGoal",
                      "ArmGoal", "SpineGoal", "SpineGoal"};
       },
       {"ClearSelected"}},
  };
  return cases;
}

class RigOptionsTest : public testkit::RigTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(RigOptionsTest, Rig) {
  const OptionCase &c = GetParam();
  RigExpectation expected = allOn();
  c.change(expected);
  const standin::Scene before = testkit::fixtureScene("rig_options.json");
  const standin::RunResult run = runScene(before, testkit::optionsWith(c.options));
  testkit::expectCleanRun(run);
  testkit::expectRig(before, scene(), expected);
  for (const std::string &line : run.transcript) {
    for (const std::string &prefix : c.absent) {
      EXPECT_NE(line.rfind(prefix, 0), 0u) << line;
    }
  }
}

// Options are kept across activations of one load: a second run with no changes in its
// panel script keeps what the first one set.
TEST_F(RigOptionsTest, KeptForTheNextActivation) {
  const standin::Scene before = testkit::fixtureScene("rig_options.json");
  runScene(before, testkit::optionsWith({{"fullTimeIK", false}}));

  standin::Host host(before);
  standin::RunSetup setup; // OK without touching a toggle
  const standin::RunResult run = host.activate(module(), setup);
  testkit::expectCleanRun(run);
  RigExpectation expected = allOn();
  expected.fullTimeIK = false;
  testkit::expectRig(before, host.scene(), expected);
}

INSTANTIATE_TEST_SUITE_P(Options, RigOptionsTest, ::testing::ValuesIn(optionCases()),
                         [](const ::testing::TestParamInfo<OptionCase> &testCase) {
                           return std::string(testCase.param.name);
                         });

} // namespace
