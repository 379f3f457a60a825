// The rig from existing bones: the planning examples and the construction example run
// through the built module in the stand-in, checked in the scene the run leaves.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/rig_check.h"
#include "tests/support/rig_run.h"

namespace {

using testkit::BoneAfter;
using testkit::RigExpectation;

class RigGoals : public testkit::RigTest {
protected:
  // Runs the fixture with the options and checks the rig it leaves.
  standin::RunResult check(const std::string &fixture, const std::map<std::string, bool> &changes,
                           const RigExpectation &expected) {
    const standin::Scene before = testkit::fixtureScene(fixture);
    standin::RunResult run = runScene(before, testkit::optionsWith(changes));
    testkit::expectCleanRun(run);
    testkit::expectRig(before, scene(), expected);
    return run;
  }
};

// Hip, Thigh (1), Thigh (2), Foot_G, Toe_N in a chain: goals at Hip, the last Thigh and Foot.
TEST_F(RigGoals, ChainWithSharedNames) {
  check("rig_goals_chain.json", {},
        {"Leg",
         {{"Hip", "Hip", "Leg", true, "HipGoal", "Leg"},
          {"Thigh (1)", "Thigh (1)", "Hip", true, "", ""},
          {"Thigh (2)", "Thigh (2)", "Thigh (1)", true, "ThighGoal", "Hip"},
          {"Foot_G", "Foot", "Thigh (2)", true, "FootGoal", "Thigh (2)"},
          {"Toe_N", "Toe", "Foot", true, "", ""}},
         {"HipGoal", "ThighGoal", "FootGoal"}});
}

// The same chain without goals at the tips: no goal at all, Foot_G included; flags still go.
TEST_F(RigGoals, ChainWithoutGoalAtEachTip) {
  const standin::RunResult run = check("rig_goals_chain.json", {{"goalAtEachTip", false}},
                                       {"Leg",
                                        {{"Hip", "Hip", "Leg", true, "", ""},
                                         {"Thigh (1)", "Thigh (1)", "Hip", true, "", ""},
                                         {"Thigh (2)", "Thigh (2)", "Thigh (1)", true, "", ""},
                                         {"Foot_G", "Foot", "Thigh (2)", true, "", ""},
                                         {"Toe_N", "Toe", "Foot", true, "", ""}},
                                        {}});
  for (const std::string &line : run.transcript) {
    EXPECT_EQ(line.find("Goal"), std::string::npos) << line;
    EXPECT_NE(line, "FullTimeIK");
  }
}

// Body with a floating dummy Arm_F over Hand, and Tail_I: the dummy goes, Hand moves up to
// Body in place, Tail is made inactive.
TEST_F(RigGoals, FloatingDummyAndInactiveBone) {
  check("rig_goals_dummy.json", {},
        {"Figure",
         {{"Body", "Body", "Figure", true, "BodyGoal", "Figure"},
          // HandGoal hung on Arm_F, and went to Arm_F's parent when the dummy was cleared.
          {"Hand", "Hand", "Body", true, "HandGoal", "Body"},
          {"Tail_I", "Tail", "Body", false, "", ""}},
         {"BodyGoal", "HandGoal"}});
}

// The same bones without floating dummies: Arm is an ordinary chain end with a goal.
TEST_F(RigGoals, DummyFlagIgnoredWithoutFloatingDummies) {
  check("rig_goals_dummy.json", {{"floatingDummies", false}},
        {"Figure",
         {{"Body", "Body", "Figure", true, "BodyGoal", "Figure"},
          {"Arm_F", "Arm", "Body", true, "ArmGoal", "Body"},
          {"Hand", "Hand", "Arm", true, "HandGoal", "Arm"},
          {"Tail_I", "Tail", "Body", false, "", ""}},
         {"BodyGoal", "ArmGoal", "HandGoal"}});
}

// A "_F" bone on the object itself is no dummy: it is planned like a plain bone.
TEST_F(RigGoals, RootDummyFlagIsAPlainBone) {
  check("rig_goals_root_dummy.json", {},
        {"Totem",
         {{"Root_F", "Root", "Totem", true, "RootGoal", "Totem"},
          {"Neck", "Neck", "Root", true, "NeckGoal", "Root"}},
         {"RootGoal", "NeckGoal"}});
}

// Spine (2) has Spine_N and Arm below it: one child shares its base name, so no goal; Spine_N
// is a chain end that asks for none. Only Arm gets a goal, hung on Spine (2).
TEST_F(RigGoals, ChildSharingTheBaseNameTakesTheGoalAway) {
  check("rig_goals_shared_name.json", {},
        {"Torso",
         {{"Spine (1)", "Spine (1)", "Torso", true, "", ""},
          {"Spine (2)", "Spine (2)", "Spine (1)", true, "", ""},
          {"Spine_N", "Spine", "Spine (2)", true, "", ""},
          {"Arm", "Arm", "Spine (2)", true, "ArmGoal", "Spine (2)"}},
         {"ArmGoal"}});
}

// Body, Arm_F, Hand, Tail_I with every option on: the whole transcript, command by command.
TEST_F(RigGoals, ConstructionCommandByCommand) {
  const standin::RunResult run = check("rig_goals_dummy.json", {},
                                       {"Figure",
                                        {{"Body", "Body", "Figure", true, "BodyGoal", "Figure"},
                                         {"Hand", "Hand", "Body", true, "HandGoal", "Body"},
                                         {"Tail_I", "Tail", "Body", false, "", ""}},
                                        {"BodyGoal", "HandGoal"}});
  // Object 10000000; bones Body 40000000, Arm_F 40010000, Hand 40020000, Tail_I 40030000;
  // goal bones BodyGoalBone 40040000, HandGoalBone 40050000; nulls 10000001, 10000002.
  const std::vector<std::string> expected = {
      "SelectItem 10000000",
      // IK controllers
      "SelectItem 40000000", "HController 3", "PController 3", "BController 3",
      "SelectItem 40010000", "HController 3", "PController 3", "BController 3",
      "SelectItem 40020000", "HController 3", "PController 3", "BController 3",
      "SelectItem 40030000", "HController 3", "PController 3", "BController 3",
      // planning
      "EditBones", "SelectItem 40010000", "Rename Arm", "SelectItem 40030000", "Rename Tail",
      // goal bones
      "SelectItem 40000000", "AddChildBone BodyGoalBone", "BoneRestLength 0", "BoneStrength 0",
      "SelectItem 40020000", "AddChildBone HandGoalBone", "BoneRestLength 0", "BoneStrength 0",
      // goal nulls, depth first
      "EditObjects", "AddNull BodyGoal", "Position 10.000000 1.000000 2.000000", "CreateKey 0",
      "ParentItem 10000000", "EditBones", "SelectItem 40040000", "GoalItem 10000001", "FullTimeIK",
      "EditObjects", "AddNull HandGoal", "Position 10.000000 1.000000 3.500000", "CreateKey 0",
      "ParentItem 40010000", "EditBones", "SelectItem 40050000", "GoalItem 10000002", "FullTimeIK",
      "EditBones",
      // Hand past the dummy, Tail inactive, the dummy cleared
      "SelectItem 40020000", "ParentItem 40000000", "RecordRestPosition", "SelectItem 40030000",
      "BoneActive", "AutoConfirm 1", "SelectItem 40010000", "ClearSelected", "AutoConfirm 0",
      // the run's end
      "EditObjects", "AddToSelection 10000000"};
  EXPECT_EQ(testkit::joined(run.transcript), testkit::joined(expected));
}

} // namespace
