// The service records handed to the plug-in: plain functions that reach the active host,
// log every call, and record misuse of the interface as plug-in faults.
#include <charconv>
#include <cstring>
#include <exception>

#include "host/runtime/host_core.h"

namespace standin {

// Fills the records of function pointers that a plug-in calls, and carries out those calls. The
// functions get no host argument, so they reach the HostCore through activeHost, by way of
// guarded(). Pointers that come back from the plug-in are looked up by address before they are
// followed, and destroyed meshes and panels stay registered so that later use is reported as a
// fault. beginActivation() must come first, as it clears the old state and fills the records;
// endActivation() reports what was left undestroyed and frees it.
HostCore *activeHost = nullptr;

namespace {

// Gives lower-case hexadecimal without prefix or padding, so 255 becomes ff. A 32-bit value needs
// at most 8 digits, and to_chars writes no terminator, hence the length taken from r.ptr.
std::string hx(std::uint32_t v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  return std::string(buf, r.ptr);
}

std::string num(long long v) {
  return std::to_string(v);
}

// A null pointer is shown without quotes, which tells it apart in the log from a text that reads
// null.
std::string text(const char *s) {
  return s == nullptr ? "null" : "\"" + std::string(s) + "\"";
}

// Shows a tag as text only if all four bytes are printable ASCII. With 0x41424300 the last byte is
// 0, below 0x20, so the result is the hexadecimal 41424300.
std::string code(std::uint32_t c) {
  for (int i = 0; i < 4; ++i) {
    // The shifts are 24, 16, 8 and 0, so the highest byte is tested first.
    const unsigned char ch = (c >> (24 - 8 * i)) & 0xFF;
    if (ch < 0x20 || ch > 0x7E)
      return hx(c);
  }
  return fourCCText(c);
}

// Used inside the catch handlers of guarded(). Recording a fault builds strings and may itself
// throw, and such an exception would leave the handler and reach the plug-in, so it is swallowed
// here.
void safeFault(HostCore &h, const std::string &s) {
  try {
    h.fault(s);
  } catch (...) {
  }
}

// Runs f on the active host; nothing thrown reaches the plug-in. Without an active host
// (a record kept past its activation) the call does nothing.
template <class R, class F> R guarded(const char *member, R fallback, F &&f) {
  // The pointer is read once, so an error is recorded on the same host that the call began with.
  HostCore *h = activeHost;
  if (h == nullptr)
    return fallback;
  try {
    return f(*h);
  } catch (const std::exception &e) {
    // After an exception the plug-in sees the fallback value, and the error is kept in the run's
    // faults under the member's name.
    safeFault(*h, std::string(member) + ": stand-in error: " + e.what());
  } catch (...) {
    safeFault(*h, std::string(member) + ": stand-in error");
  }
  return fallback;
}

// Lets functions without a result share guarded(): the 0 returned here is a dummy that nobody
// reads.
template <class F> void guardedVoid(const char *member, F &&f) {
  guarded<int>(member, 0, [&](HostCore &h) {
    f(h);
    return 0;
  });
}

// ---------------------------------------------------------------- members not provided

constexpr std::string_view kUnused[] = {
    "LWLayoutGeneric.saveScene",
    "LWLayoutGeneric.loadScene",
    "LWLayoutGeneric.lookup",
    "LWLayoutGeneric.execute",
    "LWItemInfo.firstChild",
    "LWItemInfo.nextChild",
    "LWItemInfo.target",
    "LWItemInfo.goal",
    "LWItemInfo.limits",
    "LWItemInfo.getTag",
    "LWItemInfo.setTag",
    "LWItemInfo.chanGroup",
    "LWItemInfo.server",
    "LWItemInfo.serverFlags",
    "LWItemInfo.controller",
    "LWItemInfo.flags",
    "LWItemInfo.lookAhead",
    "LWItemInfo.goalStrength",
    "LWItemInfo.stiffness",
    "LWItemInfo.axisLocks",
    "LWObjectInfo.filename",
    "LWObjectInfo.numPoints",
    "LWObjectInfo.numPolygons",
    "LWObjectInfo.shadowOpts",
    "LWObjectInfo.dissolve",
    "LWObjectInfo.flags",
    "LWMeshInfo.numPoints",
    "LWMeshInfo.numPolygons",
    "LWMeshInfo.scanPoints",
    "LWMeshInfo.pntOtherPos",
    "LWMeshInfo.pntVLookup",
    "LWMeshInfo.pntVSelect",
    "LWMeshInfo.pntVGet",
    "LWMeshInfo.polFlags",
    "LWInterfaceInfo.previewStart",
    "LWPanelFuncs.handle",
    "LWPanelFuncs.draw",
    "LWPanelFuncs.close",
    "LWPanelFuncs.get",
    "LWPanelFuncs.set",
    "LWPanelFuncs.nextControl",
};

// Runs only at compile time. Reaching the throw is not a constant expression, so a name missing
// from kUnused stops the build instead of failing in a run.
consteval int unusedIndex(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kUnused)); ++i)
    if (kUnused[i] == name)
      return i;
  throw "not a member listed as not provided";
}

// Each index makes a function of its own. That is how a call that carries no usable arguments can
// still be logged and reported under the right member name.
template <int I> void LWCALL unusedMember() {
  const std::string name(kUnused[I]);
  guardedVoid(name.c_str(), [&](HostCore &h) {
    // Logging is asked about before the text is put together, here as in the other functions, so a
    // run without a call log does not pay for the strings.
    if (h.logging())
      h.log(name + "()");
    h.fault(name + ": called, but the plug-in must not need it");
  });
}

