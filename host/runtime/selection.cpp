// The selection: flags by handle, the list of IDs as it is now, and the snapshots of it that
// lookups of the interface record hand out.
#include "host/runtime/internal/guard.h"

namespace standin {

void HostCore::takeScene() {
  state.selection = scene().selection;
  state.parentInPlace = scene().parentInPlace;
}

void HostCore::giveScene() {
  scene().selection = state.selection;
  scene().parentInPlace = state.parentInPlace;
}

void HostCore::resync() {
  Scene &s = scene();
  itemsVisited += s.items.size() + state.selection.size();
  selected.assign(s.items.size(), 0);
  std::vector<Handle> kept;
  for (Handle h : state.selection)
    if (h >= 0 && h < static_cast<Handle>(s.items.size()) && s.items[h].alive && !selected[h]) {
      selected[h] = 1;
      kept.push_back(h);
    }
  state.selection = std::move(kept);
  Handle &current = state.current;
  if (current != kNoItem &&
      (current < 0 || current >= static_cast<Handle>(s.items.size()) || !s.items[current].alive))
    current = kNoItem;
  selDirty = true;
  refreshSelItems();
  worlds.reset(s);
  links.rebuild(s);
}

void HostCore::refreshSelItems() {
  Scene &s = scene();
  if (selDirty) {
    // After a conversion the selection may hold items the flags do not know yet.
    if (selected.size() < s.items.size())
      selected.resize(s.items.size(), 0);
    selIds.clear();
    itemsVisited += state.selection.size();
    for (Handle h : state.selection)
      selIds.push_back(idOf(h));
    selIds.push_back(0);
    selDirty = false;
  }
}

template <class R> void HostCore::snapshotInterfaceOf() {
  ShapedRecords<R> &records = shaped<R>();
  std::vector<typename R::ItemID> ids;
  ids.reserve(selIds.size());
  for (const ItemId id : selIds)
    ids.push_back(services::handleOf<R>(id));
  // An unchanged selection keeps the last array: it holds the same items.
  auto &snapshots = records.selSnapshots;
  if (snapshots.empty() || *snapshots.back() != ids)
    snapshots.push_back(std::make_unique<std::vector<typename R::ItemID>>(std::move(ids)));
  records.interfaceInfo.curTime = 0.0;
  records.interfaceInfo.selItems = snapshots.back()->data();
  records.interfaceInfo.generalFlags = state.parentInPlace ? LWGENF_PARENT_IN_PLACE : 0u;
}

void HostCore::snapshotInterface() {
  refreshSelItems();
  if (records75())
    snapshotInterfaceOf<LWRecords75>();
  else
    snapshotInterfaceOf<LWRecords96>();
}

void HostCore::clearSelection() {
  itemsVisited += state.selection.size();
  for (Handle h : state.selection)
    if (static_cast<std::size_t>(h) < selected.size())
      selected[h] = 0;
  state.selection.clear();
  selDirty = true;
}

void HostCore::addToSelection(Handle h) {
  Scene &s = scene();
  if (selected.size() < s.items.size())
    selected.resize(s.items.size(), 0);
  if (selected[h])
    return;
  selected[h] = 1;
  state.selection.push_back(h);
  if (!selDirty) {
    selIds.back() = idOf(h);
    selIds.push_back(0);
  }
}

void HostCore::selectOnly(Handle h) {
  clearSelection();
  addToSelection(h);
}

} // namespace standin
