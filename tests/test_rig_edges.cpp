// The rig's edge cases: dummies in any order and below each other, names of every kind of
// byte, names the command channel cannot carry, an object without bones, a deep chain.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/rig_check.h"
#include "tests/support/rig_run.h"

namespace {

using testkit::BoneAfter;
using testkit::RigExpectation;

class RigEdges : public testkit::RigTest {
protected:
  standin::RunResult run(const standin::Scene &before, standin::Scene &after,
                         const std::map<std::string, bool> &changes = {}) {
    standin::RunResult result = runScene(before, testkit::optionsWith(changes));
    after = scene();
    testkit::expectCleanRun(result);
    return result;
  }
};

// From the last line equal to first to the end.
std::vector<std::string> tailFrom(const std::vector<std::string> &lines, const std::string &first) {
  const auto last = std::find(lines.rbegin(), lines.rend(), first);
  if (last == lines.rend()) {
    ADD_FAILURE() << "no line " << first;
    return {};
  }
  return {last.base() - 1, lines.end()};
}

std::size_t countOf(const std::vector<std::string> &lines, const std::string &line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Three dummies spread over the host order of the second object, a child before its parent:
// they go from the highest ID down, and only they go. The unselected first object is left
// alone, its own "_F" bone included.
TEST_F(RigEdges, DummiesClearedFromTheHighestId) {
  const standin::Scene before = testkit::fixtureScene("rig_dummies_order.json");
  standin::Scene after;
  const standin::RunResult result = run(before, after);
  testkit::expectRig(
      before, after,
      {.object = "Puppet",
       .bones = {{.before = "Finger", .parent = "Arm", .goal = "FingerGoal", .goalParent = "Arm"},
                 {.before = "Root", .parent = "Puppet", .goal = "RootGoal", .goalParent = "Puppet"},
                 {.before = "Leg", .parent = "Root", .goal = "LegGoal", .goalParent = "Root"},
                 {.before = "Arm", .parent = "Root", .goal = "ArmGoal", .goalParent = "Root"}},
       .nulls = {"RootGoal", "ArmGoal", "FingerGoal", "LegGoal"}});
  // Puppet is object 10000001: Palm_F 40020001, Hip_F 40050001, Neck_F 40060001. Before
  // each goes, what hangs on it moves to the bone above: Neck_F holds nothing; Hip_F holds
  // Leg 40030001 and LegGoal 10000005 (to Root 40010001); Palm_F holds Finger 40000001 and
  // FingerGoal 10000004 (to Arm 40040001).
  EXPECT_EQ(testkit::joined(testkit::between(result.transcript, "AutoConfirm 1", "AutoConfirm 0")),
            testkit::joined({"AutoConfirm 1", "SelectItem 40060001", "ClearSelected",
                             "SelectItem 40030001", "ParentItem 40010001", "RecordRestPosition",
                             "SelectItem 10000005", "ParentItem 40010001", "SelectItem 40050001",
                             "ClearSelected", "SelectItem 40000001", "ParentItem 40040001",
                             "RecordRestPosition", "SelectItem 10000004", "ParentItem 40040001",
                             "SelectItem 40020001", "ClearSelected", "AutoConfirm 0"}));

  const standin::Item &stick =
      after.items[static_cast<std::size_t>(testkit::item(after, "Stick_F"))];
  EXPECT_EQ(stick.controllers, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(stick.goal, standin::kNoItem);
}

// A, B_F, C_F, D: C_F goes first, and what hangs on it (D and DGoal) moves straight to A,
// the nearest ancestor that stays; then B_F, which holds nothing by then. D ends on A where
// it was in the world.
TEST_F(RigEdges, DummyBelowADummy) {
  const standin::Scene before = testkit::fixtureScene("rig_dummies_nested.json");
  standin::Scene after;
  const standin::RunResult result = run(before, after);
  testkit::expectRig(
      before, after,
      {.object = "Chain",
       .bones = {{.before = "A", .parent = "Chain", .goal = "AGoal", .goalParent = "Chain"},
                 // DGoal hung on C_F, then on A before C_F went.
                 {.before = "D", .parent = "A", .goal = "DGoal", .goalParent = "A"}},
       .nulls = {"AGoal", "DGoal"}});
  EXPECT_EQ(testkit::joined(tailFrom(result.transcript, "EditBones")),
            testkit::joined({"EditBones", "AutoConfirm 1", "SelectItem 40030000",
                             "ParentItem 40000000", "RecordRestPosition", "SelectItem 10000002",
                             "ParentItem 40000000", "SelectItem 40020000", "ClearSelected",
                             "SelectItem 40010000", "ClearSelected", "AutoConfirm 0", "EditObjects",
                             "AddToSelection 10000000"}));
}

// Shift-JIS names (one with the trail byte 0x5C), names with spaces and duplicate numbers:
// base names, renames and goal names keep every byte.
TEST_F(RigEdges, NamesPassByteForByte) {
  const std::string spine = "\x94w\x8d\x9c";    // 背骨
  const std::string arm = "\x8d\xb6 \x98r";     // 左 腕
  const std::string sword = "\x83\\\x81[\x83h"; // ソード
  const std::string tail = "\x90K\x94\xf6";     // 尻尾
  const std::string leg = "\x89"
                          "E \x91\xab"; // 右 足
  const standin::Scene before = testkit::fixtureScene("rig_names_bytes.json");
  standin::Scene after;
  const standin::RunResult result = run(before, after);
  testkit::expectRig(
      before, after,
      {.object = "Doll",
       .bones = {{.before = spine + " (1)", .parent = "Doll"},
                 {.before = spine + " (2)",
                  .parent = spine + " (1)",
                  .goal = spine + "Goal",
                  .goalParent = "Doll"},
                 {.before = arm + "_G",
                  .after = arm,
                  .parent = spine + " (2)",
                  .goal = arm + "Goal",
                  .goalParent = spine + " (2)"},
                 {.before = sword + "_N", .after = sword, .parent = arm},
                 {.before = tail + "_I", .after = tail, .parent = spine + " (1)", .active = false},
                 {.before = "Left Hand", .parent = arm, .goal = "Left HandGoal", .goalParent = arm},
                 {.before = leg + " (3)",
                  .parent = spine + " (2)",
                  .goal = leg + "Goal",
                  .goalParent = spine + " (2)"}},
       .nulls = {spine + "Goal", arm + "Goal", "Left HandGoal", leg + "Goal"}});
  for (const std::string &line : std::vector<std::string>{
           "Rename " + arm, "Rename " + sword, "Rename " + tail, "AddChildBone " + arm + "GoalBone",
           "AddNull " + arm + "Goal", "AddChildBone Left HandGoalBone", "AddNull Left HandGoal",
           "AddNull " + leg + "Goal"}) {
    EXPECT_EQ(countOf(result.transcript, line), 1u) << line;
  }
}

// An object without bones: only the phases' fixed commands.
TEST_F(RigEdges, ObjectWithoutBones) {
  const standin::Scene before = testkit::fixtureScene("rig_empty_object.json");
  standin::Scene after;
  const standin::RunResult result = run(before, after);
  EXPECT_EQ(testkit::joined(result.transcript),
            testkit::joined({"SelectItem 10000000", "EditBones", "EditBones", "AutoConfirm 1",
                             "AutoConfirm 0", "EditObjects", "AddToSelection 10000000"}));
  EXPECT_EQ(after.objects.size(), 1u);
}

// Names with a control byte cannot go into a command: their renames, goal bones and goal
// nulls are skipped, with the commands that would act on what they made; the selections
// and the children's goals still go out.
TEST_F(RigEdges, NamesWithControlBytes) {
  const standin::Scene before = testkit::fixtureScene("rig_names_unsendable.json");
  standin::Scene after;
  const standin::RunResult result = run(before, after);
  testkit::expectRig(before, after,
                     {.object = "Broken",
                      .bones = {{.before = "Arm\x01_G", .parent = "Broken"},
                                {.before = "Hand",
                                 .parent = "Arm\x01_G",
                                 .goal = "HandGoal",
                                 .goalParent = "Arm\x01_G"},
                                {.before = "Tail\x7f_I", .parent = "Arm\x01_G", .active = false},
                                {.before = "Leg\tBone", .parent = "Broken"}},
                      .nulls = {"HandGoal"}});
  // Arm 40000000, Hand 40010000, Tail 40020000, Leg 40030000; HandGoalBone 40040000.
  EXPECT_EQ(testkit::joined(result.transcript),
            testkit::joined({"SelectItem 10000000",
                             "SelectItem 40000000",
                             "HController 3",
                             "PController 3",
                             "BController 3",
                             "SelectItem 40010000",
                             "HController 3",
                             "PController 3",
                             "BController 3",
                             "SelectItem 40020000",
                             "HController 3",
                             "PController 3",
                             "BController 3",
                             "SelectItem 40030000",
                             "HController 3",
                             "PController 3",
                             "BController 3",
                             "EditBones",
                             "SelectItem 40000000", // its rename cannot be sent
                             "SelectItem 40020000", // nor this one
                             "SelectItem 40000000", // no goal bone for Arm
                             "SelectItem 40010000",
                             "AddChildBone HandGoalBone",
                             "BoneRestLength 0",
                             "BoneStrength 0",
                             "SelectItem 40030000", // no goal bone for Leg
                             "EditObjects",         // no goal null for Arm
                             "EditObjects",
                             "AddNull HandGoal",
                             "Position 0.000000 0.000000 2.000000",
                             "CreateKey 0",
                             "ParentItem 40000000",
                             "EditBones",
                             "SelectItem 40040000",
                             "GoalItem 10000001",
                             "FullTimeIK",
                             "EditObjects", // no goal null for Leg
                             "EditBones",
                             "SelectItem 40020000",
                             "BoneActive",
                             "AutoConfirm 1",
                             "AutoConfirm 0",
                             "EditObjects",
                             "AddToSelection 10000000"}));
}

// A "_G" bone whose base name is L characters long, with a child Tip. "AddChildBone %sGoalBone"
// fits up to 234, "AddNull %sGoal" up to 243, "Rename %s" up to 248.
class LongNames : public RigEdges, public ::testing::WithParamInterface<int> {};

TEST_P(LongNames, CommandsThatDoNotFitAreSkipped) {
  const auto length = static_cast<std::size_t>(GetParam());
  std::string base;
  for (std::size_t i = 0; i < length; ++i) {
    base += static_cast<char>('a' + i % 26);
  }
  const bool renamed = length <= 248, goalNull = length <= 243, goalBone = length <= 234;
  const std::string name = renamed ? base : base + "_G";
  const standin::Scene before = testkit::chainScene({{base + "_G", -1}, {"Tip", 0}});
  standin::Scene after;
  const standin::RunResult result = run(before, after);

  BoneAfter longBone{.before = base + "_G",
                     .after = name,
                     .parent = "Rig",
                     .goal = goalNull ? base + "Goal" : "",
                     .goalParent = "Rig"};
  longBone.goalBone = goalBone;
  RigExpectation expected{
      .object = "Rig",
      .bones = {longBone, {.before = "Tip", .parent = name, .goal = "TipGoal", .goalParent = name}},
      .nulls = {}};
  if (goalNull) {
    expected.nulls.push_back(base + "Goal");
  }
  expected.nulls.push_back("TipGoal");
  testkit::expectRig(before, after, expected);

  const auto &t = result.transcript;
  EXPECT_EQ(countOf(t, "Rename " + base), renamed ? 1u : 0u);
  EXPECT_EQ(countOf(t, "AddChildBone " + base + "GoalBone"), goalBone ? 1u : 0u);
  EXPECT_EQ(countOf(t, "BoneRestLength 0"), goalBone ? 2u : 1u);
  EXPECT_EQ(countOf(t, "BoneStrength 0"), goalBone ? 2u : 1u);
  EXPECT_EQ(countOf(t, "AddNull " + base + "Goal"), goalNull ? 1u : 0u);
  EXPECT_EQ(countOf(t, "EditObjects"), 3u); // both goals tried, and the run's end
  EXPECT_EQ(countOf(t, "CreateKey 0"), goalNull ? 2u : 1u);
  EXPECT_EQ(countOf(t, "FullTimeIK"), goalNull ? 2u : 1u);
  // Controllers, rename, goal bone, and the goal when the bone holds it itself.
  EXPECT_EQ(countOf(t, "SelectItem 40000000"), goalNull && !goalBone ? 4u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongNames, ::testing::Values(234, 235, 243, 244, 248, 249, 300));

// Base names are held whole: two names that first differ after 100 characters differ.
TEST_F(RigEdges, BaseNamesAreNotCut) {
  const std::string stem(100, 'n');
  const standin::Scene before = testkit::chainScene({{stem + "X", -1}, {stem + "Y_N", 0}});
  standin::Scene after;
  run(before, after);
  testkit::expectRig(
      before, after,
      {.object = "Rig",
       .bones =
           {{.before = stem + "X", .parent = "Rig", .goal = stem + "XGoal", .goalParent = "Rig"},
            {.before = stem + "Y_N", .after = stem + "Y", .parent = stem + "X"}},
       .nulls = {stem + "XGoal"}});
}

// 5,000 bones in one chain, in runs of 50 that share a base name: the phases walk the whole
// depth without recursion, and each run's last bone gets a goal hung on the run above.
// (Fewer goals than bones: the stand-in's world positions cost the chain's depth each.)
TEST_F(RigEdges, DeepChain) {
  constexpr int kDepth = 5000, kRun = 50;
  std::vector<testkit::BoneSpec> specs;
  for (int i = 0; i < kDepth; ++i) {
    specs.push_back(
        {"S" + std::to_string(i / kRun) + " (" + std::to_string(i % kRun) + ")", i - 1});
  }
  const standin::Scene before = testkit::chainScene(specs);
  standin::Scene after;
  run(before, after);
  const standin::Item &object = after.items[static_cast<std::size_t>(after.objects[0])];
  ASSERT_EQ(object.bones.size(), static_cast<std::size_t>(kDepth + kDepth / kRun));
  ASSERT_EQ(after.objects.size(), static_cast<std::size_t>(1 + kDepth / kRun));
  for (int k = 0; k < kDepth / kRun; ++k) {
    const std::string base = "S" + std::to_string(k);
    const standin::Handle bone = testkit::item(after, base + " (" + std::to_string(kRun - 1) + ")");
    const standin::Handle goalBone = testkit::item(after, base + "GoalBone");
    ASSERT_NE(goalBone, standin::kNoItem);
    const standin::Item &holder = after.items[static_cast<std::size_t>(goalBone)];
    EXPECT_EQ(holder.parent, bone) << base;
    ASSERT_NE(holder.goal, standin::kNoItem) << base;
    EXPECT_EQ(after.items[static_cast<std::size_t>(holder.goal)].name, base + "Goal");
    EXPECT_EQ(testkit::parentName(after, holder.goal),
              k == 0 ? "Rig" : "S" + std::to_string(k - 1) + " (" + std::to_string(kRun - 1) + ")");
    EXPECT_TRUE(holder.fullTimeIK) << base;
    EXPECT_LT(testkit::distance(after.worldPosition(holder.goal), before.tipWorldPosition(bone)),
              1e-6)
        << base;
  }
}

} // namespace
