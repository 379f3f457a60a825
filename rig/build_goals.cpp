#include <algorithm>
#include <functional>

#include "host_access/host_services.h"
#include "options/rig_options.h"
#include "rig/bone_table.h"
#include "rig/commands.h"
#include "rig_rules/goal_rules.h"

namespace {

// The selection as it is now (the interface record's snapshot of this moment), or null
// when the host gives no record now.
const LWItemID *selectionNow() {
  const LWInterfaceInfo *ui = interfaceNow();
  return ui != nullptr ? ui->selItems : nullptr;
}

// The first selected bone of the object in host order, or 0. After AddChildBone the host
// selects just the new bone, a child of one of ours; that case is answered from the
// selection alone, so that goal bones cost no walk over the object's bones. Any other
// selection, or none to be had, is walked.
LWItemID firstSelectedBone(LWItemID object, const BoneTable &table) {
  const LWItemInfo *items = hostServices.itemInfo;
  const LWInterfaceInfo *ui = hostServices.interfaceInfo;
  const LWItemID *selected = selectionNow();
  if (selected != nullptr && selected[0] != 0 && selected[1] == 0 &&
      items->type(selected[0]) == LWI_BONE) {
    const LWItemID parent = items->parent(selected[0]);
    if (parent == object || entryOfItem(table, parent) != kNoEntry ||
        entryOfItem(table, selected[0]) != kNoEntry) {
      return selected[0];
    }
  }
  for (LWItemID bone = items->first(LWI_BONE, object); bone != 0; bone = items->next(bone)) {
    if ((ui->itemFlags(bone) & LWITEMF_SELECTED) != 0) {
      return bone;
    }
  }
  return 0;
}

// The first selected object of the scene in host order, or 0; after AddNull the host
// selects just the new null.
LWItemID firstSelectedObject() {
  const LWItemInfo *items = hostServices.itemInfo;
  const LWInterfaceInfo *ui = hostServices.interfaceInfo;
  const LWItemID *selected = selectionNow();
  if (selected != nullptr && selected[0] != 0 && selected[1] == 0 &&
      items->type(selected[0]) == LWI_OBJECT) {
    return selected[0];
  }
  for (LWItemID item = items->first(LWI_OBJECT, 0); item != 0; item = items->next(item)) {
    if ((ui->itemFlags(item) & LWITEMF_SELECTED) != 0) {
      return item;
    }
  }
  return 0;
}

void addGoalBones(LWItemID object, BoneTable &table) {
  const auto size = static_cast<std::int32_t>(table.entries.size());
  for (std::int32_t e = 0; e < size; ++e) {
    BoneEntry &entry = entryAt(table, e);
    entry.goalHolder = entry.item;
    if (!rules::addsGoalBone(rigOptions.insertGoalBones != 0, entry.needsGoal != 0)) {
      continue;
    }
    if (!issue<Command::SelectItem>(entry.item) ||
        !issue<Command::AddGoalBone>(baseNameOf(table, e))) {
      continue; // no goal bone was made: nothing to shorten, the bone holds its own goal
    }
    issue<Command::BoneRestLengthZero>();
    issue<Command::BoneStrengthZero>();
    LWItemID goalBone = addedBoneShown(baseNameOf(table, e), textAfterName(Command::AddGoalBone));
    if (goalBone == 0) {
      goalBone = firstSelectedBone(object, table);
    }
    if (goalBone != 0) {
      entry.goalHolder = goalBone;
    }
  }
}

} // namespace

// One entry's goal null and goal; goalParent is the entry of its goal null's parent.
void addGoalNull(LWItemID object, BoneTable &table, std::int32_t e, std::int32_t goalParent) {
  BoneEntry &entry = entryAt(table, e);
  if (entry.needsGoal == 0) {
    return;
  }
  double position[3] = {0.0, 0.0, 0.0};
  hostServices.itemInfo->param(entry.goalHolder, LWIP_W_POSITION, 0.0, position);
  issue<Command::EditObjects>();
  if (!issue<Command::AddGoalNull>(baseNameOf(table, e))) {
    return; // no null was made, so nothing may be positioned, parented or assigned
  }
  issue<Command::Position>(position[0], position[1], position[2]);
  issue<Command::CreateKeyAtZero>();
  issue<Command::ParentItem>(goalParent != kNoEntry ? entryAt(table, goalParent).item : object);
  entry.goalItem = firstSelectedObject();
  issue<Command::EditBones>();
  if (!issue<Command::SelectItem>(entry.goalHolder)) {
    return;
  }
  issue<Command::GoalItem>(entry.goalItem);
  // A toggle: a holder that already solves full-time would lose it.
  if (rigOptions.fullTimeIK != 0 && !hasFullTimeIK(entry.goalHolder)) {
    issue<Command::FullTimeIK>();
  }
}

