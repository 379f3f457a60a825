// "LW Item Info 3" (and its later names): walks of items, parents, types, names, world positions
// and flags.
#include <algorithm>
#include <charconv>

#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

// The record's functions for the shape R: handles in and out, the scene's IDs inside.

template <class R>
typename R::ItemID LWCALL itemFirst(std::int32_t type, typename R::ItemID parent) {
  using ID = typename R::ItemID;
  return guarded<ID>("LWItemInfo.first", 0, [&](HostCore &h) -> ID {
    if (h.logging())
      h.log("LWItemInfo.first(" + num(type) + ", " + hexNumber(parent) + ")");
    const Scene &s = h.scene();
    // The list stays null for any pairing the branches below do not take, such as LWI_OBJECT with
    // a parent that is not 0, and the answer is then 0 without a fault.
    const std::vector<Handle> *list = nullptr;
    if (parent == 0 && type == LWI_OBJECT)
      list = &s.objects;
    else if (parent == 0 && type == LWI_LIGHT)
      list = &s.lights;
    else if (parent == 0 && type == LWI_CAMERA)
      list = &s.cameras;
    else if (type == LWI_BONE) {
      // For bones the parent names the object that owns them. The type test turns away a bone
      // given as parent, so a walk down a bone hierarchy has to go through firstChild and
      // nextChild.
      const Handle o = h.find(idOfHandle<R>(parent));
      if (o != kNoItem && s.items[o].type == ItemType::Object)
        list = &s.items[o].bones;
    }
    if (list == nullptr)
      return 0;
    // Deleted bones may still stand in the list until the object is settled.
    for (const Handle candidate : *list)
      if (s.items[candidate].alive)
        return handleOf<R>(h.idOf(candidate));
    return 0;
  });
}

template <class R> typename R::ItemID LWCALL itemNext(typename R::ItemID item) {
  using ID = typename R::ItemID;
  return guarded<ID>("LWItemInfo.next", 0, [&](HostCore &h) -> ID {
    if (h.logging())
      h.log("LWItemInfo.next(" + hexNumber(item) + ")");
    const Scene &s = h.scene();
    const Handle it = h.find(idOfHandle<R>(item));
    if (it == kNoItem)
      return 0;
    const Item &i = s.items[it];
    // A bone walks the list of its owning object, whatever bone it hangs from, so a walk begun
    // with first(LWI_BONE, object) stays inside that object.
    const std::vector<Handle> &list = i.type == ItemType::Object   ? s.objects
                                      : i.type == ItemType::Light  ? s.lights
                                      : i.type == ItemType::Camera ? s.cameras
                                                                   : s.items[i.object].bones;
    // The item's stored index is its place in the list, which spares a search but requires index
    // and list to agree. With [A, B deleted, C], next(A) starts at 1, passes over B and gives C;
    // next(C) starts at 3, the size, and gives 0.
    auto next = static_cast<std::size_t>(i.index) + 1;
    while (next < list.size() && !s.items[list[next]].alive)
      ++next;
    return next < list.size() ? handleOf<R>(h.idOf(list[next])) : 0;
  });
}

template <class R> typename R::ItemID LWCALL itemFirstChild(typename R::ItemID parent) {
  using ID = typename R::ItemID;
  return guarded<ID>("LWItemInfo.firstChild", 0, [&](HostCore &h) -> ID {
    if (h.logging())
      h.log("LWItemInfo.firstChild(" + hexNumber(parent) + ")");
    const Handle p = h.find(idOfHandle<R>(parent));
    if (p == kNoItem)
      return 0;
    const std::vector<Handle> children = h.links.childrenOf(h.scene(), p);
    h.itemsVisited += children.size();
    return children.empty() ? 0 : handleOf<R>(h.idOf(children.front()));
  });
}

// The walk keeps no state between calls: the children are fetched and searched anew each time.
// Going through 10 children therefore adds 10 to itemsVisited for firstChild and 10 more for each
// of the 10 nextChild calls, 110 in all.
template <class R>
typename R::ItemID LWCALL itemNextChild(typename R::ItemID parent, typename R::ItemID prevChild) {
  using ID = typename R::ItemID;
  return guarded<ID>("LWItemInfo.nextChild", 0, [&](HostCore &h) -> ID {
    if (h.logging())
      h.log("LWItemInfo.nextChild(" + hexNumber(parent) + ", " + hexNumber(prevChild) + ")");
    const Handle p = h.find(idOfHandle<R>(parent));
    const Handle previous = h.find(idOfHandle<R>(prevChild));
    if (p == kNoItem || previous == kNoItem)
      return 0;
    const std::vector<Handle> children = h.links.childrenOf(h.scene(), p);
    h.itemsVisited += children.size();
    // A prevChild that is no longer a child of this parent is not found, which ends the walk with
    // 0. The test for end() has to come before at + 1, since nothing may be added to end(). With
    // children [4, 7, 9], 7 leads to 9, and 9 leads to 0.
    const auto at = std::find(children.begin(), children.end(), previous);
    return at == children.end() || at + 1 == children.end() ? 0 : handleOf<R>(h.idOf(*(at + 1)));
  });
}

template <class R> typename R::ItemID LWCALL itemParent(typename R::ItemID item) {
  using ID = typename R::ItemID;
  return guarded<ID>("LWItemInfo.parent", 0, [&](HostCore &h) -> ID {
    if (h.logging())
      h.log("LWItemInfo.parent(" + hexNumber(item) + ")");
    const Scene &s = h.scene();
    const Handle it = h.find(idOfHandle<R>(item));
    // The effective parent is given rather than a bare link: a bone without a parent bone answers
    // with its object, so a climb from a bone arrives at the object.
    return it == kNoItem ? 0 : handleOf<R>(h.idOf(s.effectiveParent(it)));
  });
}

