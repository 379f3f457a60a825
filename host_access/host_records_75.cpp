// The adapter for hosts whose records have 7.5's shape, every 32-bit Layout among them: the
// plug-in's view is the records themselves.
#include "host_access/host_records.h"

#include "host_access/host_services.h"

void viewHostRecords(const HostRecords &records) {
  hostServices.itemInfo = static_cast<LWItemInfo *>(records.itemInfo);
  hostServices.objectInfo = static_cast<LWObjectInfo *>(records.objectInfo);
  hostServices.interfaceInfo = static_cast<LWInterfaceInfo *>(records.interfaceInfo);
  hostServices.boneInfo = static_cast<LWBoneInfo *>(records.boneInfo);
}

const LWInterfaceInfo *viewInterfaceNow(void *interfaceInfo) {
  return static_cast<const LWInterfaceInfo *>(interfaceInfo);
}

void releaseHostRecords() {}
