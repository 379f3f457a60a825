// The host records of the current activation, looked up afresh at its start.
#ifndef PELLION2_HOST_ACCESS_HOST_SERVICES_H
#define PELLION2_HOST_ACCESS_HOST_SERVICES_H

#include "interface/lwhost.h"

struct HostServices {
  LWLayoutGeneric *layoutGeneric; // the activation's local record; commands go to its evaluate
  GlobalFunc *global;             // the activation's lookup of service records
  LWItemInfo *itemInfo;           // "LW Item Info 3"
  LWObjectInfo *objectInfo;       // "LW Object Info 4"
  LWInterfaceInfo *interfaceInfo; // "LW Interface Info 3", as looked up at the start
  LWPanelFuncs *panelFuncs;       // "LWPanelServices"
  LWBoneInfo *boneInfo;           // "LW Bone Info 3"; a host may give none
};

// Module-wide: one activation at a time.
extern HostServices hostServices;

// The interface record looked up now, or null when the host gives none. Its data members
// (the selection, the general flags) are those of this moment: the record taken at the
// start of the activation still shows the selection as it was then.
const LWInterfaceInfo *interfaceNow();

// Whether the host tells the bones' state; without it the plug-in cannot read before it
// toggles, and sends the toggles as it always did.
bool boneStateKnown();
// Bone state as it is now; call only when boneStateKnown().
bool boneIsActive(LWItemID bone);
// Full-time IK as it is now, from the item record's flags, which every host gives.
bool hasFullTimeIK(LWItemID item);

// The bone the host shows as the first selected item now, when it is a bone named name
// followed by suffix (and perhaps a duplicate number " (n)" the host added), else 0: the
// ID of a bone just added, as the host numbered it.
LWItemID addedBoneShown(const char *name, const char *suffix = "");
// Whether the item is a bone named name followed by suffix (and perhaps " (n)").
bool isBoneNamed(LWItemID item, const char *name, const char *suffix = "");

#endif