// The name must be spelled exactly as in kUnused, since unusedIndex() looks it up while compiling.
#define NOT_PROVIDED(name) (&unusedMember<unusedIndex(name)>)

// ---------------------------------------------------------------- layout generic

std::int32_t LWCALL genericEvaluate(void *data, const char *command) {
  return guarded<std::int32_t>("LWLayoutGeneric.evaluate", 0, [&](HostCore &h) -> std::int32_t {
    // The first argument is only compared by address, never followed. Passing the record itself
    // instead of its data member is told apart from other wrong pointers, so that the fault can
    // name the mistake.
    const bool rightData = data == h.generic.data;
    const char *given = rightData ? "data" : data == &h.generic ? "record" : "other";
    if (h.logging())
      h.log(std::string("LWLayoutGeneric.evaluate(") + given + ", " + text(command) + ")");
    if (command == nullptr) {
      h.fault("LWLayoutGeneric.evaluate: null command text");
      return 0;
    }
    if (!rightData) {
      h.fault(std::string("LWLayoutGeneric.evaluate: the first argument is ") +
              (data == &h.generic ? "the record itself" : "not the record's data member") +
              ", not the record's data member");
      // The refused text still goes into the transcript, so that positions there count every
      // non-null command handed over. The rejection's index counts from 0: if this is the third
      // text, size() is 3 and the index is 2.
      RunResult &r = h.record();
      r.transcript.emplace_back(command);
      r.rejections.push_back({r.transcript.size() - 1, command,
                              "evaluate's first argument is not the record's data member"});
      return 0;
    }
    return h.command(command);
  });
}

// ---------------------------------------------------------------- item info

LWItemID LWCALL itemFirst(std::int32_t type, LWItemID parent) {
  // Objects, lights and cameras are listed only for parent 0, while bones need the ID of the
  // object that owns them. Any other pairing leaves list null and gives 0, without a fault.
  return guarded<LWItemID>("LWItemInfo.first", 0, [&](HostCore &h) -> LWItemID {
    if (h.logging())
      h.log("LWItemInfo.first(" + num(type) + ", " + hx(parent) + ")");
    const Scene &s = h.scene();
    const std::vector<Handle> *list = nullptr;
    if (parent == 0 && type == LWI_OBJECT)
      list = &s.objects;
    else if (parent == 0 && type == LWI_LIGHT)
      list = &s.lights;
    else if (parent == 0 && type == LWI_CAMERA)
      list = &s.cameras;
    else if (type == LWI_BONE) {
      // The ID may name something other than an object, or nothing at all; both leave the list
      // null.
      const Handle o = s.find(parent);
      if (o != kNoItem && s.items[o].type == ItemType::Object)
        list = &s.items[o].bones;
    }
    if (list == nullptr)
      return 0;
    // Deleted bones may still stand in the list until the object is settled.
    for (const Handle candidate : *list)
      if (s.items[candidate].alive)
        return s.idOf(candidate);
    return 0;
  });
}

LWItemID LWCALL itemNext(LWItemID item) {
  return guarded<LWItemID>("LWItemInfo.next", 0, [&](HostCore &h) -> LWItemID {
    if (h.logging())
      h.log("LWItemInfo.next(" + hx(item) + ")");
    const Scene &s = h.scene();
    const Handle it = s.find(item);
    if (it == kNoItem)
      return 0;
    const Item &i = s.items[it];
    // Whatever is not an object, light or camera is taken as a bone, whose neighbours stand in the
    // bone list of its object.
    const std::vector<Handle> &list = i.type == ItemType::Object   ? s.objects
                                      : i.type == ItemType::Light  ? s.lights
                                      : i.type == ItemType::Camera ? s.cameras
                                                                   : s.items[i.object].bones;
    // This relies on index being the item's position in its list. Dead entries are stepped over:
    // from index 2 with entry 3 deleted, the answer is entry 4, or 0 if the list ends there.
    auto next = static_cast<std::size_t>(i.index) + 1;
    while (next < list.size() && !s.items[list[next]].alive)
      ++next;
    return next < list.size() ? s.idOf(list[next]) : 0;
  });
}

LWItemID LWCALL itemParent(LWItemID item) {
  return guarded<LWItemID>("LWItemInfo.parent", 0, [&](HostCore &h) -> LWItemID {
    if (h.logging())
      h.log("LWItemInfo.parent(" + hx(item) + ")");
    const Scene &s = h.scene();
    const Handle it = s.find(item);
    return it == kNoItem ? 0 : s.idOf(s.effectiveParent(it));
  });
}

std::int32_t LWCALL itemType(LWItemID item) {
  // An unknown item gives -1, the same answer as a call made with no active host.
  return guarded<std::int32_t>("LWItemInfo.type", -1, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWItemInfo.type(" + hx(item) + ")");
    const Handle it = h.scene().find(item);
    return it == kNoItem ? -1 : static_cast<std::int32_t>(h.scene().items[it].type);
  });
}

