#include "host_access/command_channel.h"
#include "host_access/host_services.h"
#include "rig/bone_table.h"

namespace {

constexpr LWItemID kBoneIdMark = 0x40000000u;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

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
      // Controller 3 of heading, pitch and bank is inverse kinematics.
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
    const auto found = table.entryOfItem.find(entry.parentItem);
    if (found != table.entryOfItem.end()) {
      entry.parentEntry = found->second;
      ++table.childStart[static_cast<std::size_t>(found->second) + 1];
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
