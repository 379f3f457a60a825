// The host records of the current activation, looked up afresh at its start.
#ifndef PELLION2_PLUGIN_HOST_SERVICES_H
#define PELLION2_PLUGIN_HOST_SERVICES_H

#include "interface/lwhost.h"

struct HostServices {
  LWLayoutGeneric *layoutGeneric; // the activation's local record; commands go to its evaluate
  LWItemInfo *itemInfo;           // "LW Item Info 3"
  LWObjectInfo *objectInfo;       // "LW Object Info 4"
  LWInterfaceInfo *interfaceInfo; // "LW Interface Info 3"
  LWPanelFuncs *panelFuncs;       // "LWPanelServices"
};

// Module-wide: one activation at a time.
extern HostServices hostServices;

#endif
