// "LW Interface Info 3": the item flags, read live; the data members (selection, general
// flags) are filled at each lookup of the record (HostCore::snapshotInterface).
#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

std::uint32_t LWCALL interfaceItemFlags(LWItemID item) {
  return guarded<std::uint32_t>("LWInterfaceInfo.itemFlags", 0, [&](HostCore &h) -> std::uint32_t {
    if (h.logging())
      h.log("LWInterfaceInfo.itemFlags(" + hexNumber(item) + ")");
    return h.isSelected(h.find(item)) ? LWITEMF_SELECTED : 0u;
  });
}

} // namespace

void services::setUpInterfaceInfo(LWInterfaceInfo &record) {
  record = {};
  fillNotNeeded(&record, "LWInterfaceInfo");
  record.itemFlags = &interfaceItemFlags;
}

} // namespace standin