namespace {

// Goal nulls depth first from the roots, each bone before its children, children in
// table order. The walk keeps its own stack (chains can be thousands deep), and carries
// each entry's goal parent down: the nearest ancestor with another base name is the
// parent itself when the names differ, else the parent's own goal parent.
// False, with nothing built, when memory for the walk cannot be had. Each entry is pushed
// once, so room for all of them is all the walk needs.
static_assert(kNoEntry == -1, "the rules name the object -1, as the table names no entry");

bool addGoalNulls(LWItemID object, BoneTable &table) {
  const bool optimize = rigOptions.optimizeGoalParents != 0;
  struct Step {
    std::int32_t entry;
    std::int32_t goalParent;
  };
  Buffer<Step> stack;
  if (!stack.reserve(table.entries.size())) {
    return false;
  }
  const auto size = static_cast<std::int32_t>(table.entries.size());
  for (std::int32_t root = 0; root < size; ++root) {
    if (entryAt(table, root).parentEntry != kNoEntry) {
      continue;
    }
    stack.push({root, kNoEntry});
    while (!stack.empty()) {
      const Step step = stack.back();
      stack.pop();
      addGoalNull(object, table, step.entry, rules::goalNullParent(optimize, step.goalParent));
      const std::span<const std::int32_t> children = childrenOf(table, step.entry);
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        stack.push({*child, rules::goalParentOfChild(sameBaseName(table, *child, step.entry),
                                                     step.entry, step.goalParent)});
      }
    }
  }
  return true;
}

// The nearest ancestor of the dummy that is not cleared: the next bone up that is no dummy
// (dummies sorted from the highest ID down), else the object.
LWItemID keptAncestor(LWItemID object, LWItemID dummy, const Buffer<LWItemID> &dummies) {
  const LWItemInfo *items = hostServices.itemInfo;
  LWItemID up = items->parent(dummy);
  while (up != 0 && std::binary_search(dummies.begin(), dummies.end(), up, std::greater<>())) {
    up = items->parent(up);
  }
  return up != 0 ? up : object;
}

// Whatever hangs on the dummy now (bones, goal nulls, items the animator parented to it)
// moves in place to its nearest ancestor that stays, bones with their rest position
// recorded there, so that clearing the dummy removes it and nothing else, whether the host
// moves a cleared item's children up or deletes them with it.
// False, with nothing moved, when memory for the walk cannot be had: then the dummy must
// stay.
bool releaseChildren(LWItemID object, LWItemID dummy, const Buffer<LWItemID> &dummies) {
  const LWItemInfo *items = hostServices.itemInfo;
  Buffer<LWItemID> children;
  // Read before anything moves; a host that gives one child again ends the walk.
  for (LWItemID child = items->firstChild(dummy); child != 0;
       child = items->nextChild(dummy, child)) {
    if (!children.empty() && children.back() == child) {
      break;
    }
    if (!children.push(child)) {
      return false;
    }
  }
  if (children.empty()) {
    return true;
  }
  const LWItemID kept = keptAncestor(object, dummy, dummies);
  for (const LWItemID child : children) {
    if (issue<Command::SelectItem>(child) && issue<Command::ParentItem>(kept) &&
        items->type(child) == LWI_BONE) {
      issue<Command::RecordRestPosition>();
    }
  }
  return true;
}

} // namespace

bool buildGoals(LWItemID object, BoneTable &table) {
  addGoalBones(object, table);
  bool whole = addGoalNulls(object, table);
  issue<Command::EditBones>();

  const bool deactivateFlagged = rigOptions.deactivateFlagged != 0;
  for (const BoneEntry &entry : table.entries) {
    // A toggle: an inactive bone would be switched on, and any other bone harmed.
    if (rules::switchesOff(deactivateFlagged, entry.deactivate != 0) &&
        !(boneStateKnown() && !boneIsActive(entry.item))) {
      if (issue<Command::SelectItem>(entry.item)) {
        issue<Command::BoneActive>();
      }
    }
  }

  // Clearing from the highest ID down keeps the IDs of the dummies still to be cleared.
  // Without room to list them the dummies stay.
  Buffer<LWItemID> dummies;
  if (dummies.reserve(table.entries.size())) {
    for (const BoneEntry &entry : table.entries) {
      if (entry.floatingDummy != 0) {
        dummies.push(entry.item);
      }
    }
  } else {
    whole = false;
  }
  std::sort(dummies.begin(), dummies.end(), std::greater<>());
  issue<Command::AutoConfirmOn>();
  for (const LWItemID dummy : dummies) {
    if (!releaseChildren(object, dummy, dummies)) {
      whole = false;
      continue;
    }
    // Clearing whatever else is selected would lose bones.
    if (issue<Command::SelectItem>(dummy)) {
      issue<Command::ClearSelected>();
    }
  }
  issue<Command::AutoConfirmOff>();
  table = BoneTable();
  return whole;
}
