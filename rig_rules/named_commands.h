// The commands whose text carries a name: the command channel refuses one whose name holds a
// control byte or makes the text too long, and the run goes on without it. Each template
// once, for the run that sends it and for the plan, which says why one was not sent.
#ifndef PELLION2_RIG_RULES_NAMED_COMMANDS_H
#define PELLION2_RIG_RULES_NAMED_COMMANDS_H

namespace rules {

inline constexpr char kAddBoneCommand[] = "AddBone %s";                  // a skelegon's bone
inline constexpr char kWeightMapCommand[] = "BoneWeightMapName %s";      // its weight map
inline constexpr char kRenameCommand[] = "Rename %s";                    // a flagged bone
inline constexpr char kAddGoalBoneCommand[] = "AddChildBone %sGoalBone"; // from a base name
inline constexpr char kAddGoalNullCommand[] = "AddNull %sGoal";          // from a base name

} // namespace rules

#endif
