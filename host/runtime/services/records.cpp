// The records handed to the plug-in, set up afresh for each activation, and what an
// activation's start and end do with them.
#include <stdexcept>

#include "host/runtime/internal/guard.h"
#include "host/runtime/record_members.h"

namespace standin {

HostCore *activeHost = nullptr;

bool HostCore::callFails(std::string_view member) {
  if (setup.callFaults.empty())
    return false;
  const std::size_t call = ++callCounts[std::string(member)];
  for (const CallFault &f : setup.callFaults)
    if (f.member == member && (call == f.call || (f.fromThenOn && call > f.call))) {
      if (logging())
        log(std::string(member) + ": call " + std::to_string(call) + " made to fail");
      return true;
    }
  return false;
}

void *HostCore::global(const char *name, std::int32_t) {
  if (name == nullptr) {
    fault("GlobalFunc: null service name");
    return nullptr;
  }
  const std::string_view n(name);
  for (const LWServiceNames &row : kLWServiceNames) {
    if (!servesName(profile, row.service, n))
      continue;
    // A service withheld under one of its names is given under none.
    for (const char *const *other = row.names; *other != nullptr; ++other)
      if (setup.withheldServices.count(*other) != 0)
        return nullptr;
    if (row.service == LWService::PanelFuncs)
      return &panelFuncs;
    return records75() ? serviceRecord<LWRecords75>(row.service)
                       : serviceRecord<LWRecords96>(row.service);
  }
  return nullptr;
}

template <class R> void *HostCore::serviceRecord(LWService service) {
  ShapedRecords<R> &records = shaped<R>();
  switch (service) {
  case LWService::ItemInfo:
    return &records.itemInfo;
  case LWService::ObjectInfo:
    return &records.objectInfo;
  case LWService::InterfaceInfo:
    snapshotInterface();
    return &records.interfaceInfo;
  case LWService::BoneInfo:
    return &records.boneInfo;
  case LWService::PanelFuncs:
    return &panelFuncs;
  }
  return nullptr;
}

template <class R> void HostCore::setUpShapedRecords() {
  ShapedRecords<R> &records = shaped<R>();
  services::setUpItemInfo<R>(records.itemInfo);
  services::setUpObjectInfo<R>(records.objectInfo);
  services::setUpInterfaceInfo<R>(records.interfaceInfo);
  services::setUpBoneInfo<R>(records.boneInfo);
  records.selSnapshots.clear();
}

void HostCore::setUpRecords() {
  globalFunc = services::globalEntry();
  services::setUpLayoutGeneric(*this, generic);
  setUpShapedRecords<LWRecords75>();
  setUpShapedRecords<LWRecords96>();
  services::setUpPanelFuncs(panelFuncs);
}

void HostCore::beginActivation(const RunSetup &s) {
  for (const CallFault &f : s.callFaults)
    if (f.member != kGlobalFuncName && findMember(f.member) == nullptr)
      throw std::invalid_argument("call fault: no host record member \"" + f.member + "\"");
  const auto chosen = findProfile(s.hostProfile);
  if (!chosen)
    throw std::invalid_argument("no host profile \"" + s.hostProfile + "\"");
  if (const auto why = cannotServe(*chosen->profile))
    throw std::invalid_argument(*why);
  profile = *chosen;
  setup = s;
  callCounts.clear();
  record() = RunResult{};
  // A run issues some commands per item of its scene; room for them once rather than the
  // transcript copied each time it doubles (untouched room costs nothing).
  record().transcript.reserve(16 * scene().items.size() + 64);
  if (keepingEffects())
    record().effects.reserve(record().transcript.capacity());
  identities.clear();
  nullsMade.clear();
  meshByPointer.clear();
  meshes.clear();
  controlByPointer.clear();
  panelByPointer.clear();
  panels.clear();
  setUpRecords();
  takeScene();
  resync();
  snapshotInterface();
}

void HostCore::endActivation() {
  for (const auto &m : meshes)
    if (!m->destroyed)
      fault("LWObjectInfo.meshInfo: mesh" + services::num(m->serial) + " of object " +
            hexNumber(m->object) + " never destroyed");
  for (const auto &p : panels)
    if (!p->destroyed)
      fault("LWPanelFuncs.create: panel" + services::num(p->serial) + " " +
            services::panelTitle(*this, *p) + " never destroyed");
  // The memory goes now; the records' functions do nothing outside an activation.
  meshByPointer.clear();
  meshes.clear();
  controlByPointer.clear();
  panelByPointer.clear();
  panels.clear();
  // Whoever reads the scene next reads the bone lists directly.
  deferred.settleAll(scene());
  giveScene();
}

} // namespace standin
