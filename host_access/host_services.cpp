/*
 * Keeps the shared host records and answers questions about items through them, so global and
 * itemInfo must be set before the calls that use them. For a newly added bone, the selection comes
 * from a fresh lookup, and its first item passes through isBoneNamed to the text comparison in
 * sameOrNumbered.
 */
#include "host_access/host_services.h"

#include <cstring>

HostServices hostServices = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

const LWInterfaceInfo *interfaceNow() {
  return static_cast<const LWInterfaceInfo *>(hostServices.global(LWINTERFACEINFO_GLOBAL, 0));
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
  // The second comparison runs only after all of name has matched, so shown + length cannot lie
  // past the terminating null.
  if (std::strncmp(shown, name, length) != 0 ||
      std::strncmp(shown + length, suffix, suffixLength) != 0) {
    return false;
  }
  const char *rest = shown + length + suffixLength;
  if (*rest == '\0') {
    return true;
  }
  // Testing stops at the first mismatch, so a short text is not overread: "Arm (2)" goes on, "Arm
  // ()" and "Arm2" fail.
  if (rest[0] != ' ' || rest[1] != '(' || !isDigit(rest[2])) {
    return false;
  }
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
  // An empty selection holds just the ending 0, which isBoneNamed rejects.
  const LWItemID shown = ui->selItems[0];
  return isBoneNamed(shown, name, suffix) ? shown : 0;
}
