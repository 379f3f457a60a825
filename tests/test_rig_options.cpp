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
  return {
      .object = "Rig",
      .bones =
          {{.before = "Hip", .parent = "Rig", .goal = "HipGoal", .goalParent = "Rig"},
           {.before = "Thigh (1)", .parent = "Hip"},
           {.before = "Thigh (2)", .parent = "Thigh (1)", .goal = "ThighGoal", .goalParent = "Hip"},
           {.before = "Foot_G",
            .after = "Foot",
            .parent = "Thigh (2)",
            .goal = "FootGoal",
            .goalParent = "Thigh (2)"},
           {.before = "Toe_N", .after = "Toe", .parent = "Foot"},
           {.before = "Arm", .parent = "Hip", .goal = "ArmGoal", .goalParent = "Hip"},
           {.before = "Tail_I", .after = "Tail", .parent = "Hip", .active = false},
           {.before = "Spine_G",
            .after = "Spine",
            .parent = "Hip",
            .goal = "SpineGoal",
            .goalParent = "Hip"},
           {.before = "Spine (1)", .parent = "Spine", .goal = "SpineGoal", .goalParent = "Hip"}},
      .nulls = {"HipGoal", "ThighGoal", "FootGoal", "ArmGoal", "SpineGoal", "SpineGoal"}};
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
  std::map<std::string, bool> options{};
  std::function<void(RigExpectation &)> change = [](RigExpectation &) {}; // from allOn()
  std::vector<std::string> absent{}; // no command begins with these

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
      {.name = "AllOn"},
      // Shown and remembered, consulted by no rule.
      {.name = "NoGoalFlagAndGoalFlagOff", .options = {{"noGoalFlag", false}, {"goalFlag", false}}},
      // No goals at all; dummies, deactivation and renaming still happen.
      {.name = "GoalAtEachTipOff",
       .options = {{"goalAtEachTip", false}},
       .change =
           [](RigExpectation &rig) {
             for (BoneAfter &b : rig.bones) {
               b.goal.clear();
               b.goalParent.clear();
             }
             rig.nulls.clear();
           },
       .absent = {"AddChildBone", "AddNull", "GoalItem", "FullTimeIK"}},
      // Each null at the base of its bone, which holds the goal itself.
      {.name = "InsertGoalBonesOff",
       .options = {{"insertGoalBones", false}},
       .change = [](RigExpectation &rig) { rig.goalBones = false; },
       .absent = {"AddChildBone", "BoneRestLength", "BoneStrength"}},
      {.name = "OptimizeGoalParentsOff",
       .options = {{"optimizeGoalParents", false}},
       .change =
           [](RigExpectation &rig) {
             for (BoneAfter &b : rig.bones) {
               if (!b.goal.empty()) {
                 b.goalParent = "Rig";
               }
             }
           }},
      {.name = "FullTimeIKOff",
       .options = {{"fullTimeIK", false}},
       .change = [](RigExpectation &rig) { rig.fullTimeIK = false; },
       .absent = {"FullTimeIK"}},
      {.name = "DeactivateFlaggedOff",
       .options = {{"deactivateFlagged", false}},
       .change = [](RigExpectation &rig) { bone(rig, "Tail_I").active = true; },
       .absent = {"BoneActive"}},
      // Names keep their flags; goals are still named after the base names.
      {.name = "StripNameFlagsOff",
       .options = {{"stripNameFlags", false}},
       .change =
           [](RigExpectation &rig) {
             bone(rig, "Foot_G").after = "Foot_G";
             bone(rig, "Toe_N").after = "Toe_N";
             bone(rig, "Toe_N").parent = "Foot_G";
             bone(rig, "Tail_I").after = "Tail_I";
             bone(rig, "Spine_G").after = "Spine_G";
             bone(rig, "Spine (1)").parent = "Spine_G";
           },
       .absent = {"Rename"}},
      // Chest_F is an ordinary bone named Chest, a chain end.
      {.name = "FloatingDummiesOff",
       .options = {{"floatingDummies", false}},
       .change =
           [](RigExpectation &rig) {
             rig.bones.insert(rig.bones.begin() + 5, {.before = "Chest_F",
                                                      .after = "Chest",
                                                      .parent = "Hip",
                                                      .goal = "ChestGoal",
                                                      .goalParent = "Hip"});
             bone(rig, "Arm").parent = "Chest";
             bone(rig, "Arm").goalParent = "Chest";
             rig.nulls = {"HipGoal", "ThighGoal", "FootGoal", "ChestGoal",
                          "ArmGoal", "SpineGoal", "SpineGoal"};
           },
       .absent = {"ClearSelected"}},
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
                         testkit::NamedByName{});

} // namespace