const char *LWCALL itemName(LWItemID item) {
  return guarded<const char *>("LWItemInfo.name", nullptr, [&](HostCore &h) -> const char * {
    if (h.logging())
      h.log("LWItemInfo.name(" + hx(item) + ")");
    const Scene &s = h.scene();
    const Handle it = s.find(item);
    if (it == kNoItem)
      return nullptr;
    // The texts are kept by handle, each in its own allocation, so growing this vector moves only
    // the owning pointers and leaves texts already handed out where they were.
    if (h.names.size() < s.items.size())
      h.names.resize(s.items.size());
    std::unique_ptr<std::string> &kept = h.names[it];
    // A new text only when the name changed: the old one stays valid until a rename.
    if (!kept || *kept != s.items[it].name)
      kept = std::make_unique<std::string>(s.items[it].name);
    return kept->c_str();
  });
}

void LWCALL itemParam(LWItemID item, std::int32_t parameter, double time, double out[3]) {
  guardedVoid("LWItemInfo.param", [&](HostCore &h) {
    // Without a precision to_chars writes the shortest text that reads back as the same double, at
    // most 24 characters, so 32 are enough.
    char t[32];
    const auto r = std::to_chars(t, t + sizeof t, time);
    if (h.logging())
      h.log("LWItemInfo.param(" + hx(item) + ", " + num(parameter) + ", " + std::string(t, r.ptr) +
            ")");
    if (out == nullptr) {
      h.fault("LWItemInfo.param: null output array");
      return;
    }
    // Zeros are written before the lookup, so an unknown item or a parameter other than the world
    // position still leaves a defined result.
    out[0] = out[1] = out[2] = 0.0;
    const Handle it = h.scene().find(item);
    if (it != kNoItem && parameter == LWIP_W_POSITION) {
      const Vec3 p = h.worlds.world(h.scene(), it).pos;
      out[0] = p.x;
      out[1] = p.y;
      out[2] = p.z;
    }
  });
}

// ---------------------------------------------------------------- meshes

std::string meshName(HostCore &h, const LWMeshInfo *m) {
  // Serves the log line, which is written before the pointer is checked; an unknown pointer is
  // therefore named as such and not reported here.
  const auto it = h.meshByPointer.find(m);
  return it == h.meshByPointer.end() ? std::string("unknown") : "mesh" + num(it->second->serial);
}

// The live record behind the pointer, or null after recording the misuse.
MeshRecord *liveMesh(HostCore &h, const LWMeshInfo *m, const char *member) {
  // The address is only a search key, so a pointer that meshInfo never gave is not read through.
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
  // A null record means that liveMesh() has already recorded the fault; passing null on avoids a
  // second one for the same call.
  if (r == nullptr)
    return nullptr;
  // Polygon IDs count from 1 and 0 is no polygon. With 3 polygons the valid IDs are 1 to 3, and ID
  // 3 is element 2.
  if (pol == 0 || pol > r->mesh->polygons.size()) {
    h.fault(std::string(member) + ": unknown polygon " + hx(pol) + " of mesh" + num(r->serial));
    return nullptr;
  }
  return &r->mesh->polygons[pol - 1];
}

void LWCALL meshDestroy(LWMeshInfo *m) {
  guardedVoid("LWMeshInfo.destroy", [&](HostCore &h) {
    if (h.logging())
      h.log("LWMeshInfo.destroy(" + meshName(h, m) + ")");
    MeshRecord *r = liveMesh(h, m, "LWMeshInfo.destroy");
    if (r == nullptr)
      return;
    // Only the geometry is freed. The record stays in the map with its serial, so a later use can
    // be recognised and named, and endActivation() can tell that the mesh was destroyed.
    r->destroyed = true;
    r->mesh.reset();
  });
}

std::int32_t LWCALL meshScanPolys(LWMeshInfo *m, LWPolScanFunc *callback, void *data) {
  return guarded<std::int32_t>("LWMeshInfo.scanPolys", 0, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWMeshInfo.scanPolys(" + meshName(h, m) + ")");
    MeshRecord *r = liveMesh(h, m, "LWMeshInfo.scanPolys");
    if (r == nullptr)
      return 0;
    if (callback == nullptr) {
      h.fault("LWMeshInfo.scanPolys: null callback");
      return 0;
    }
    // The count is taken once because the callback may destroy the mesh, after which r->mesh is
    // null and must not be asked again.
    const std::size_t count = r->mesh->polygons.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t result = callback(data, static_cast<LWPolID>(i + 1));
      // This has to come before the next round: r itself still exists, as its memory is kept until
      // the activation ends, but its polygons are gone.
      if (r->destroyed) {
        h.fault("LWMeshInfo.scanPolys: mesh" + num(r->serial) + " destroyed by its own scan");
        return result;
      }
      // A non-zero answer from the callback ends the scan early and becomes the result of the
      // scan.
      if (result != 0)
        return result;
    }
    return 0;
  });
}

void LWCALL meshPntBasePos(LWMeshInfo *m, LWPntID point, float out[3]) {
  guardedVoid("LWMeshInfo.pntBasePos", [&](HostCore &h) {
    if (h.logging())
      h.log("LWMeshInfo.pntBasePos(" + meshName(h, m) + ", " + hx(point) + ")");
    MeshRecord *r = liveMesh(h, m, "LWMeshInfo.pntBasePos");
    if (r == nullptr)
      return;
    if (out == nullptr) {
      h.fault("LWMeshInfo.pntBasePos: null output array");
      return;
    }
    // Point IDs count from 1 as polygon IDs do. An unknown one is a fault, and the output is
    // zeroed so that the plug-in does not go on with whatever the array held.
    if (point == 0 || point > r->mesh->points.size()) {
      h.fault("LWMeshInfo.pntBasePos: unknown point " + hx(point) + " of mesh" + num(r->serial));
      out[0] = out[1] = out[2] = 0.0f;
      return;
    }
    const auto &p = r->mesh->points[point - 1];
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  });
}

