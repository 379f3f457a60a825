// "LW Interface Info 3" (and its later names): the item flags, read live; the data members
// (selection, general flags) are filled at each lookup of the record (HostCore::snapshotInterface).
#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

template <class R> std::uint32_t LWCALL interfaceItemFlags(typename R::ItemID item) {
  return guarded<std::uint32_t>("LWInterfaceInfo.itemFlags", 0, [&](HostCore &h) -> std::uint32_t {
    if (h.logging())
      h.log("LWInterfaceInfo.itemFlags(" + hexNumber(item) + ")");
    return h.isSelected(h.find(idOfHandle<R>(item))) ? LWITEMF_SELECTED : 0u;
  });
}

} // namespace

template <class R> void services::setUpInterfaceInfo(typename R::InterfaceInfo &record) {
  record = {};
  fillNotNeeded(&record, "LWInterfaceInfo");
  record.itemFlags = &interfaceItemFlags<R>;
}
template void services::setUpInterfaceInfo<LWRecords75>(LWRecords75::InterfaceInfo &);
template void services::setUpInterfaceInfo<LWRecords96>(LWRecords96::InterfaceInfo &);

} // namespace standin
