#include "host_access/host_services.h"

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
