#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "options/rig_options.h"
#include "plugin/command_channel.h"
#include "plugin/host_services.h"
#include "rig/bone_table.h"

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
    if (parent == object || table.entryOfItem.count(parent) != 0 ||
        table.entryOfItem.count(selected[0]) != 0) {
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
  for (BoneEntry &entry : table.entries) {
    entry.goalHolder = entry.item;
    if (rigOptions.insertGoalBones == 0 || entry.needsGoal == 0) {
      continue;
    }
    if (!issueCommand("SelectItem %08x", entry.item) ||
        !issueCommand("AddChildBone %sGoalBone", entry.baseName.c_str())) {
      continue; // no goal bone was made: nothing to shorten, the bone holds its own goal
    }
    issueCommand("BoneRestLength 0");
    issueCommand("BoneStrength 0");
    const LWItemID goalBone = firstSelectedBone(object, table);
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
  issueCommand("EditObjects");
  if (!issueCommand("AddNull %sGoal", entry.baseName.c_str())) {
    return; // no null was made, so nothing may be positioned, parented or assigned
  }
  issueCommand("Position %lf %lf %lf", position[0], position[1], position[2]);
  issueCommand("CreateKey 0");
  issueCommand("ParentItem %08x",
               goalParent != kNoEntry ? entryAt(table, goalParent).item : object);
  entry.goalItem = firstSelectedObject();
  issueCommand("EditBones");
  if (!issueCommand("SelectItem %08x", entry.goalHolder)) {
    return;
  }
  issueCommand("GoalItem %08x", entry.goalItem);
  // A toggle: a holder that already solves full-time would lose it.
  if (rigOptions.fullTimeIK != 0 && !(boneStateKnown() && hasFullTimeIK(entry.goalHolder))) {
    issueCommand("FullTimeIK");
  }
}

namespace {

// Goal nulls depth first from the roots, each bone before its children, children in
// table order. The walk keeps its own stack (chains can be thousands deep), and carries
// each entry's goal parent down: the nearest ancestor with another base name is the
// parent itself when the names differ, else the parent's own goal parent.
void addGoalNulls(LWItemID object, BoneTable &table) {
  const bool optimize = rigOptions.optimizeGoalParents != 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> stack; // entry, its goal parent
  const auto size = static_cast<std::int32_t>(table.entries.size());
  for (std::int32_t root = 0; root < size; ++root) {
    if (entryAt(table, root).parentEntry != kNoEntry) {
      continue;
    }
    stack.emplace_back(root, kNoEntry);
    while (!stack.empty()) {
      const auto [e, goalParent] = stack.back();
      stack.pop_back();
      addGoalNull(object, table, e, optimize ? goalParent : kNoEntry);
      const std::span<const std::int32_t> children = childrenOf(table, e);
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const bool differs = entryAt(table, *child).baseName != entryAt(table, e).baseName;
        stack.emplace_back(*child, differs ? e : goalParent);
      }
    }
  }
}

} // namespace

void buildGoals(LWItemID object, BoneTable &table) {
  addGoalBones(object, table);
  addGoalNulls(object, table);
  issueCommand("EditBones");

  // Planning marks only the children of a dummy below a bone, so both links exist.
  for (const BoneEntry &entry : table.entries) {
    if (entry.reparentToGrandparent == 0) {
      continue;
    }
    const std::int32_t grandparent = entryAt(table, entry.parentEntry).parentEntry;
    if (issueCommand("SelectItem %08x", entry.item)) {
      issueCommand("ParentItem %08x", entryAt(table, grandparent).item);
      issueCommand("RecordRestPosition");
    }
  }

  if (rigOptions.deactivateFlagged != 0) {
    for (const BoneEntry &entry : table.entries) {
      // A toggle: an inactive bone would be switched on, and any other bone harmed.
      if (entry.deactivate != 0 && !(boneStateKnown() && !boneIsActive(entry.item))) {
        if (issueCommand("SelectItem %08x", entry.item)) {
          issueCommand("BoneActive");
        }
      }
    }
  }

  // Clearing from the highest ID down keeps the IDs of the dummies still to be cleared.
  // Only the dummies' IDs are sorted: the entries themselves are large.
  issueCommand("AutoConfirm 1");
  std::vector<LWItemID> dummies;
  for (const BoneEntry &entry : table.entries) {
    if (entry.floatingDummy != 0) {
      dummies.push_back(entry.item);
    }
  }
  std::sort(dummies.begin(), dummies.end(), std::greater<>());
  for (const LWItemID dummy : dummies) {
    // Clearing whatever else is selected would lose bones.
    if (issueCommand("SelectItem %08x", dummy)) {
      issueCommand("ClearSelected");
    }
  }
  issueCommand("AutoConfirm 0");
  table = BoneTable();
}