LWID LWCALL meshPolType(LWMeshInfo *m, LWPolID pol) {
  return guarded<LWID>("LWMeshInfo.polType", 0, [&](HostCore &h) -> LWID {
    if (h.logging())
      h.log("LWMeshInfo.polType(" + meshName(h, m) + ", " + hx(pol) + ")");
    const Polygon *p =
        polygonOf(h, liveMesh(h, m, "LWMeshInfo.polType"), pol, "LWMeshInfo.polType");
    return p == nullptr ? 0 : p->type;
  });
}

std::int32_t LWCALL meshPolSize(LWMeshInfo *m, LWPolID pol) {
  return guarded<std::int32_t>("LWMeshInfo.polSize", 0, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWMeshInfo.polSize(" + meshName(h, m) + ", " + hx(pol) + ")");
    const Polygon *p =
        polygonOf(h, liveMesh(h, m, "LWMeshInfo.polSize"), pol, "LWMeshInfo.polSize");
    return p == nullptr ? 0 : static_cast<std::int32_t>(p->points.size());
  });
}

LWPntID LWCALL meshPolVertex(LWMeshInfo *m, LWPolID pol, std::int32_t index) {
  return guarded<LWPntID>("LWMeshInfo.polVertex", 0, [&](HostCore &h) -> LWPntID {
    if (h.logging())
      h.log("LWMeshInfo.polVertex(" + meshName(h, m) + ", " + hx(pol) + ", " + num(index) + ")");
    const Polygon *p =
        polygonOf(h, liveMesh(h, m, "LWMeshInfo.polVertex"), pol, "LWMeshInfo.polVertex");
    // An index outside the polygon gives 0 without a fault. Since point IDs start at 1, the
    // plug-in can tell this from a real point.
    if (p == nullptr || index < 0 || static_cast<std::size_t>(index) >= p->points.size())
      return 0;
    // The mesh stores point positions from 0, the plug-in sees IDs from 1: stored point 5 is
    // handed out as 6, which meshPntBasePos() turns back into 5.
    return p->points[index] + 1;
  });
}

const char *LWCALL meshPolTag(LWMeshInfo *m, LWPolID pol, LWID tag) {
  return guarded<const char *>("LWMeshInfo.polTag", nullptr, [&](HostCore &h) -> const char * {
    if (h.logging())
      h.log("LWMeshInfo.polTag(" + meshName(h, m) + ", " + hx(pol) + ", " + code(tag) + ")");
    const Polygon *p = polygonOf(h, liveMesh(h, m, "LWMeshInfo.polTag"), pol, "LWMeshInfo.polTag");
    if (p == nullptr)
      return nullptr;
    // A missing tag is a normal answer and gives null. The text returned belongs to the mesh copy,
    // so it is valid only until that mesh is destroyed.
    const auto it = p->tags.find(tag);
    return it == p->tags.end() ? nullptr : it->second.c_str();
  });
}

// ---------------------------------------------------------------- object info

LWMeshInfo *LWCALL objectMeshInfo(LWItemID object, std::int32_t frozen) {
  return guarded<LWMeshInfo *>("LWObjectInfo.meshInfo", nullptr, [&](HostCore &h) -> LWMeshInfo * {
    if (h.logging())
      h.log("LWObjectInfo.meshInfo(" + hx(object) + ", " + num(frozen) + ")");
    const Scene &s = h.scene();
    const Handle o = s.find(object);
    // A refused mesh looks to the plug-in like an unknown item, an item that is no object, or an
    // object without geometry: null in each case, with no fault.
    if (h.setup.refuseMeshes || o == kNoItem || s.items[o].type != ItemType::Object ||
        !s.items[o].mesh)
      return nullptr;
    auto r = std::make_unique<MeshRecord>();
    // Destroyed meshes stay in the list, so the size only grows during an activation and no serial
    // is given twice.
    r->serial = static_cast<int>(h.meshes.size()) + 1;
    r->object = object;
    // The plug-in reads a copy taken now, so each call gives a record with its own lifetime, and
    // destroying one leaves the scene's mesh and other copies alone.
    r->mesh = std::make_unique<Mesh>(*s.items[o].mesh);
    LWMeshInfo &m = r->info;
    m.priv = r.get();
    m.destroy = &meshDestroy;
    m.numPoints = NOT_PROVIDED("LWMeshInfo.numPoints");
    m.numPolygons = NOT_PROVIDED("LWMeshInfo.numPolygons");
    m.scanPoints = NOT_PROVIDED("LWMeshInfo.scanPoints");
    m.scanPolys = &meshScanPolys;
    m.pntBasePos = &meshPntBasePos;
    m.pntOtherPos = NOT_PROVIDED("LWMeshInfo.pntOtherPos");
    m.pntVLookup = NOT_PROVIDED("LWMeshInfo.pntVLookup");
    m.pntVSelect = NOT_PROVIDED("LWMeshInfo.pntVSelect");
    m.pntVGet = NOT_PROVIDED("LWMeshInfo.pntVGet");
    m.polType = &meshPolType;
    m.polSize = &meshPolSize;
    m.polVertex = &meshPolVertex;
    m.polTag = &meshPolTag;
    m.polFlags = NOT_PROVIDED("LWMeshInfo.polFlags");
    // The key is the address of a member of a heap object. Moving the owning pointer into the list
    // on the next line does not change it, nor does the list's later growth.
    h.meshByPointer[&r->info] = r.get();
    h.meshes.push_back(std::move(r));
    return &h.meshes.back()->info;
  });
}

