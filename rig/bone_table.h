// The bones of one object with their marks, from the bone table to goal construction.
#ifndef PELLION2_RIG_BONE_TABLE_H
#define PELLION2_RIG_BONE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "interface/lwhost.h"

// The instruction a bone's name carries in its last two characters.
enum NameFlag : std::int32_t {
  kPlainBone = 0,     // no suffix
  kFloatingDummy = 1, // "_F"
  kGoalWanted = 2,    // "_G"
  kNoGoal = 3,        // "_N"
  kInactiveBone = 4,  // "_I"
};

constexpr std::int32_t kNoEntry = -1;

struct BoneEntry {
  LWItemID item = 0;              // the bone
  LWItemID parentItem = 0;        // the parent when it is a bone, else 0
  LWItemID goalHolder = 0;        // the bone or its goal bone, which carries the IK goal
  std::uint8_t needsGoal = 0;     // a goal null is to be built
  std::uint8_t floatingDummy = 0; // cleared at the end; children move up a level
  std::uint8_t reparentToGrandparent = 0;
  std::uint8_t deactivate = 0; // the name carried "_I"
  std::int32_t nameFlag = kPlainBone;
  LWItemID goalItem = 0;               // the goal null built for the bone
  std::int32_t parentEntry = kNoEntry; // index of the parent bone's entry
  std::string baseName;                // the whole name, then the base name
};

// Item IDs to entries of the table: one open-addressed array rather than a node per bone,
// since an object may hold thousands of bones and is looked up in every phase.
class EntryIndex {
public:
  // Room for count items without growing.
  void reserve(std::size_t count);
  // Adds the item unless it is there already (the first entry stays).
  void emplace(LWItemID item, std::int32_t entry);
  // The item's entry, or kNoEntry.
  std::int32_t find(LWItemID item) const;
  std::size_t count(LWItemID item) const { return find(item) != kNoEntry ? 1 : 0; }

private:
  std::size_t slotOf(LWItemID item) const;
  std::vector<LWItemID> items_; // 0 marks a free slot; item 0 has a place of its own
  std::vector<std::int32_t> entries_;
  std::size_t used_ = 0;
  std::int32_t entryOfZero_ = kNoEntry;
};

struct BoneTable {
  std::vector<BoneEntry> entries; // host order
  // Built once per object so that no phase scans the table per entry: the entries of each
  // parent's children, in table order (childList[childStart[e] .. childStart[e + 1])).
  std::vector<std::int32_t> childStart;
  std::vector<std::int32_t> childList;
  EntryIndex entryOfItem;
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
  return std::span<const std::int32_t>(table.childList).subspan(first, last - first);
}

// Cuts one trailing duplicate number (a space, "(", decimal digits, ")") from the name.
void cutDuplicateNumber(std::string &name);
// Reads and removes a flag suffix; gives the NameFlag.
std::int32_t takeNameFlag(std::string &name);

// IK controllers on every bone of the object, then its table.
BoneTable buildBoneTable(LWItemID object);
// Decides goals, dummies and deactivation; renames flagged bones.
void planGoals(BoneTable &table);
// Builds goal bones and nulls, re-parents, deactivates, clears dummies; releases the table.
void buildGoals(LWItemID object, BoneTable &table);
// The goal null of one entry, parented to the entry goalParent (kNoEntry: the object).
void addGoalNull(LWItemID object, BoneTable &table, std::int32_t entry, std::int32_t goalParent);

#endif
