// Which bones get IK goals, which are floating dummies or deactivated, which are renamed,
// and where a goal null hangs: each rule once, for the run that applies it and for the plan
// that says why.
#ifndef PELLION2_RIG_RULES_GOAL_RULES_H
#define PELLION2_RIG_RULES_GOAL_RULES_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace rules {

// Why a bone gets a goal, or why not.
enum class GoalReason : std::uint8_t {
  ChainEnd,       // no child shares its base name
  GoalFlag,       // "_G"
  ChainContinues, // a child shares its base name
  NoGoalFlag,     // "_N"
  InactiveFlag,   // "_I"
  Dummy,          // a floating dummy
  OptionOff,      // goalAtEachTip is off
};

struct GoalOptions {
  bool goalAtEachTip = true;
  bool floatingDummies = true;
};

// What the rules decide for one bone.
struct GoalChoice {
  bool needsGoal = false;
  bool floatingDummy = false; // cleared at the end; what hangs on it moves up
  bool deactivate = false;    // "_I", whatever deactivateFlagged says (the run reads that)
  GoalReason reason = GoalReason::ChainContinues;
};

// chainEnd: no child of the bone shares its base name; parentBone: its parent is a bone.
GoalChoice chooseGoal(const GoalOptions &options, std::int32_t flag, bool chainEnd,
                      bool parentBone);

// The child that continues the bone's chain: the first of its children (in table order)
// whose base name is the bone's; -1 when none does, which makes the bone a chain end.
// sameBaseName(child) compares a child's base name with the bone's.
template <class SameBaseName>
std::int32_t chainChildOf(std::span<const std::int32_t> children, SameBaseName sameBaseName) {
  for (const std::int32_t child : children) {
    if (sameBaseName(child)) {
      return child;
    }
  }
  return -1;
}

// Whether a bone is renamed to its base name: a flagged bone, when stripNameFlags is on. A
// name that is only a flag keeps it: the host would ask the animator for an empty one.
inline bool renamesToBaseName(bool stripNameFlags, std::int32_t flag, std::size_t baseLength) {
  return stripNameFlags && flag != 0 && baseLength != 0;
}
// A flagged bone left unrenamed because its base name is empty.
inline bool keepsFlagOnlyName(bool stripNameFlags, std::int32_t flag, std::size_t baseLength) {
  return stripNameFlags && flag != 0 && baseLength == 0;
}

// A bone that needs a goal gets a goal bone to hold it when insertGoalBones is on.
inline bool addsGoalBone(bool insertGoalBones, bool needsGoal) {
  return insertGoalBones && needsGoal;
}
// An "_I" bone is switched off only when deactivateFlagged is on.
inline bool switchesOff(bool deactivateFlagged, bool deactivate) {
  return deactivateFlagged && deactivate;
}

// The goal null of a bone hangs on the nearest ancestor whose base name differs from the
// bone's (with optimizeGoalParents on; else on the object). Carried down the tree: a child
// of a bone of another base name hangs on that bone, one of the same base name where that
// bone's own null hangs. -1 stands for the object.
inline std::int32_t goalParentOfChild(bool childSharesBaseName, std::int32_t bone,
                                      std::int32_t bonesGoalParent) {
  return childSharesBaseName ? bonesGoalParent : bone;
}
// Where the null hangs: there, or on the object (-1) with optimizeGoalParents off.
inline std::int32_t goalNullParent(bool optimizeGoalParents, std::int32_t goalParent) {
  return optimizeGoalParents ? goalParent : -1;
}

} // namespace rules

#endif
