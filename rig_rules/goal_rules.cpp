/*
 * Settles one bone's dummy and inactive states first, since the goal depends on them, then names
 * the reason from the same conditions.
 */
#include "rig_rules/goal_rules.h"

#include "rig_rules/bone_names.h"

namespace rules {

GoalChoice chooseGoal(const GoalOptions &options, std::int32_t flag, bool chainEnd,
                      bool parentBone) {
  GoalChoice choice;
  // A dummy needs a bone to hang its children on; one on the object is a plain bone.
  choice.floatingDummy = options.floatingDummies && flag == kFloatingDummy && parentBone;
  choice.deactivate = flag == kInactiveBone;
  // "_G" adds a goal in mid-chain, but only with goalAtEachTip on.
  const bool wanted = options.goalAtEachTip && (chainEnd || flag == kGoalWanted);
  choice.needsGoal = wanted && flag != kNoGoal && flag != kInactiveBone && !choice.floatingDummy;
  if (choice.needsGoal) {
    // A "_G" bone at a chain end reports GoalFlag, not ChainEnd.
    choice.reason = flag == kGoalWanted ? GoalReason::GoalFlag : GoalReason::ChainEnd;
  } else if (!options.goalAtEachTip) {
    choice.reason = GoalReason::OptionOff;
  } else if (choice.floatingDummy) {
    choice.reason = GoalReason::Dummy;
  } else if (flag == kNoGoal) {
    choice.reason = GoalReason::NoGoalFlag;
  } else if (flag == kInactiveBone) {
    choice.reason = GoalReason::InactiveFlag;
  } else {
    // Only a bone that neither ends its chain nor carries "_G" gets here.
    choice.reason = GoalReason::ChainContinues;
  }
  return choice;
}

} // namespace rules
