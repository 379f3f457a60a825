// The plug-in's view of the host's records: 7.5's shape (LWRecords75), whatever the host's.
// Each build links one adapter: host_records_75.cpp where the host's records have that shape
// (every 32-bit Layout, 7.5 to 2015), which hands the records over as they are;
// host_records_96.cpp for the 64-bit Layouts (9.6 to 2025), which hands over records of its
// own that narrow the host's item handles to their low 32 bits and widen them back.
#ifndef PELLION2_HOST_ACCESS_HOST_RECORDS_H
#define PELLION2_HOST_ACCESS_HOST_RECORDS_H

#include "interface/lwhost.h"

// The records as the host gave them (any may be null).
struct HostRecords {
  void *itemInfo;
  void *objectInfo;
  void *interfaceInfo;
  void *boneInfo;
};

// Makes hostServices' records the views of these; a null record gives a null view.
void viewHostRecords(const HostRecords &records);
// The view of the interface record just looked up (null for null); the view stays as it is
// until the next call.
const LWInterfaceInfo *viewInterfaceNow(void *interfaceInfo);
// Frees what the views hold; at the end of each activation.
void releaseHostRecords();

#endif
