#include "plugin/command_channel.h"
#include "plugin/host_services.h"
#include "rig/bone_table.h"

namespace {

constexpr LWItemID kBoneIdMark = 0x40000000u;

// Fibonacci hashing: item IDs that differ in their low bits spread over the whole table.
std::size_t hashOf(LWItemID item, std::size_t slots) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(item) * 0x9E3779B97F4A7C15u) >> 32) &
         (slots - 1);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

void EntryIndex::reserve(std::size_t count) {
  std::size_t slots = 16;
  while (slots < 2 * count) {
    slots *= 2;
  }
  if (slots <= items_.size()) {
    return;
  }
  std::vector<LWItemID> items(slots, 0);
  std::vector<std::int32_t> entries(slots, kNoEntry);
  items_.swap(items);
  entries_.swap(entries);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] != 0) {
      const std::size_t slot = slotOf(items[i]);
      items_[slot] = items[i];
      entries_[slot] = entries[i];
    }
  }
}

// The item's slot, or the free slot where it would go; the table is never full.
std::size_t EntryIndex::slotOf(LWItemID item) const {
  const std::size_t mask = items_.size() - 1;
  std::size_t slot = hashOf(item, items_.size());
  while (items_[slot] != 0 && items_[slot] != item) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void EntryIndex::emplace(LWItemID item, std::int32_t entry) {
  if (item == 0) {
    if (entryOfZero_ == kNoEntry) {
      entryOfZero_ = entry;
    }
    return;
  }
  if (2 * (used_ + 1) > items_.size()) {
    reserve(used_ + 1);
  }
  const std::size_t slot = slotOf(item);
  if (items_[slot] == 0) {
    items_[slot] = item;
    entries_[slot] = entry;
    ++used_;
  }
}

std::int32_t EntryIndex::find(LWItemID item) const {
  if (item == 0) {
    return entryOfZero_;
  }
  if (items_.empty()) {
    return kNoEntry;
  }
  return entries_[slotOf(item)];
}

void cutDuplicateNumber(std::string &name) {
  const std::size_t length = name.size();
  if (length == 0 || name[length - 1] != ')') {
    return;
  }
  // An opening parenthesis at position 0 never starts a group; a space there may.
  for (std::size_t i = length - 1; i-- > 1;) {
    if (name[i] == '(' && name[i - 1] == ' ') {
      name.resize(i - 1);
      return;
    }
    if (!isDigit(name[i])) {
      return;
    }
  }
}

std::int32_t takeNameFlag(std::string &name) {
  const std::size_t length = name.size();
  if (length < 2 || name[length - 2] != '_') {
    return kPlainBone;
  }
  std::int32_t flag = kPlainBone;
  switch (name[length - 1]) {
  case 'F':
    flag = kFloatingDummy;
    break;
  case 'G':
    flag = kGoalWanted;
    break;
  case 'N':
    flag = kNoGoal;
    break;
  case 'I':
    flag = kInactiveBone;
    break;
  default:
    return kPlainBone;
  }
  name.resize(length - 2);
  return flag;
}

BoneTable buildBoneTable(LWItemID object) {
  const LWItemInfo *items = hostServices.itemInfo;
  std::size_t count = 0;
  for (LWItemID bone = items->first(LWI_BONE, object); bone != 0; bone = items->next(bone)) {
    if (issueCommand("SelectItem %08x", bone)) {
      issueCommand("HController 3");
      issueCommand("PController 3");
      issueCommand("BController 3");
    }
    ++count;
  }

  BoneTable table;
  table.entries.resize(count);
  std::size_t filled = 0;
  for (LWItemID bone = items->first(LWI_BONE, object); bone != 0 && filled < count;
       bone = items->next(bone)) {
    BoneEntry &entry = table.entries[filled++];
    entry.item = bone;
    const LWItemID parent = items->parent(bone);
    if ((parent & kBoneIdMark) != 0) {
      entry.parentItem = parent;
    }
    const char *name = items->name(bone);
    entry.baseName = name != nullptr ? name : "";
    cutDuplicateNumber(entry.baseName);
  }
  // A host that gave fewer bones the second time leaves made-state entries, which no
  // command may name.
  table.entries.resize(filled);

  const auto size = static_cast<std::int32_t>(table.entries.size());
  table.entryOfItem.reserve(table.entries.size());
  for (std::int32_t i = 0; i < size; ++i) {
    table.entryOfItem.emplace(entryAt(table, i).item, i);
  }

  table.childStart.assign(table.entries.size() + 1, 0);
  for (BoneEntry &entry : table.entries) {
    if (entry.parentItem == 0) {
      continue;
    }
    const std::int32_t found = table.entryOfItem.find(entry.parentItem);
    if (found != kNoEntry) {
      entry.parentEntry = found;
      ++table.childStart[static_cast<std::size_t>(found) + 1];
    }
  }
  for (std::size_t i = 1; i < table.childStart.size(); ++i) {
    table.childStart[i] += table.childStart[i - 1];
  }
  table.childList.resize(static_cast<std::size_t>(table.childStart.back()));
  std::vector<std::int32_t> next(table.childStart.begin(), table.childStart.end() - 1);
  for (std::int32_t i = 0; i < size; ++i) {
    const std::int32_t parent = entryAt(table, i).parentEntry;
    if (parent != kNoEntry) {
      table.childList[static_cast<std::size_t>(next[static_cast<std::size_t>(parent)]++)] = i;
    }
  }

  for (BoneEntry &entry : table.entries) {
    entry.nameFlag = takeNameFlag(entry.baseName);
  }
  return table;
}
