// "LW Object Info 4" (and its later names) and the mesh records its meshInfo hands out, in
// the shape of the host's records.
#include "host/runtime/internal/guard.h"

namespace standin {

using namespace services;

namespace {

// Serves the log only and records no fault, so it can run before liveMesh has judged the pointer.
// A destroyed mesh still gets its number.
std::string meshName(HostCore &h, const void *m) {
  const auto it = h.meshByPointer.find(m);
  return it == h.meshByPointer.end() ? std::string("unknown") : "mesh" + num(it->second->serial);
}

// The live record behind the pointer, or null after recording the misuse.
MeshRecord *liveMesh(HostCore &h, const void *m, const char *member) {
  // The pointer is only looked up as a key and not read through, so a wild pointer ends in a
  // recorded fault instead of a crash. meshDestroy leaves the entry in the map, which is how use
  // after destroy is told from a pointer that was never given.
  const auto it = h.meshByPointer.find(m);
  if (it == h.meshByPointer.end()) {
    h.fault(std::string(member) + ": not a mesh record that meshInfo gave");
    return nullptr;
  }
  if (it->second->destroyed) {
    h.fault(std::string(member) + ": mesh" + num(it->second->serial) + " used after destroy");
    return nullptr;
  }
  return it->second;
}

const Polygon *polygonOf(HostCore &h, MeshRecord *r, LWPolID pol, const char *member) {
  // A null record means that liveMesh has already recorded the misuse; staying silent here keeps
  // one bad call to one fault.
  if (r == nullptr)
    return nullptr;
  // Polygon IDs are positions counted from 1, which leaves 0 free to mean none. In a mesh of 5
  // polygons, ID 5 reads polygons[4], while 0 and 6 are faults.
  if (pol == 0 || pol > r->mesh->polygons.size()) {
    h.fault(std::string(member) + ": unknown polygon " + hexNumber(pol) + " of mesh" +
            num(r->serial));
    return nullptr;
  }
  return &r->mesh->polygons[pol - 1];
}

template <class R> void LWCALL meshDestroy(typename R::MeshInfo *m) {
  guardedVoid("LWMeshInfo.destroy", [&](HostCore &h) {
    if (h.logging())
      h.log("LWMeshInfo.destroy(" + meshName(h, m) + ")");
    MeshRecord *r = liveMesh(h, m, "LWMeshInfo.destroy");
    if (r == nullptr)
      return;
    // Only the copied geometry is freed. The MeshRecord stays in HostCore::meshes, so later calls
    // can still find its flag and serial; its mesh pointer is null from here on, which is why the
    // other functions go through liveMesh first.
    r->destroyed = true;
    r->mesh.reset();
  });
}

template <class R>
typename R::ScanResult LWCALL meshScanPolys(typename R::MeshInfo *m,
                                            typename R::PolScanFunc *callback, void *data) {
  using Result = typename R::ScanResult;
  return guarded<Result>("LWMeshInfo.scanPolys", 0, [&](HostCore &h) -> Result {
    if (h.logging())
      h.log("LWMeshInfo.scanPolys(" + meshName(h, m) + ")");
    MeshRecord *r = liveMesh(h, m, "LWMeshInfo.scanPolys");
    if (r == nullptr)
      return 0;
    if (callback == nullptr) {
      h.fault("LWMeshInfo.scanPolys: null callback");
      return 0;
    }
    // The count is taken before the first callback, because a callback may destroy the mesh and
    // leave r->mesh null. The loop itself does not touch the geometry again.
    const std::size_t count = r->mesh->polygons.size();
    for (std::size_t i = 0; i < count; ++i) {
      const Result result = callback(data, static_cast<LWPolID>(i + 1));
      // This test comes before the one on the result, so the fault is recorded even when the
      // callback also asks to stop. Reading r is still valid here, since destroy keeps the record.
      if (r->destroyed) {
        h.fault("LWMeshInfo.scanPolys: mesh" + num(r->serial) + " destroyed by its own scan");
        return result;
      }
      // The callback's first nonzero result stops the scan and becomes its answer. A return of 0
      // means that the scan ran to the end, or that the mesh has no polygons.
      if (result != 0)
        return result;
    }
    return 0;
  });
}

template <class R>
void LWCALL meshPntBasePos(typename R::MeshInfo *m, LWPntID point, float out[3]) {
  guardedVoid(
      "LWMeshInfo.pntBasePos",
      [&](HostCore &h) {
        if (h.logging())
          h.log("LWMeshInfo.pntBasePos(" + meshName(h, m) + ", " + hexNumber(point) + ")");
        MeshRecord *r = liveMesh(h, m, "LWMeshInfo.pntBasePos");
        if (r == nullptr)
          return;
        if (out == nullptr) {
          h.fault("LWMeshInfo.pntBasePos: null output array");
          return;
        }
        // Point IDs also count from 1. An unknown one is a fault, and the output is zeroed so that
        // the plug-in does not go on with whatever its array held.
        if (point == 0 || point > r->mesh->points.size()) {
          h.fault("LWMeshInfo.pntBasePos: unknown point " + hexNumber(point) + " of mesh" +
                  num(r->serial));
          out[0] = out[1] = out[2] = 0.0f;
          return;
        }
        const auto &p = r->mesh->points[point - 1];
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
      },
      [&] {
        if (out != nullptr)
          out[0] = out[1] = out[2] = 0.0f;
      });
}

template <class R> LWID LWCALL meshPolType(typename R::MeshInfo *m, LWPolID pol) {
  return guarded<LWID>("LWMeshInfo.polType", 0, [&](HostCore &h) -> LWID {
    if (h.logging())
      h.log("LWMeshInfo.polType(" + meshName(h, m) + ", " + hexNumber(pol) + ")");
    const Polygon *p =
        polygonOf(h, liveMesh(h, m, "LWMeshInfo.polType"), pol, "LWMeshInfo.polType");
    return p == nullptr ? 0 : p->type;
  });
}

template <class R> std::int32_t LWCALL meshPolSize(typename R::MeshInfo *m, LWPolID pol) {
  return guarded<std::int32_t>("LWMeshInfo.polSize", 0, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWMeshInfo.polSize(" + meshName(h, m) + ", " + hexNumber(pol) + ")");
    const Polygon *p =
        polygonOf(h, liveMesh(h, m, "LWMeshInfo.polSize"), pol, "LWMeshInfo.polSize");
    // The size is the number of vertices, so the indices that polVertex answers run from 0 to one
    // less than it.
    return p == nullptr ? 0 : static_cast<std::int32_t>(p->points.size());
  });
}

template <class R>
LWPntID LWCALL meshPolVertex(typename R::MeshInfo *m, LWPolID pol, std::int32_t index) {
  return guarded<LWPntID>("LWMeshInfo.polVertex", 0, [&](HostCore &h) -> LWPntID {
    if (h.logging())
      h.log("LWMeshInfo.polVertex(" + meshName(h, m) + ", " + hexNumber(pol) + ", " + num(index) +
            ")");
    const Polygon *p =
        polygonOf(h, liveMesh(h, m, "LWMeshInfo.polVertex"), pol, "LWMeshInfo.polVertex");
    // An index outside the polygon gives 0 without a fault, unlike an unknown polygon, which
    // polygonOf reports.
    if (p == nullptr || index < 0 || static_cast<std::size_t>(index) >= p->points.size())
      return 0;
    // Polygons store point positions from 0, and the plug-in gets IDs from 1: a stored 0 goes out
    // as 1, which pntBasePos turns back into points[0].
    return p->points[index] + 1;
  });
}

template <class R> const char *LWCALL meshPolTag(typename R::MeshInfo *m, LWPolID pol, LWID tag) {
  return guarded<const char *>("LWMeshInfo.polTag", nullptr, [&](HostCore &h) -> const char * {
    if (h.logging())
      h.log("LWMeshInfo.polTag(" + meshName(h, m) + ", " + hexNumber(pol) + ", " + code(tag) + ")");
    const Polygon *p = polygonOf(h, liveMesh(h, m, "LWMeshInfo.polTag"), pol, "LWMeshInfo.polTag");
    if (p == nullptr)
      return nullptr;
    // A missing tag is an ordinary answer, null without a fault. A text that is found belongs to
    // the record's copy of the mesh, so the pointer is good only until destroy.
    const auto it = p->tags.find(tag);
    return it == p->tags.end() ? nullptr : it->second.c_str();
  });
}

// ---------------------------------------------------------------- object info

// The record's mesh record of the shape R.
template <class R> typename R::MeshInfo &infoOf(MeshRecord &r) {
  // The two branches return references of different types, so the choice has to be made at compile
  // time; an ordinary if would not compile for either shape.
  if constexpr (std::is_same_v<R, LWRecords75>)
    return r.info75;
  else
    return r.info96;
}

template <class R>
typename R::MeshInfo *LWCALL objectMeshInfo(typename R::ItemID object, std::int32_t frozen) {
  using Mesh = typename R::MeshInfo;
  return guarded<Mesh *>("LWObjectInfo.meshInfo", nullptr, [&](HostCore &h) -> Mesh * {
    if (h.logging())
      h.log("LWObjectInfo.meshInfo(" + hexNumber(object) + ", " + num(frozen) + ")");
    const Scene &s = h.scene();
    const Handle o = h.find(idOfHandle<R>(object));
    // A refusal, an unknown item, an item that is not an object and an object without a mesh all
    // give null with no fault recorded. No record is made, so no serial is used up.
    if (h.setup.refuseMeshes || o == kNoItem || s.items[o].type != ItemType::Object ||
        !s.items[o].mesh)
      return nullptr;
    auto r = std::make_unique<MeshRecord>();
    r->serial = static_cast<int>(h.meshes.size()) + 1;
    r->object = idOfHandle<R>(object);
    // The geometry is copied, so later changes to the scene do not reach a record already handed
    // out. Two calls for one object give two independent records, each with its own destroy. The
    // frozen argument is only logged.
    r->mesh = std::make_unique<standin::Mesh>(*s.items[o].mesh);
    // A host that hands its texts out in UTF-8 does so with the tags too.
    if (h.utf8())
      for (Polygon &p : r->mesh->polygons)
        for (auto &tag : p.tags)
          tag.second = bytesToUtf8(tag.second);
    // This record lies inside the MeshRecord on the heap. Its address therefore survives both the
    // move of r below and any growth of HostCore::meshes, and can serve as the key in
    // meshByPointer.
    Mesh &m = infoOf<R>(*r);
    m = {};
    fillNotNeeded(&m, "LWMeshInfo");
    m.priv = r.get();
    m.destroy = &meshDestroy<R>;
    m.scanPolys = &meshScanPolys<R>;
    m.pntBasePos = &meshPntBasePos<R>;
    m.polType = &meshPolType<R>;
    m.polSize = &meshPolSize<R>;
    m.polVertex = &meshPolVertex<R>;
    m.polTag = &meshPolTag<R>;
    // The entry must be made before the next line, because r is null once it has been moved from.
    h.meshByPointer[&m] = r.get();
    h.meshes.push_back(std::move(r));
    return &m;
  });
}

} // namespace

template <class R> void services::setUpObjectInfo(typename R::ObjectInfo &record) {
  record = {};
  // Puts fault recorders into the members marked as not needed; meshInfo is the one member given
  // an answer here.
  fillNotNeeded(&record, "LWObjectInfo");
  record.meshInfo = &objectMeshInfo<R>;
}
template void services::setUpObjectInfo<LWRecords75>(LWRecords75::ObjectInfo &);
template void services::setUpObjectInfo<LWRecords96>(LWRecords96::ObjectInfo &);

} // namespace standin
