#include "options/rig_options.h"
#include "rig/bone_table.h"
#include "rig/commands.h"

void planGoals(BoneTable &table) {
  issue<Command::EditBones>();
  const auto size = static_cast<std::int32_t>(table.entries.size());
  for (std::int32_t e = 0; e < size; ++e) {
    BoneEntry &entry = entryAt(table, e);
    const std::span<const std::int32_t> children = childrenOf(table, e);

    // A chain end: no child carries the same base name.
    if (rigOptions.goalAtEachTip != 0) {
      bool chainEnd = true;
      for (const std::int32_t child : children) {
        if (sameBaseName(table, child, e)) {
          chainEnd = false;
        }
      }
      if (chainEnd) {
        entry.needsGoal = 1;
      }
    }
    if (rigOptions.floatingDummies != 0 && entry.nameFlag == kFloatingDummy &&
        entry.parentEntry != kNoEntry) {
      entry.floatingDummy = 1;
    }
    if (rigOptions.goalAtEachTip != 0 && entry.nameFlag == kGoalWanted) {
      entry.needsGoal = 1;
    }
    if (entry.nameFlag == kNoGoal) {
      entry.needsGoal = 0;
    }
    if (entry.nameFlag == kInactiveBone) {
      entry.deactivate = 1;
      entry.needsGoal = 0;
    }
    if (entry.floatingDummy != 0) {
      entry.needsGoal = 0;
    }
    // A name that is only a flag keeps it: the host would ask the animator for an empty one.
    if (rigOptions.stripNameFlags != 0 && entry.nameFlag != kPlainBone && entry.nameLength != 0) {
      // A name the channel cannot carry is kept; the selection is harmless.
      if (issue<Command::SelectItem>(entry.item)) {
        issue<Command::Rename>(baseNameOf(table, e));
      }
    }
  }
}
