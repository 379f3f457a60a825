// The host records of the current activation, looked up afresh at its start.
#ifndef PELLION2_HOST_ACCESS_HOST_SERVICES_H
#define PELLION2_HOST_ACCESS_HOST_SERVICES_H

#include "interface/lwhost.h"

// The records in 7.5's shape, whatever the host's (host_access/host_records.h).
struct HostServices {
  LWLayoutGeneric *layoutGeneric; // the activation's local record; commands go to its evaluate
  GlobalFunc *global;             // the activation's lookup of service records
  std::int32_t classVersion;      // the layout-generic version of the activation
  LWItemInfo *itemInfo;           // "LW Item Info 3" or a later one
  LWObjectInfo *objectInfo;       // "LW Object Info 4" or a later one
  LWInterfaceInfo *interfaceInfo; // "LW Interface Info 3" or a later one, as at the start
  LWPanelFuncs *panelFuncs;       // "LWPanelServices" or a later one
  LWBoneInfo *boneInfo;           // "LW Bone Info 3" or a later one; a host may give none
  const char *interfaceName;      // the name the interface record was given under
};

// Module-wide: one activation at a time.
extern HostServices hostServices;

// Looks up every service under the newest name the host gives it (kLWServiceNames), for an
// activation of the class version. False when one of the four that the run needs is not
// given: then nothing is safe to do.
bool lookUpHostServices(GlobalFunc *global, LWLayoutGeneric *generic, std::int32_t classVersion);
// Gives back what the view of the records holds; at the end of each activation.
void releaseHostServices();

// The interface record looked up now, or null when the host gives none. Its data members
// (the selection, the general flags) are those of this moment, and stay so until the next
// call: the record taken at the start of the activation still shows the selection as it was
// then.
const LWInterfaceInfo *interfaceNow();

// Whether the host's texts are UTF-8 (Layout 2023 on) rather than the 8-bit code page.
bool hostTextsInUtf8();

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
