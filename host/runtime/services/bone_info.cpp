// "LW Bone Info 3": the bone's active flag. A host may give no such record; the plug-in
// then reads no bone state.
#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

std::uint32_t LWCALL boneFlags(LWItemID bone) {
  return guarded<std::uint32_t>("LWBoneInfo.flags", 0, [&](HostCore &h) -> std::uint32_t {
    if (h.logging())
      h.log("LWBoneInfo.flags(" + hexNumber(bone) + ")");
    const Handle it = h.find(bone);
    if (it == kNoItem || h.scene().items[it].type != ItemType::Bone) {
      h.fault("LWBoneInfo.flags: " + hexNumber(bone) + " is not a bone");
      return 0;
    }
    return h.scene().items[it].active ? LWBONEF_ACTIVE : 0u;
  });
}

} // namespace

void services::setUpBoneInfo(LWBoneInfo &record) {
  record = {};
  fillNotNeeded(&record, "LWBoneInfo");
  record.flags = &boneFlags;
}

} // namespace standin