template <class R> std::int32_t LWCALL itemType(typename R::ItemID item) {
  return guarded<std::int32_t>("LWItemInfo.type", -1, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWItemInfo.type(" + hexNumber(item) + ")");
    const Handle it = h.find(idOfHandle<R>(item));
    // An unknown item needs -1, because 0 is a real type, LWI_OBJECT. The cast hands the
    // enumerator's number straight to the plug-in, so ItemType must keep the numbering of the LWI_
    // constants.
    return it == kNoItem ? -1 : static_cast<std::int32_t>(h.scene().items[it].type);
  });
}

template <class R> const char *LWCALL itemName(typename R::ItemID item) {
  return guarded<const char *>("LWItemInfo.name", nullptr, [&](HostCore &h) -> const char * {
    if (h.logging())
      h.log("LWItemInfo.name(" + hexNumber(item) + ")");
    const Scene &s = h.scene();
    const Handle it = h.find(idOfHandle<R>(item));
    if (it == kNoItem)
      return nullptr;
    // The table is indexed by handle and grows when commands have added items. It holds pointers
    // to strings, not strings, so growing it does not move a text that was handed out earlier.
    if (h.names.size() < s.items.size())
      h.names.resize(s.items.size());
    std::unique_ptr<std::string> &kept = h.names[it];
    // The name is converted before the comparison because the kept text is in the host's encoding.
    // Comparing it with the raw scene name would replace it on each call for a name that the
    // conversion changes, and so end the life of pointers already given.
    const std::string shown = h.utf8() ? bytesToUtf8(s.items[it].name) : s.items[it].name;
    // A new text only when the name changed: the old one stays valid until a rename.
    if (!kept || *kept != shown)
      kept = std::make_unique<std::string>(shown);
    return kept->c_str();
  });
}

template <class R>
void LWCALL itemParam(typename R::ItemID item, std::int32_t parameter, double time, double out[3]) {
  // Two functions are passed: the first answers the call, the second only zeroes the output, so
  // that an injected fault can fill zeros as CallFault promises.
  guardedVoid(
      "LWItemInfo.param",
      [&](HostCore &h) {
        char t[32];
        // to_chars writes the shortest digits that read back as the same double, whatever the
        // locale, which keeps logs comparable. That takes at most 24 characters, so 32 are enough.
        // It adds no terminator, hence the string built from t and r.ptr.
        const auto r = std::to_chars(t, t + sizeof t, time);
        if (h.logging())
          h.log("LWItemInfo.param(" + hexNumber(item) + ", " + num(parameter) + ", " +
                std::string(t, r.ptr) + ")");
        if (out == nullptr) {
          h.fault("LWItemInfo.param: null output array");
          return;
        }
        // Zeroing comes first so that an unknown item, or a parameter other than LWIP_W_POSITION,
        // still gets a defined answer. The time is logged but has no part in the result.
        out[0] = out[1] = out[2] = 0.0;
        const Handle it = h.find(idOfHandle<R>(item));
        if (it != kNoItem && parameter == LWIP_W_POSITION) {
          const Vec3 p = h.worlds.world(h.scene(), it).pos;
          out[0] = p.x;
          out[1] = p.y;
          out[2] = p.z;
        }
        // Recorded after the output is filled, so the entry holds the very numbers the plug-in
        // received. A request for an unknown item is kept too, with kNoItem and zeros. After three
        // commands commandsBefore is 3, which places the request between the third and the fourth.
        if (parameter == LWIP_W_POSITION && h.keepingEffects())
          h.record().positionsAsked.push_back(
              {h.record().transcript.size(), it, Vec3{out[0], out[1], out[2]}});
      },
      [&] {
        // This function does not pass through the null check of the first one, so it needs its
        // own.
        if (out != nullptr)
          out[0] = out[1] = out[2] = 0.0;
      });
}

template <class R> std::uint32_t LWCALL itemFlags(typename R::ItemID item) {
  return guarded<std::uint32_t>("LWItemInfo.flags", 0, [&](HostCore &h) -> std::uint32_t {
    if (h.logging())
      h.log("LWItemInfo.flags(" + hexNumber(item) + ")");
    const Handle it = h.find(idOfHandle<R>(item));
    if (it == kNoItem)
      return 0;
    const Item &i = h.scene().items[it];
    // Objects, lights and cameras are always active here; only bones carry the two states.
    if (i.type != ItemType::Bone)
      return LWITEMF_ACTIVE;
    // A bone in neither state gives 0, the same answer as an unknown item. Selection is not shown
    // here; it comes from itemFlags of the interface record.
    return (i.active ? LWITEMF_ACTIVE : 0u) | (i.fullTimeIK ? LWITEMF_FULLTIME_IK : 0u);
  });
}

} // namespace

template <class R> void services::setUpItemInfo(typename R::ItemInfo &record) {
  // The order matters: clearing after fillNotNeeded would wipe the functions that report unwanted
  // calls. The members answered here are set last.
  record = {};
  fillNotNeeded(&record, "LWItemInfo");
  record.first = &itemFirst<R>;
  record.next = &itemNext<R>;
  record.firstChild = &itemFirstChild<R>;
  record.nextChild = &itemNextChild<R>;
  record.parent = &itemParent<R>;
  record.type = &itemType<R>;
  record.name = &itemName<R>;
  record.param = &itemParam<R>;
  record.flags = &itemFlags<R>;
}
// The template's body is visible in this file alone, so other files link against these two
// instances. A further record shape needs its own line here.
template void services::setUpItemInfo<LWRecords75>(LWRecords75::ItemInfo &);
template void services::setUpItemInfo<LWRecords96>(LWRecords96::ItemInfo &);

} // namespace standin
