// Every member of every host record the stand-in hands out, in declaration order: which
// the stand-in carries out, which only record a plug-in fault when called (the plug-in
// must not need them), and which are data. One list serves the records' set-up, the
// per-call fault injector's names, and the test that every slot is filled.
#ifndef PELLION2_HOST_RUNTIME_RECORD_MEMBERS_H
#define PELLION2_HOST_RUNTIME_RECORD_MEMBERS_H

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "interface/lwhost.h"

namespace standin {

enum class MemberKind : unsigned char {
  Provided,  // a function the stand-in carries out
  NotNeeded, // a function that records a plug-in fault when called
  Data,      // a data member
};

struct RecordMember {
  std::string_view record; // "LWItemInfo"
  std::string_view member; // "next"
  std::size_t offset;      // offsetof(record, member)
  MemberKind kind;
};

#define PELLION2_MEMBER(record, member, kind)                                                      \
  { #record, #member, offsetof(record, member), MemberKind::kind }

// clang-format off
inline constexpr RecordMember kRecordMembers[] = {
  PELLION2_MEMBER(LWLayoutGeneric, saveScene, NotNeeded),
  PELLION2_MEMBER(LWLayoutGeneric, loadScene, NotNeeded),
  PELLION2_MEMBER(LWLayoutGeneric, data, Data),
  PELLION2_MEMBER(LWLayoutGeneric, lookup, NotNeeded),
  PELLION2_MEMBER(LWLayoutGeneric, execute, NotNeeded),
  PELLION2_MEMBER(LWLayoutGeneric, evaluate, Provided),

  PELLION2_MEMBER(LWItemInfo, first, Provided),
  PELLION2_MEMBER(LWItemInfo, next, Provided),
  PELLION2_MEMBER(LWItemInfo, firstChild, Provided),
  PELLION2_MEMBER(LWItemInfo, nextChild, Provided),
  PELLION2_MEMBER(LWItemInfo, parent, Provided),
  PELLION2_MEMBER(LWItemInfo, target, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, goal, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, type, Provided),
  PELLION2_MEMBER(LWItemInfo, name, Provided),
  PELLION2_MEMBER(LWItemInfo, param, Provided),
  PELLION2_MEMBER(LWItemInfo, limits, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, getTag, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, setTag, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, chanGroup, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, server, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, serverFlags, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, controller, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, flags, Provided),
  PELLION2_MEMBER(LWItemInfo, lookAhead, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, goalStrength, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, stiffness, NotNeeded),
  PELLION2_MEMBER(LWItemInfo, axisLocks, NotNeeded),

  PELLION2_MEMBER(LWObjectInfo, filename, NotNeeded),
  PELLION2_MEMBER(LWObjectInfo, numPoints, NotNeeded),
  PELLION2_MEMBER(LWObjectInfo, numPolygons, NotNeeded),
  PELLION2_MEMBER(LWObjectInfo, shadowOpts, NotNeeded),
  PELLION2_MEMBER(LWObjectInfo, dissolve, NotNeeded),
  PELLION2_MEMBER(LWObjectInfo, meshInfo, Provided),
  PELLION2_MEMBER(LWObjectInfo, flags, NotNeeded),

  PELLION2_MEMBER(LWMeshInfo, priv, Data),
  PELLION2_MEMBER(LWMeshInfo, destroy, Provided),
  PELLION2_MEMBER(LWMeshInfo, numPoints, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, numPolygons, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, scanPoints, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, scanPolys, Provided),
  PELLION2_MEMBER(LWMeshInfo, pntBasePos, Provided),
  PELLION2_MEMBER(LWMeshInfo, pntOtherPos, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, pntVLookup, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, pntVSelect, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, pntVGet, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, polType, Provided),
  PELLION2_MEMBER(LWMeshInfo, polSize, Provided),
  PELLION2_MEMBER(LWMeshInfo, polVertex, Provided),
  PELLION2_MEMBER(LWMeshInfo, polTag, Provided),
  PELLION2_MEMBER(LWMeshInfo, pntVPGet, NotNeeded),
  PELLION2_MEMBER(LWMeshInfo, polFlags, NotNeeded),

  PELLION2_MEMBER(LWInterfaceInfo, curTime, Data),
  PELLION2_MEMBER(LWInterfaceInfo, selItems, Data),
  PELLION2_MEMBER(LWInterfaceInfo, itemFlags, Provided),
  PELLION2_MEMBER(LWInterfaceInfo, previewStart, Data),
  PELLION2_MEMBER(LWInterfaceInfo, previewEnd, Data),
  PELLION2_MEMBER(LWInterfaceInfo, previewStep, Data),
  PELLION2_MEMBER(LWInterfaceInfo, dynaUpdate, Data),
  PELLION2_MEMBER(LWInterfaceInfo, schemaPos, NotNeeded),
  PELLION2_MEMBER(LWInterfaceInfo, itemVis, NotNeeded),
  PELLION2_MEMBER(LWInterfaceInfo, displayFlags, Data),
  PELLION2_MEMBER(LWInterfaceInfo, generalFlags, Data),

  PELLION2_MEMBER(LWBoneInfo, flags, Provided),
  PELLION2_MEMBER(LWBoneInfo, restParam, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, restLength, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, limits, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, weightMap, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, strength, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, falloff, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, jointComp, NotNeeded),
  PELLION2_MEMBER(LWBoneInfo, muscleFlex, NotNeeded),

  PELLION2_MEMBER(LWPanelFuncs, create, Provided),
  PELLION2_MEMBER(LWPanelFuncs, destroy, Provided),
  PELLION2_MEMBER(LWPanelFuncs, open, Provided),
  PELLION2_MEMBER(LWPanelFuncs, handle, NotNeeded),
  PELLION2_MEMBER(LWPanelFuncs, draw, NotNeeded),
  PELLION2_MEMBER(LWPanelFuncs, close, NotNeeded),
  PELLION2_MEMBER(LWPanelFuncs, get, NotNeeded),
  PELLION2_MEMBER(LWPanelFuncs, set, NotNeeded),
  PELLION2_MEMBER(LWPanelFuncs, addControl, Provided),
  PELLION2_MEMBER(LWPanelFuncs, nextControl, NotNeeded),
  PELLION2_MEMBER(LWPanelFuncs, drawFuncs, Data),
  PELLION2_MEMBER(LWPanelFuncs, user_data, Data),
  PELLION2_MEMBER(LWPanelFuncs, globalFun, Data),

  PELLION2_MEMBER(LWControl, draw, Provided),
  PELLION2_MEMBER(LWControl, get, Provided),
  PELLION2_MEMBER(LWControl, set, Provided),
  PELLION2_MEMBER(LWControl, priv_data, Data),
};
// clang-format on

#undef PELLION2_MEMBER

// The members of one record, in declaration order.
std::span<const RecordMember> membersOf(std::string_view record);
// The member of a qualified name ("LWItemInfo.next"), or null.
const RecordMember *findMember(std::string_view qualifiedName);
std::string qualifiedName(const RecordMember &member);

// The entry point GlobalFunc is the one call that belongs to no record; faults and the call
// log name it "GlobalFunc".
inline constexpr std::string_view kGlobalFuncName = "GlobalFunc";

} // namespace standin

#endif