// ---------------------------------------------------------------- interface info

std::uint32_t LWCALL interfaceItemFlags(LWItemID item) {
  return guarded<std::uint32_t>("LWInterfaceInfo.itemFlags", 0, [&](HostCore &h) -> std::uint32_t {
    if (h.logging())
      h.log("LWInterfaceInfo.itemFlags(" + hx(item) + ")");
    return h.isSelected(h.scene().find(item)) ? LWITEMF_SELECTED : 0u;
  });
}

// ---------------------------------------------------------------- panels

std::string panelName(HostCore &h, const void *panel) {
  const auto it = h.panelByPointer.find(panel);
  return it == h.panelByPointer.end() ? std::string("unknown") : "panel" + num(it->second->serial);
}

PanelState *livePanel(HostCore &h, const void *panel, const char *member) {
  // A panel's ID is the address of its PanelState, again used only as a key until it is found.
  const auto it = h.panelByPointer.find(panel);
  if (it == h.panelByPointer.end()) {
    h.fault(std::string(member) + ": not a panel that create gave");
    return nullptr;
  }
  if (it->second->destroyed) {
    h.fault(std::string(member) + ": panel" + num(it->second->serial) + " used after destroy");
    return nullptr;
  }
  return it->second;
}

PanelRecord &panelRecord(HostCore &h, const PanelState &p) {
  // Panel states and panel records are appended in pairs by panelCreate(), so serial 2 is element
  // 1 of the records. The reference must not be kept across the creation of another panel, which
  // may move them.
  return h.record().panels[p.serial - 1];
}

// globalFun must hold the activation's GlobalFunc before the panel builds controls.
void checkGlobalFun(HostCore &h, PanelState &p, const char *member) {
  PanelRecord &rec = panelRecord(h, p);
  // setUpRecords() leaves globalFun null, so this matches only once the plug-in has written the
  // entry point there. The flag in the other branch limits the fault to one per panel, though both
  // addControl and open make this check.
  if (h.panelFuncs.globalFun == h.globalFunc) {
    rec.globalFunWritten = true;
  } else if (!p.globalFunFaulted) {
    p.globalFunFaulted = true;
    h.fault(std::string(member) + ": LWPanelFuncs.globalFun does not hold the activation's "
                                  "GlobalFunc");
  }
}

std::string controlName(HostCore &h, const LWControl *c) {
  const auto it = h.controlByPointer.find(c);
  return it == h.controlByPointer.end() ? std::string("unknown")
                                        : "control" + num(it->second->position);
}

ControlState *liveControl(HostCore &h, const LWControl *c, const char *member) {
  const auto it = h.controlByPointer.find(c);
  if (it == h.controlByPointer.end()) {
    h.fault(std::string(member) + ": not a control that addControl gave");
    return nullptr;
  }
  // Controls have no destroyed mark of their own: they end with their panel, so the panel's mark
  // is the one tested.
  if (it->second->panel->destroyed) {
    h.fault(std::string(member) + ": control" + num(it->second->position) +
            " used after its panel was destroyed");
    return nullptr;
  }
  return it->second;
}

ControlRecord &controlRecord(HostCore &h, const ControlState &c) {
  return panelRecord(h, *c.panel).controls[c.position - 1];
}

void LWCALL controlDraw(LWControl *c, std::int32_t mode) {
  guardedVoid("LWControl.draw", [&](HostCore &h) {
    if (h.logging())
      h.log("LWControl.draw(" + controlName(h, c) + ", " + num(mode) + ")");
    ControlState *cs = liveControl(h, c, "LWControl.draw");
    if (cs == nullptr)
      return;
    // The mode is recorded before it is judged, so the control's list of draws also holds unknown
    // modes.
    controlRecord(h, *cs).draws.push_back(mode);
    // 0 erase and 3 refresh are modes of the host too, though this plug-in needs neither.
    if (mode < 0 || mode > 3)
      h.fault("LWControl.draw: unknown draw mode " + num(mode));
  });
}

// Returns whether the call can go on. A wrong value type is recorded but still gives true, whereas
// a null record or an unknown tag gives false, because then there is nothing to read or write.
bool checkValue(HostCore &h, const LWValue *v, std::int32_t tag, const char *member) {
  if (v == nullptr) {
    h.fault(std::string(member) + ": null value record");
    return false;
  }
  if (v->type != LWT_INTEGER)
    h.fault(std::string(member) + ": value record of type " + num(v->type) + ", not 2 (integer)");
  if (tag != CTL_VALUE && tag != CTL_USEREVENT && tag != CTL_USERDATA) {
    h.fault(std::string(member) + ": unknown control tag " + num(tag));
    return false;
  }
  return true;
}

