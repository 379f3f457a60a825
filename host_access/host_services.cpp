/*
 * Fills the module-wide service table at the start of an activation, then answers questions about
 * bones and items from it. The lookup gathers the host's raw records first and hands them over
 * together to the linked adapter, which sets the views that the query functions read. Those
 * functions therefore belong between a successful lookup and the release.
 */
#include "host_access/host_services.h"

#include <cstring>

#include "host_access/host_records.h"

HostServices hostServices = {nullptr, nullptr, 0,       nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr};

namespace {

// The record of the service under the newest of the names in its row that the host gives,
// or null; name tells which.
void *lookUpNewest(GlobalFunc *global, const LWServiceNames &row, const char **name) {
  for (const char *const *candidate = row.names; *candidate != nullptr; ++candidate) {
    void *record = global(*candidate, 0);
    if (record != nullptr) {
      *name = *candidate;
      return record;
    }
  }
  // The name stays untouched here, so the caller's null stands; for the interface row,
  // interfaceNow later reads that null as no record to ask for.
  return nullptr;
}

} // namespace

bool lookUpHostServices(GlobalFunc *global, LWLayoutGeneric *generic, std::int32_t classVersion) {
  hostServices.layoutGeneric = generic;
  hostServices.global = global;
  hostServices.classVersion = classVersion;
  hostServices.interfaceName = nullptr;
  hostServices.panelFuncs = nullptr;
  HostRecords records = {};
  for (const LWServiceNames &row : kLWServiceNames) {
    const char *name = nullptr;
    void *record = lookUpNewest(global, row, &name);
    switch (row.service) {
    case LWService::ItemInfo:
      records.itemInfo = record;
      break;
    case LWService::ObjectInfo:
      records.objectInfo = record;
      break;
    case LWService::InterfaceInfo:
      records.interfaceInfo = record;
      hostServices.interfaceName = name;
      break;
    case LWService::BoneInfo: // optional: it only tells the bones' state before a toggle
      records.boneInfo = record;
      break;
    case LWService::PanelFuncs:
      hostServices.panelFuncs = static_cast<LWPanelFuncs *>(record);
      break;
    }
  }
  // Runs even when a record is missing: the adapter overwrites all four views, so no pointer from
  // an earlier activation stays in the table.
  viewHostRecords(records);
  return hostServices.itemInfo != nullptr && hostServices.objectInfo != nullptr &&
         hostServices.interfaceInfo != nullptr && hostServices.panelFuncs != nullptr;
}

void releaseHostServices() {
  releaseHostRecords();
}

const LWInterfaceInfo *interfaceNow() {
  if (hostServices.interfaceName == nullptr) {
    return nullptr;
  }
  // Asks under the name that answered at the start, so the record has the same version as the
  // first one.
  return viewInterfaceNow(hostServices.global(hostServices.interfaceName, 0));
}

bool hostTextsInUtf8() {
  return textsInUtf8(hostServices.classVersion);
}

bool boneStateKnown() {
  return hostServices.boneInfo != nullptr;
}

bool boneIsActive(LWItemID bone) {
  return (hostServices.boneInfo->flags(bone) & LWBONEF_ACTIVE) != 0;
}

bool hasFullTimeIK(LWItemID item) {
  return (hostServices.itemInfo->flags(item) & LWITEMF_FULLTIME_IK) != 0;
}

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The shown name is name and suffix, perhaps followed by " (digits)".
bool sameOrNumbered(const char *shown, const char *name, const char *suffix) {
  const std::size_t length = std::strlen(name);
  const std::size_t suffixLength = std::strlen(suffix);
  // The suffix is compared only after the whole name matched, so shown + length cannot lie past
  // the text's end.
  if (std::strncmp(shown, name, length) != 0 ||
      std::strncmp(shown + length, suffix, suffixLength) != 0) {
    return false;
  }
  const char *rest = shown + length + suffixLength;
  if (*rest == '\0') {
    return true;
  }
  if (rest[0] != ' ' || rest[1] != '(' || !isDigit(rest[2])) {
    return false;
  }
  // Moves to the first digit. For "Arm" and "_L", the shown "Arm_L (12)" leaves " (12)" and
  // passes; "Arm_L (12)b" fails below, since text follows the bracket.
  rest += 2;
  while (isDigit(*rest)) {
    ++rest;
  }
  return rest[0] == ')' && rest[1] == '\0';
}

} // namespace

bool isBoneNamed(LWItemID item, const char *name, const char *suffix) {
  const LWItemInfo *items = hostServices.itemInfo;
  if (item == 0 || items->type(item) != LWI_BONE) {
    return false;
  }
  const char *itemName = items->name(item);
  return itemName != nullptr && sameOrNumbered(itemName, name, suffix);
}

LWItemID addedBoneShown(const char *name, const char *suffix) {
  const LWInterfaceInfo *ui = interfaceNow();
  if (ui == nullptr || ui->selItems == nullptr) {
    return 0;
  }
  // With nothing selected this is the list's closing 0, which isBoneNamed refuses before it asks
  // the host.
  const LWItemID shown = ui->selItems[0];
  return isBoneNamed(shown, name, suffix) ? shown : 0;
}
