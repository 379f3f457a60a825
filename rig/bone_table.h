// The bones of one object with their marks, from the bone table to goal construction.
#ifndef PELLION2_RIG_BONE_TABLE_H
#define PELLION2_RIG_BONE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "host_access/buffer.h"
#include "interface/lwhost.h"
#include "rig_rules/bone_names.h"

constexpr std::int32_t kNoEntry = -1;

struct BoneEntry {
  LWItemID item = 0;                         // the bone
  LWItemID parentItem = 0;                   // the parent when it is a bone, else 0
  LWItemID goalHolder = 0;                   // the bone or its goal bone, which carries the IK goal
  std::uint8_t needsGoal = 0;                // a goal null is to be built
  std::uint8_t floatingDummy = 0;            // cleared at the end, alone: what hangs on it moves up
  std::uint8_t deactivate = 0;               // the name carried "_I"
  std::int32_t nameFlag = rules::kPlainBone; // rules::NameFlag
  LWItemID goalItem = 0;                     // the goal null built for the bone
  std::int32_t parentEntry = kNoEntry;       // index of the parent bone's entry
  // The base name: nameLength bytes at names[nameStart], followed by a zero byte.
  std::size_t nameStart = 0;
  std::size_t nameLength = 0;
};

// An entry found by its bone's ID.
struct EntryOfItem {
  LWItemID item;
  std::int32_t entry;
};

struct BoneTable {
  Buffer<BoneEntry> entries; // host order
  Buffer<char> names;        // the base names
  // Built once per object so that no phase scans the table per entry: the entries of each
  // parent's children, in table order (childList[childStart[e] .. childStart[e + 1])).
  Buffer<std::int32_t> childStart;
  Buffer<std::int32_t> childList;
  Buffer<EntryOfItem> byItem; // sorted by item
};

// The entry at an index of the table (kNoEntry is never passed).
inline BoneEntry &entryAt(BoneTable &table, std::int32_t e) {
  return table.entries[static_cast<std::size_t>(e)];
}
inline const BoneEntry &entryAt(const BoneTable &table, std::int32_t e) {
  return table.entries[static_cast<std::size_t>(e)];
}
// The entries of an entry's children, in table order.
inline std::span<const std::int32_t> childrenOf(const BoneTable &table, std::int32_t e) {
  const auto first = static_cast<std::size_t>(table.childStart[static_cast<std::size_t>(e)]);
  const auto last = static_cast<std::size_t>(table.childStart[static_cast<std::size_t>(e) + 1]);
  return std::span<const std::int32_t>(table.childList.data() + first, last - first);
}
// An entry's base name, zero-terminated.
inline const char *baseNameOf(const BoneTable &table, std::int32_t e) {
  return table.names.data() + entryAt(table, e).nameStart;
}
bool sameBaseName(const BoneTable &table, std::int32_t a, std::int32_t b);
// The entry of the bone, or kNoEntry.
std::int32_t entryOfItem(const BoneTable &table, LWItemID item);

// IK controllers on every bone of the object, then its table; false when memory for the
// table cannot be had (the controllers are set, the table is empty).
bool buildBoneTable(LWItemID object, BoneTable &table);
// Chooses the bones that get goals, the dummies and the bones to deactivate; renames flagged
// bones.
void chooseGoals(BoneTable &table);
// Builds goal bones and nulls, re-parents, deactivates, clears dummies; releases the table.
// False when memory ran short; what could not be done safely is left undone (a dummy whose
// children cannot be walked stays).
bool buildGoals(LWItemID object, BoneTable &table);
// The goal null of one entry, parented to the entry goalParent (kNoEntry: the object).
void addGoalNull(LWItemID object, BoneTable &table, std::int32_t entry, std::int32_t goalParent);

#endif
