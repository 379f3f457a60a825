// The goal choice of one bone, as the rig applies it and the plan says why: by flag, chain
// end, parent and the two options the choice reads.
#include <gtest/gtest.h>

#include "rig_rules/bone_names.h"
#include "rig_rules/goal_rules.h"

namespace {

using namespace rules;

TEST(RigRules, GoalChoiceByFlagChainEndParentAndOptions) {
  const struct {
    std::int32_t flag;
    bool chainEnd, parentBone, goalAtEachTip, floatingDummies;
    bool needsGoal, floatingDummy, deactivate;
    GoalReason reason;
  } cases[] = {
      {kPlainBone, true, true, true, true, true, false, false, GoalReason::ChainEnd},
      {kPlainBone, false, true, true, true, false, false, false, GoalReason::ChainContinues},
      {kPlainBone, true, true, false, true, false, false, false, GoalReason::OptionOff},
      {kFloatingDummy, true, true, true, true, false, true, false, GoalReason::Dummy},
      // No parent bone, or the option off: a plain bone.
      {kFloatingDummy, true, false, true, true, true, false, false, GoalReason::ChainEnd},
      {kFloatingDummy, true, true, true, false, true, false, false, GoalReason::ChainEnd},
      // "_G" mid-chain gets a goal, but only with goalAtEachTip on.
      {kGoalWanted, false, true, true, true, true, false, false, GoalReason::GoalFlag},
      {kGoalWanted, true, true, false, true, false, false, false, GoalReason::OptionOff},
      {kNoGoal, true, true, true, true, false, false, false, GoalReason::NoGoalFlag},
      {kInactiveBone, true, true, true, true, false, false, true, GoalReason::InactiveFlag},
      {kInactiveBone, true, true, false, true, false, false, true, GoalReason::OptionOff},
  };
  for (const auto &c : cases) {
    const GoalChoice choice =
        chooseGoal({c.goalAtEachTip, c.floatingDummies}, c.flag, c.chainEnd, c.parentBone);
    const std::string what = std::string("flag \"") + flagSuffix(c.flag) + "\"" +
                             (c.chainEnd ? " chain end" : "") + (c.parentBone ? " on a bone" : "") +
                             (c.goalAtEachTip ? "" : " goalAtEachTip=0") +
                             (c.floatingDummies ? "" : " floatingDummies=0");
    EXPECT_EQ(choice.needsGoal, c.needsGoal) << what;
    EXPECT_EQ(choice.floatingDummy, c.floatingDummy) << what;
    EXPECT_EQ(choice.deactivate, c.deactivate) << what;
    EXPECT_EQ(choice.reason, c.reason) << what;
  }
  // A flagged bone is renamed unless its name is only the flag.
  EXPECT_TRUE(renamesToBaseName(true, kNoGoal, 4));
  EXPECT_FALSE(renamesToBaseName(true, kNoGoal, 0));
  EXPECT_TRUE(keepsFlagOnlyName(true, kNoGoal, 0));
  EXPECT_FALSE(renamesToBaseName(true, kPlainBone, 4));
  EXPECT_FALSE(renamesToBaseName(false, kNoGoal, 4));
}

} // namespace
