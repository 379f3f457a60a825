// "LW Bone Info 3" (and its later names): the bone's active flag. A host may give no such record;
// the plug-in then reads no bone state.
#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

template <class R> std::uint32_t LWCALL boneFlags(typename R::ItemID bone) {
  return guarded<std::uint32_t>("LWBoneInfo.flags", 0, [&](HostCore &h) -> std::uint32_t {
    if (h.logging())
      h.log("LWBoneInfo.flags(" + hexNumber(bone) + ")");
    const Handle it = h.find(idOfHandle<R>(bone));
    if (it == kNoItem || h.scene().items[it].type != ItemType::Bone) {
      h.fault("LWBoneInfo.flags: " + hexNumber(bone) + " is not a bone");
      return 0;
    }
    return h.scene().items[it].active ? LWBONEF_ACTIVE : 0u;
  });
}

} // namespace

template <class R> void services::setUpBoneInfo(typename R::BoneInfo &record) {
  record = {};
  fillNotNeeded(&record, "LWBoneInfo");
  record.flags = &boneFlags<R>;
}
template void services::setUpBoneInfo<LWRecords75>(LWRecords75::BoneInfo &);
template void services::setUpBoneInfo<LWRecords96>(LWRecords96::BoneInfo &);

} // namespace standin
