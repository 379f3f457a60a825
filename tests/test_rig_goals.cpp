// The rig from existing bones: the goal choice examples and the construction example run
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

// rig_goals_dummy.json with every option on: Body with a floating dummy Arm_F over Hand,
// and Tail_I.
RigExpectation dummyFigure() {
  return {
      .object = "Figure",
      .bones = {{.before = "Body", .parent = "Figure", .goal = "BodyGoal", .goalParent = "Figure"},
                // HandGoal hung on Arm_F, and went to Arm_F's parent when the dummy was cleared.
                {.before = "Hand", .parent = "Body", .goal = "HandGoal", .goalParent = "Body"},
                {.before = "Tail_I", .after = "Tail", .parent = "Body", .active = false}},
      .nulls = {"BodyGoal", "HandGoal"}};
}

// One fixture run with the options, and the rig it must leave.
struct GoalCase {
  const char *name;
  const char *fixture;
  std::map<std::string, bool> options{}; // changed from all on
  RigExpectation expected;

  friend void PrintTo(const GoalCase &c, std::ostream *os) {
    *os << c.fixture;
    for (const auto &[option, on] : c.options)
      *os << " " << option << "=" << (on ? 1 : 0);
  }
};

const std::vector<GoalCase> &goalCases() {
  static const std::vector<GoalCase> cases = {
      // Hip, Thigh (1), Thigh (2), Foot_G, Toe_N in a chain: goals at Hip, the last Thigh and Foot.
      {.name = "ChainWithSharedNames",
       .fixture = "rig_goals_chain.json",
       .expected =
           {.object = "Leg",
            .bones = {{.before = "Hip", .parent = "Leg", .goal = "HipGoal", .goalParent = "Leg"},
                      {.before = "Thigh (1)", .parent = "Hip"},
                      {.before = "Thigh (2)",
                       .parent = "Thigh (1)",
                       .goal = "ThighGoal",
                       .goalParent = "Hip"},
                      {.before = "Foot_G",
                       .after = "Foot",
                       .parent = "Thigh (2)",
                       .goal = "FootGoal",
                       .goalParent = "Thigh (2)"},
                      {.before = "Toe_N", .after = "Toe", .parent = "Foot"}},
            .nulls = {"HipGoal", "ThighGoal", "FootGoal"}}},
      // Body with a floating dummy Arm_F over Hand, and Tail_I: the dummy goes, Hand moves up to
      // Body in place, Tail is made inactive.
      {.name = "FloatingDummyAndInactiveBone",
       .fixture = "rig_goals_dummy.json",
       .expected = dummyFigure()},
      // The same bones without floating dummies: Arm is an ordinary chain end with a goal.
      {.name = "DummyFlagIgnoredWithoutFloatingDummies",
       .fixture = "rig_goals_dummy.json",
       .options = {{"floatingDummies", false}},
       .expected =
           {.object = "Figure",
            .bones =
                {{.before = "Body", .parent = "Figure", .goal = "BodyGoal", .goalParent = "Figure"},
                 {.before = "Arm_F",
                  .after = "Arm",
                  .parent = "Body",
                  .goal = "ArmGoal",
                  .goalParent = "Body"},
                 {.before = "Hand", .parent = "Arm", .goal = "HandGoal", .goalParent = "Arm"},
                 {.before = "Tail_I", .after = "Tail", .parent = "Body", .active = false}},
            .nulls = {"BodyGoal", "ArmGoal", "HandGoal"}}},
      // A "_F" bone on the object itself is no dummy: its goal is chosen as a plain bone's.
      {.name = "RootDummyFlagIsAPlainBone",
       .fixture = "rig_goals_root_dummy.json",
       .expected = {.object = "Totem",
                    .bones = {{.before = "Root_F",
                               .after = "Root",
                               .parent = "Totem",
                               .goal = "RootGoal",
                               .goalParent = "Totem"},
                              {.before = "Neck",
                               .parent = "Root",
                               .goal = "NeckGoal",
                               .goalParent = "Root"}},
                    .nulls = {"RootGoal", "NeckGoal"}}},
      // Spine (2) has Spine_N and Arm below it: one child shares its base name, so no goal; Spine_N
      // is a chain end that asks for none. Only Arm gets a goal, hung on Spine (2).
      {.name = "ChildSharingTheBaseNameTakesTheGoalAway",
       .fixture = "rig_goals_shared_name.json",
       .expected = {.object = "Torso",
                    .bones = {{.before = "Spine (1)", .parent = "Torso"},
                              {.before = "Spine (2)", .parent = "Spine (1)"},
                              {.before = "Spine_N", .after = "Spine", .parent = "Spine (2)"},
                              {.before = "Arm",
                               .parent = "Spine (2)",
                               .goal = "ArmGoal",
                               .goalParent = "Spine (2)"}},
                    .nulls = {"ArmGoal"}}},
  };
  return cases;
}

class RigGoalTable : public RigGoals, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(RigGoalTable, Rig) {
  check(GetParam().fixture, GetParam().options, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, RigGoalTable, ::testing::ValuesIn(goalCases()),
                         testkit::NamedByName{});

// The same chain without goals at the tips: no goal at all, Foot_G included; flags still go.
TEST_F(RigGoals, ChainWithoutGoalAtEachTip) {
  const standin::RunResult run =
      check("rig_goals_chain.json", {{"goalAtEachTip", false}},
            {.object = "Leg",
             .bones = {{.before = "Hip", .parent = "Leg"},
                       {.before = "Thigh (1)", .parent = "Hip"},
                       {.before = "Thigh (2)", .parent = "Thigh (1)"},
                       {.before = "Foot_G", .after = "Foot", .parent = "Thigh (2)"},
                       {.before = "Toe_N", .after = "Toe", .parent = "Foot"}},
             .nulls = {}});
  for (const std::string &line : run.transcript) {
    EXPECT_EQ(line.find("Goal"), std::string::npos) << line;
    EXPECT_NE(line, "FullTimeIK");
  }
}

// Body, Arm_F, Hand, Tail_I with every option on: the whole transcript, command by command.
TEST_F(RigGoals, ConstructionCommandByCommand) {
  const standin::RunResult run = check("rig_goals_dummy.json", {}, dummyFigure());
  // Object 10000000; bones Body 40000000, Arm_F 40010000, Hand 40020000, Tail_I 40030000;
  // goal bones BodyGoalBone 40040000, HandGoalBone 40050000; nulls 10000001, 10000002.
  const std::vector<std::string> expected = {
      "SelectItem 10000000",
      // IK controllers
      "SelectItem 40000000", "HController 3", "PController 3", "BController 3",
      "SelectItem 40010000", "HController 3", "PController 3", "BController 3",
      "SelectItem 40020000", "HController 3", "PController 3", "BController 3",
      "SelectItem 40030000", "HController 3", "PController 3", "BController 3",
      // choosing goals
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
      // Tail inactive; what hangs on the dummy (Hand, HandGoal) moves to Body; the dummy alone
      // is cleared
      "SelectItem 40030000", "BoneActive", "AutoConfirm 1", "SelectItem 40020000",
      "ParentItem 40000000", "RecordRestPosition", "SelectItem 10000002", "ParentItem 40000000",
      "SelectItem 40010000", "ClearSelected", "AutoConfirm 0",
      // the run's end
      "EditObjects", "AddToSelection 10000000"};
  EXPECT_EQ(testkit::joined(run.transcript), testkit::joined(expected));
}

} // namespace