void LWCALL controlGet(LWControl *c, std::int32_t tag, LWValue *v) {
  guardedVoid("LWControl.get", [&](HostCore &h) {
    if (h.logging())
      h.log("LWControl.get(" + controlName(h, c) + ", " + num(tag) + ")");
    ControlState *cs = liveControl(h, c, "LWControl.get");
    if (cs == nullptr || !checkValue(h, v, tag, "LWControl.get"))
      return;
    // checkValue() has let only three tags through, so the last branch can only be CTL_USEREVENT,
    // which gives back the handler.
    if (tag == CTL_VALUE)
      v->intv.value = controlRecord(h, *cs).value;
    else if (tag == CTL_USERDATA)
      v->ptr.ptr = cs->userData;
    else
      v->ptr.ptr = reinterpret_cast<void *>(cs->handler);
  });
}

void LWCALL controlSet(LWControl *c, std::int32_t tag, LWValue *v) {
  guardedVoid("LWControl.set", [&](HostCore &h) {
    // The value is described before the checks because the call is logged even when it turns out
    // to be misuse. The tag decides which part of the value is looked at, and a null value stays a
    // question mark.
    std::string shown = "?";
    if (v != nullptr)
      shown = tag == CTL_VALUE ? num(v->intv.value) : v->ptr.ptr == nullptr ? "null" : "pointer";
    if (h.logging())
      h.log("LWControl.set(" + controlName(h, c) + ", " + num(tag) + ", " + shown + ")");
    ControlState *cs = liveControl(h, c, "LWControl.set");
    if (cs == nullptr || !checkValue(h, v, tag, "LWControl.set"))
      return;
    ControlRecord &rec = controlRecord(h, *cs);
    if (tag == CTL_VALUE) {
      rec.value = v->intv.value;
    } else if (tag == CTL_USERDATA) {
      // The pointer is kept twice: in the state, to be passed to the handler, and as a plain
      // number in the run's result, which remains after endActivation() has freed the state.
      cs->userData = v->ptr.ptr;
      rec.hasUserData = true;
      rec.userData = reinterpret_cast<std::uintptr_t>(v->ptr.ptr);
    } else {
      cs->handler = reinterpret_cast<LWCtlEventFunc *>(v->ptr.ptr);
      // Setting a null handler takes an earlier one away, and the record follows.
      rec.hasHandler = cs->handler != nullptr;
    }
  });
}

LWPanelID LWCALL panelCreate(const char *title, void *funcs) {
  return guarded<LWPanelID>("LWPanelFuncs.create", nullptr, [&](HostCore &h) -> LWPanelID {
    const bool rightFuncs = funcs == &h.panelFuncs;
    if (h.logging())
      h.log("LWPanelFuncs.create(" + text(title) + ", " + (rightFuncs ? "funcs" : "other") + ")");
    if (title == nullptr)
      h.fault("LWPanelFuncs.create: null title");
    if (!rightFuncs)
      h.fault("LWPanelFuncs.create: the second argument is not the panel service record");
    // Refusal comes after the argument checks, so their faults are recorded either way, but before
    // a state is made, so a refused panel takes no serial and leaves no panel record.
    if (h.setup.refusePanel)
      return nullptr;
    auto p = std::make_unique<PanelState>();
    p->serial = static_cast<int>(h.panels.size()) + 1;
    PanelRecord rec;
    // A null title is a fault but does not stop the call: the panel is made with an empty title.
    rec.title = title == nullptr ? "" : title;
    h.record().panels.push_back(std::move(rec));
    h.panelByPointer[p.get()] = p.get();
    h.panels.push_back(std::move(p));
    return h.panels.back().get();
  });
}

void LWCALL panelDestroy(LWPanelID panel) {
  guardedVoid("LWPanelFuncs.destroy", [&](HostCore &h) {
    if (h.logging())
      h.log("LWPanelFuncs.destroy(" + panelName(h, panel) + ")");
    PanelState *p = livePanel(h, panel, "LWPanelFuncs.destroy");
    if (p == nullptr)
      return;
    // Only marked, not freed. A handler may destroy the panel while panelOpen() is still playing
    // its script, and that loop goes on reading this state.
    p->destroyed = true;
    panelRecord(h, *p).destroyed = true;
  });
}

LWControl *LWCALL panelAddControl(LWPanelID panel, const char *typeName, LWControlDesc *desc,
                                  const char *label) {
  return guarded<LWControl *>("LWPanelFuncs.addControl", nullptr, [&](HostCore &h) -> LWControl * {
    if (h.logging())
      h.log("LWPanelFuncs.addControl(" + panelName(h, panel) + ", " + text(typeName) + ", " +
            (desc == nullptr ? std::string("null") : num(desc->type)) + ", " + text(label) + ")");
    PanelState *p = livePanel(h, panel, "LWPanelFuncs.addControl");
    if (p == nullptr)
      return nullptr;
    // The entry point is checked even when controls are refused, so a missing one is still found
    // in such a run.
    checkGlobalFun(h, *p, "LWPanelFuncs.addControl");
    if (h.setup.refuseControls)
      return nullptr;
    if (typeName == nullptr || std::strcmp(typeName, "BoolControl") != 0)
      h.fault("LWPanelFuncs.addControl: control type " + text(typeName) + ", not \"BoolControl\"");
    if (desc == nullptr) {
      h.fault("LWPanelFuncs.addControl: null control description");
    } else {
      // The host may read the larger variants of the description.
      unsigned char room[32];
      // The description must have 32 readable bytes behind it, whatever its type; a shorter
      // variable would be read past its end.
      std::memcpy(room, desc, sizeof room);
      std::int32_t type = 0;
      std::memcpy(&type, room, sizeof type);
      if (type != LWT_BOOLEAN)
        h.fault("LWPanelFuncs.addControl: control description of type " + num(type) +
                ", not 8 (boolean)");
    }
    if (label == nullptr)
      h.fault("LWPanelFuncs.addControl: null label");

    auto c = std::make_unique<ControlState>();
    c->panel = p;
    // Positions count from 1, as the panel script counts them, and the position less 1 finds both
    // the state and the record.
    c->position = static_cast<int>(p->controls.size()) + 1;
    // Each control carries its own function pointers, and the functions find their state again
    // through the map by the control's address.
    c->control.draw = &controlDraw;
    c->control.get = &controlGet;
    c->control.set = &controlSet;
    c->control.priv_data = c.get();
    ControlRecord rec;
    rec.typeName = typeName == nullptr ? "" : typeName;
    rec.label = label == nullptr ? "" : label;
    panelRecord(h, *p).controls.push_back(std::move(rec));
    h.controlByPointer[&c->control] = c.get();
    p->controls.push_back(std::move(c));
    return &p->controls.back()->control;
  });
}

