/*
 * One pass over the table turns names, hierarchy and options into the marks that buildGoals later
 * acts on, so it must run between buildBoneTable and buildGoals.
 */
#include "options/rig_options.h"
#include "rig/bone_table.h"
#include "rig/commands.h"
#include "rig_rules/goal_rules.h"

void chooseGoals(BoneTable &table) {
  issue<Command::EditBones>();
  const rules::GoalOptions options{rigOptions.goalAtEachTip != 0, rigOptions.floatingDummies != 0};
  const auto size = static_cast<std::int32_t>(table.entries.size());
  for (std::int32_t e = 0; e < size; ++e) {
    BoneEntry &entry = entryAt(table, e);
    // A negative result means no child carries the chain on; children are compared by base name,
    // without their flags.
    const bool chainEnd = rules::chainChildOf(childrenOf(table, e), [&](std::int32_t child) {
                            return sameBaseName(table, child, e);
                          }) < 0;
    const rules::GoalChoice choice =
        rules::chooseGoal(options, entry.nameFlag, chainEnd, entry.parentEntry != kNoEntry);
    entry.needsGoal = choice.needsGoal ? 1 : 0;
    entry.floatingDummy = choice.floatingDummy ? 1 : 0;
    entry.deactivate = choice.deactivate ? 1 : 0;
    // The comparisons above read the table's stored names, so renaming a bone here cannot change a
    // later entry's choice.
    if (rules::renamesToBaseName(rigOptions.stripNameFlags != 0, entry.nameFlag,
                                 entry.nameLength)) {
      // A name the channel cannot carry is kept; the selection is harmless.
      if (issue<Command::SelectItem>(entry.item)) {
        issue<Command::Rename>(baseNameOf(table, e));
      }
    }
  }
}
