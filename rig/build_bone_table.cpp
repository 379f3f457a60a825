#include <algorithm>
#include <cstring>

#include "host_access/host_services.h"
#include "rig/bone_table.h"
#include "rig/commands.h"

namespace {

constexpr LWItemID kBoneIdMark = 0x40000000u;

} // namespace

bool sameBaseName(const BoneTable &table, std::int32_t a, std::int32_t b) {
  const BoneEntry &x = entryAt(table, a);
  const BoneEntry &y = entryAt(table, b);
  return x.nameLength == y.nameLength &&
         std::memcmp(table.names.data() + x.nameStart, table.names.data() + y.nameStart,
                     x.nameLength) == 0;
}

std::int32_t entryOfItem(const BoneTable &table, LWItemID item) {
  // The first entry not below the ID, by halving without a branch on the comparison: the
  // IDs looked up follow no pattern a predictor could learn, and a large table misses often.
  std::size_t count = table.byItem.size();
  if (count == 0) {
    return kNoEntry;
  }
  const EntryOfItem *base = table.byItem.data();
  while (count > 1) {
    const std::size_t half = count / 2;
    base = base[half - 1].item < item ? base + half : base;
    count -= half;
  }
  if (base->item < item) {
    ++base;
  }
  return base != table.byItem.end() && base->item == item ? base->entry : kNoEntry;
}

bool buildBoneTable(LWItemID object, BoneTable &table) {
  table = BoneTable();
  const LWItemInfo *items = hostServices.itemInfo;
  std::size_t count = 0;
  for (LWItemID bone = items->first(LWI_BONE, object); bone != 0; bone = items->next(bone)) {
    if (issue<Command::SelectItem>(bone)) {
      issue<Command::HControllerIK>();
      issue<Command::PControllerIK>();
      issue<Command::BControllerIK>();
    }
    ++count;
  }

  if (!table.entries.resize(count)) {
    return false;
  }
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
    if (name == nullptr) {
      name = "";
    }
    const rules::NameReading reading = rules::readName(name, std::strlen(name));
    const std::size_t length = reading.baseLength;
    entry.nameFlag = reading.flag;
    entry.nameStart = table.names.size();
    entry.nameLength = length;
    if (!table.names.resize(entry.nameStart + length + 1)) {
      table = BoneTable();
      return false;
    }
    std::memcpy(table.names.data() + entry.nameStart, name, length);
    table.names[entry.nameStart + length] = '\0';
  }
  // A host that gave fewer bones the second time leaves made-state entries, which no
  // command may name.
  table.entries.resize(filled);

  const auto size = static_cast<std::int32_t>(table.entries.size());
  if (!table.byItem.resize(table.entries.size(), EntryOfItem{0, kNoEntry}) ||
      !table.childStart.resize(table.entries.size() + 1, 0)) {
    table = BoneTable();
    return false;
  }
  for (std::int32_t i = 0; i < size; ++i) {
    table.byItem[static_cast<std::size_t>(i)] = {entryAt(table, i).item, i};
  }
  // Sorted by ID; of two entries with one ID (a host's fault) the first in host order. A
  // host that numbers bones as it lists them gives them sorted already.
  const auto before = [](const EntryOfItem &a, const EntryOfItem &b) {
    return a.item != b.item ? a.item < b.item : a.entry < b.entry;
  };
  if (!std::is_sorted(table.byItem.begin(), table.byItem.end(), before)) {
    std::sort(table.byItem.begin(), table.byItem.end(), before);
  }
  bool unique = true;
  for (std::size_t i = 1; i < table.byItem.size() && unique; ++i) {
    unique = table.byItem[i - 1].item != table.byItem[i].item;
  }

  // Most parents are the bone just before (a chain) or the previous bone's parent (a
  // sibling): found without a search. The entry before is the parent's entry only when no
  // other entry has its ID.
  for (std::int32_t i = 0; i < size; ++i) {
    BoneEntry &entry = entryAt(table, i);
    if (entry.parentItem == 0) {
      continue;
    }
    const BoneEntry *previous = i > 0 ? &entryAt(table, i - 1) : nullptr;
    const std::int32_t parent = previous != nullptr && unique && previous->item == entry.parentItem
                                    ? i - 1
                                : previous != nullptr && previous->parentItem == entry.parentItem
                                    ? previous->parentEntry
                                    : entryOfItem(table, entry.parentItem);
    if (parent != kNoEntry) {
      entry.parentEntry = parent;
      ++table.childStart[static_cast<std::size_t>(parent) + 1];
    }
  }
  for (std::size_t i = 1; i < table.childStart.size(); ++i) {
    table.childStart[i] += table.childStart[i - 1];
  }
  Buffer<std::int32_t> next;
  if (!table.childList.resize(static_cast<std::size_t>(table.childStart.back())) ||
      !next.resize(table.entries.size())) {
    table = BoneTable();
    return false;
  }
  for (std::size_t i = 0; i < next.size(); ++i) {
    next[i] = table.childStart[i];
  }
  for (std::int32_t i = 0; i < size; ++i) {
    const std::int32_t parent = entryAt(table, i).parentEntry;
    if (parent != kNoEntry) {
      table.childList[static_cast<std::size_t>(next[static_cast<std::size_t>(parent)]++)] = i;
    }
  }
  return true;
}