std::int32_t LWCALL panelOpen(LWPanelID panel, std::int32_t flags) {
  return guarded<std::int32_t>("LWPanelFuncs.open", 0, [&](HostCore &h) -> std::int32_t {
    if (h.logging())
      h.log("LWPanelFuncs.open(" + panelName(h, panel) + ", " + num(flags) + ")");
    PanelState *p = livePanel(h, panel, "LWPanelFuncs.open");
    if (p == nullptr)
      return 0;
    if (flags != (PANF_BLOCKING | PANF_CANCEL | PANF_FRAME))
      h.fault("LWPanelFuncs.open: flags " + num(flags) + ", not 7 (blocking, cancel, frame)");
    checkGlobalFun(h, *p, "LWPanelFuncs.open");
    panelRecord(h, *p).opens++;
    // Plays the steps in order until an OK or Cancel. For example, Toggle 1, Set 2 to 5, Cancel
    // flips control 1, stores 5 in control 2 and returns 0. A script without either ending falls
    // out of the loop and counts as OK.
    for (const PanelStep &step : h.setup.panelScript) {
      if (step.kind == PanelStep::Kind::Ok)
        return 1;
      if (step.kind == PanelStep::Kind::Cancel)
        return 0;
      // The handler called for an earlier step may have destroyed the panel, so this is asked
      // again before each further change.
      if (p->destroyed) {
        h.fault("LWPanelFuncs.open: panel" + num(p->serial) + " destroyed while open");
        return 0;
      }
      // A step for a control that does not exist is recorded among the faults and skipped, and the
      // rest of the script still runs. Testing for less than 1 first keeps a negative number from
      // becoming a huge one in the cast.
      if (step.control < 1 || static_cast<std::size_t>(step.control) > p->controls.size()) {
        h.fault("panel script: no control " + num(step.control) + " on panel " +
                text(panelRecord(h, *p).title.c_str()) + ", which has " +
                num(static_cast<long long>(p->controls.size())));
        continue;
      }
      ControlState &c = *p->controls[step.control - 1];
      // This refers into the panel's list of control records. It is not used after the handler
      // runs, as a handler that adds a control may move that list.
      std::int32_t &value = controlRecord(h, c).value;
      // Toggle turns 0 into 1 and any other value into 0.
      value = step.kind == PanelStep::Kind::Toggle ? (value == 0 ? 1 : 0) : step.value;
      // The new value is stored before the handler is called, so a get from inside the handler
      // already sees it.
      if (c.handler != nullptr)
        c.handler(&c.control, c.userData);
    }
    return 1;
  });
}

void *LWCALL globalEntry(const char *name, std::int32_t useMode) {
  return guarded<void *>("GlobalFunc", nullptr, [&](HostCore &h) -> void * {
    if (h.logging())
      h.log("GlobalFunc(" + text(name) + ", " + num(useMode) + ")");
    return h.global(name, useMode);
  });
}

} // namespace

void *HostCore::global(const char *name, std::int32_t) {
  if (name == nullptr) {
    fault("GlobalFunc: null service name");
    return nullptr;
  }
  const std::string n(name);
  // Asked before the names are compared, so a service that exists here can be withheld too. To the
  // plug-in that looks the same as a service the host does not know: null without a fault.
  if (setup.withheldServices.count(n) != 0)
    return nullptr;
  if (n == LWITEMINFO_GLOBAL)
    return &itemInfo;
  if (n == LWOBJECTINFO_GLOBAL)
    return &objectInfo;
  if (n == LWINTERFACEINFO_GLOBAL)
    return &interfaceInfo;
  if (n == LWPANELFUNCS_GLOBAL)
    return &panelFuncs;
  return nullptr;
}

void HostCore::setUpRecords() {
  globalFunc = &globalEntry;

  // Each record is emptied before it is filled, which undoes whatever a plug-in wrote into it
  // during an earlier activation.
  generic = {};
  generic.saveScene = NOT_PROVIDED("LWLayoutGeneric.saveScene");
  generic.loadScene = NOT_PROVIDED("LWLayoutGeneric.loadScene");
  // evaluate compares its first argument with this address, so it must differ from the address of
  // the record.
  generic.data = &dataToken;
  generic.lookup = NOT_PROVIDED("LWLayoutGeneric.lookup");
  generic.execute = NOT_PROVIDED("LWLayoutGeneric.execute");
  generic.evaluate = &genericEvaluate;

  itemInfo = {};
  itemInfo.first = &itemFirst;
  itemInfo.next = &itemNext;
  itemInfo.firstChild = NOT_PROVIDED("LWItemInfo.firstChild");
  itemInfo.nextChild = NOT_PROVIDED("LWItemInfo.nextChild");
  itemInfo.parent = &itemParent;
  itemInfo.target = NOT_PROVIDED("LWItemInfo.target");
  itemInfo.goal = NOT_PROVIDED("LWItemInfo.goal");
  itemInfo.type = &itemType;
  itemInfo.name = &itemName;
  itemInfo.param = &itemParam;
  itemInfo.limits = NOT_PROVIDED("LWItemInfo.limits");
  itemInfo.getTag = NOT_PROVIDED("LWItemInfo.getTag");
  itemInfo.setTag = NOT_PROVIDED("LWItemInfo.setTag");
  itemInfo.chanGroup = NOT_PROVIDED("LWItemInfo.chanGroup");
  itemInfo.server = NOT_PROVIDED("LWItemInfo.server");
  itemInfo.serverFlags = NOT_PROVIDED("LWItemInfo.serverFlags");
  itemInfo.controller = NOT_PROVIDED("LWItemInfo.controller");
  itemInfo.flags = NOT_PROVIDED("LWItemInfo.flags");
  itemInfo.lookAhead = NOT_PROVIDED("LWItemInfo.lookAhead");
  itemInfo.goalStrength = NOT_PROVIDED("LWItemInfo.goalStrength");
  itemInfo.stiffness = NOT_PROVIDED("LWItemInfo.stiffness");
  itemInfo.axisLocks = NOT_PROVIDED("LWItemInfo.axisLocks");

  objectInfo = {};
  objectInfo.filename = NOT_PROVIDED("LWObjectInfo.filename");
  objectInfo.numPoints = NOT_PROVIDED("LWObjectInfo.numPoints");
  objectInfo.numPolygons = NOT_PROVIDED("LWObjectInfo.numPolygons");
  objectInfo.shadowOpts = NOT_PROVIDED("LWObjectInfo.shadowOpts");
  objectInfo.dissolve = NOT_PROVIDED("LWObjectInfo.dissolve");
  objectInfo.meshInfo = &objectMeshInfo;
  objectInfo.flags = NOT_PROVIDED("LWObjectInfo.flags");

  interfaceInfo = {};
  interfaceInfo.curTime = 0.0;
  interfaceInfo.selItems = selIds.data();
  interfaceInfo.itemFlags = &interfaceItemFlags;
  interfaceInfo.previewStart = NOT_PROVIDED("LWInterfaceInfo.previewStart");

  panelFuncs = {};
  panelFuncs.create = &panelCreate;
  panelFuncs.destroy = &panelDestroy;
  panelFuncs.open = &panelOpen;
  panelFuncs.handle = NOT_PROVIDED("LWPanelFuncs.handle");
  panelFuncs.draw = NOT_PROVIDED("LWPanelFuncs.draw");
  panelFuncs.close = NOT_PROVIDED("LWPanelFuncs.close");
  panelFuncs.get = NOT_PROVIDED("LWPanelFuncs.get");
  panelFuncs.set = NOT_PROVIDED("LWPanelFuncs.set");
  panelFuncs.addControl = &panelAddControl;
  panelFuncs.nextControl = NOT_PROVIDED("LWPanelFuncs.nextControl");
  panelFuncs.drawFuncs = nullptr;
  panelFuncs.user_data = nullptr;
  // Left null on purpose for checkGlobalFun(): a value kept from an earlier activation would hide
  // a plug-in that forgets to write it.
  panelFuncs.globalFun = nullptr;
}

void HostCore::beginActivation(const RunSetup &s) {
  setup = s;
  // The previous run's result is discarded here, so it must have been read or copied by now.
  record() = RunResult{};
  identities.clear();
  nullsMade.clear();
  // The maps hold plain pointers into the objects that the lists own, so each map is emptied
  // before its owner.
  meshByPointer.clear();
  meshes.clear();
  controlByPointer.clear();
  panelByPointer.clear();
  panels.clear();
  setUpRecords();
  // Brings the selection, the world cache and the links into line with the scene, so changes made
  // to it between activations are taken up.
  resync();
}

void HostCore::endActivation() {
  // Undestroyed meshes and panels must be reported before anything is cleared, as the messages
  // need their serials. The faults land in the run's result, so it is complete only after this
  // call.
  for (const auto &m : meshes)
    if (!m->destroyed)
      fault("LWObjectInfo.meshInfo: mesh" + num(m->serial) + " of object " + hx(m->object) +
            " never destroyed");
  for (const auto &p : panels)
    if (!p->destroyed)
      fault("LWPanelFuncs.create: panel" + num(p->serial) + " " +
            text(panelRecord(*this, *p).title.c_str()) + " never destroyed");
  // The memory goes now; the records' functions do nothing outside an activation.
  meshByPointer.clear();
  meshes.clear();
  controlByPointer.clear();
  panelByPointer.clear();
  panels.clear();
  // Whoever reads the scene next reads the bone lists directly.
  scene().settleAllBones();
}

} // namespace standin
