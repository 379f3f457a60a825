// The adapter for the 64-bit Layouts (9.6 to 2025): records of its own, in 7.5's shape, whose
// members call the host's. An item handle going out is the plug-in's 32-bit ID widened with
// zeros, one coming in is cut to its low 32 bits: the host uses no more of it. Point and
// polygon handles pass whole, and a scan's result passes as the size_t the host wants.
#include "host_access/host_records.h"

#include <initializer_list>

#include "host_access/buffer.h"
#include "host_access/host_services.h"

namespace {

using Host = LWRecords96;

const Host::ItemInfo *hostItems = nullptr;
const Host::ObjectInfo *hostObjects = nullptr;
const Host::InterfaceInfo *hostInterface = nullptr; // as looked up last
const Host::BoneInfo *hostBones = nullptr;

Host::ItemID toHost(LWItemID item) {
  return item;
}

LWItemID fromHost(Host::ItemID item) {
  return lowItemBits(item);
}

// ---------------------------------------------------------------- item info

LWItemID LWCALL itemFirst(std::int32_t type, LWItemID parent) {
  return fromHost(hostItems->first(type, toHost(parent)));
}
LWItemID LWCALL itemNext(LWItemID item) {
  return fromHost(hostItems->next(toHost(item)));
}
LWItemID LWCALL itemFirstChild(LWItemID parent) {
  return fromHost(hostItems->firstChild(toHost(parent)));
}
LWItemID LWCALL itemNextChild(LWItemID parent, LWItemID prevChild) {
  return fromHost(hostItems->nextChild(toHost(parent), toHost(prevChild)));
}
LWItemID LWCALL itemParent(LWItemID item) {
  return fromHost(hostItems->parent(toHost(item)));
}
std::int32_t LWCALL itemType(LWItemID item) {
  return hostItems->type(toHost(item));
}
const char *LWCALL itemName(LWItemID item) {
  return hostItems->name(toHost(item));
}
void LWCALL itemParam(LWItemID item, std::int32_t parameter, double time, double out[3]) {
  hostItems->param(toHost(item), parameter, time, out);
}
std::uint32_t LWCALL itemFlags(LWItemID item) {
  return hostItems->flags(toHost(item));
}

// The views are filled at each activation (static data the module need not set up at load);
// the members the plug-in never calls stay null.
LWItemInfo itemView;

void setUpItemView() {
  itemView.first = &itemFirst;
  itemView.next = &itemNext;
  itemView.firstChild = &itemFirstChild;
  itemView.nextChild = &itemNextChild;
  itemView.parent = &itemParent;
  itemView.type = &itemType;
  itemView.name = &itemName;
  itemView.param = &itemParam;
  itemView.flags = &itemFlags;
}

// ---------------------------------------------------------------- meshes

// A view of one mesh record of the host's; the plug-in holds one at a time, so a few views
// in place serve without an allocation that could fail.
struct MeshView {
  LWMeshInfo view;
  Host::MeshInfo *host; // null while the view is free
};
MeshView meshViews[4];

Host::MeshInfo *hostMeshOf(LWMeshInfo *mesh) {
  return static_cast<MeshView *>(mesh->priv)->host;
}

void LWCALL meshDestroy(LWMeshInfo *mesh) {
  MeshView *view = static_cast<MeshView *>(mesh->priv);
  if (view->host->destroy != nullptr) {
    view->host->destroy(view->host);
  }
  view->host = nullptr;
}

// The plug-in's callback and its data, for the host's scan to relay to.
struct Scan {
  LWPolScanFunc *callback;
  void *data;
};

Host::ScanResult LWCALL relayPolygon(void *data, LWPolID polygon) {
  const Scan *scan = static_cast<const Scan *>(data);
  return static_cast<Host::ScanResult>(
      static_cast<std::uint32_t>(scan->callback(scan->data, polygon)));
}

std::int32_t LWCALL meshScanPolys(LWMeshInfo *mesh, LWPolScanFunc *callback, void *data) {
  Scan scan = {callback, data};
  Host::MeshInfo *host = hostMeshOf(mesh);
  // The callback's own value comes back: the host gives what the callback stopped with.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(host->scanPolys(host, &relayPolygon, &scan)));
}

void LWCALL meshPntBasePos(LWMeshInfo *mesh, LWPntID point, float out[3]) {
  Host::MeshInfo *host = hostMeshOf(mesh);
  host->pntBasePos(host, point, out);
}
LWID LWCALL meshPolType(LWMeshInfo *mesh, LWPolID polygon) {
  Host::MeshInfo *host = hostMeshOf(mesh);
  return host->polType(host, polygon);
}
std::int32_t LWCALL meshPolSize(LWMeshInfo *mesh, LWPolID polygon) {
  Host::MeshInfo *host = hostMeshOf(mesh);
  return host->polSize(host, polygon);
}
LWPntID LWCALL meshPolVertex(LWMeshInfo *mesh, LWPolID polygon, std::int32_t index) {
  Host::MeshInfo *host = hostMeshOf(mesh);
  return host->polVertex(host, polygon, index);
}
const char *LWCALL meshPolTag(LWMeshInfo *mesh, LWPolID polygon, LWID tagType) {
  Host::MeshInfo *host = hostMeshOf(mesh);
  return host->polTag(host, polygon, tagType);
}

LWMeshInfo *LWCALL objectMeshInfo(LWItemID object, std::int32_t frozen) {
  Host::MeshInfo *host = hostObjects->meshInfo(toHost(object), frozen);
  if (host == nullptr) {
    return nullptr;
  }
  for (MeshView &free : meshViews) {
    if (free.host == nullptr) {
      free.host = host;
      free.view = {};
      free.view.priv = &free;
      free.view.destroy = &meshDestroy;
      free.view.scanPolys = &meshScanPolys;
      free.view.pntBasePos = &meshPntBasePos;
      free.view.polType = &meshPolType;
      free.view.polSize = &meshPolSize;
      free.view.polVertex = &meshPolVertex;
      free.view.polTag = &meshPolTag;
      return &free.view;
    }
  }
  // Every view taken: the host's record goes back, and the object reads as one without a mesh.
  if (host->destroy != nullptr) {
    host->destroy(host);
  }
  return nullptr;
}

LWObjectInfo objectView;

// ---------------------------------------------------------------- interface and bones

std::uint32_t LWCALL interfaceItemFlags(LWItemID item) {
  return hostInterface->itemFlags(toHost(item));
}

std::uint32_t LWCALL boneFlags(LWItemID bone) {
  return hostBones->flags(toHost(bone));
}

LWBoneInfo boneView;

// A selection in the plug-in's IDs: ended by 0, in memory from allocateBytes.
struct Selection {
  LWItemID *ids;
  std::size_t room;
};
Selection startSelection = {nullptr, 0};
Selection nowSelection = {nullptr, 0};
const LWItemID kNoSelection[] = {0};

// The host's selection copied into the plug-in's IDs; false when memory is short.
bool copySelection(const Host::ItemID *from, Selection &to) {
  std::size_t count = 0;
  while (from != nullptr && from[count] != 0) {
    ++count;
  }
  if (count + 1 > to.room) {
    if (count + 1 > static_cast<std::size_t>(-1) / sizeof(LWItemID)) {
      return false;
    }
    LWItemID *grown = static_cast<LWItemID *>(allocateBytes((count + 1) * sizeof(LWItemID)));
    if (grown == nullptr) {
      return false;
    }
    std::free(to.ids);
    to.ids = grown;
    to.room = count + 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    to.ids[i] = fromHost(from[i]);
  }
  to.ids[count] = 0;
  return true;
}

LWInterfaceInfo startView = {};
LWInterfaceInfo nowView = {};

// The view of the host's record as it is now; false when memory for the selection is short.
bool fillView(const Host::InterfaceInfo &host, Selection &selection, LWInterfaceInfo &view) {
  if (!copySelection(host.selItems, selection)) {
    return false;
  }
  view = {};
  view.curTime = host.curTime;
  view.selItems = selection.ids;
  view.itemFlags = &interfaceItemFlags;
  view.previewStart = host.previewStart;
  view.previewEnd = host.previewEnd;
  view.previewStep = host.previewStep;
  view.dynaUpdate = host.dynaUpdate;
  view.displayFlags = host.displayFlags;
  view.generalFlags = host.generalFlags;
  return true;
}

} // namespace

void viewHostRecords(const HostRecords &records) {
  hostItems = static_cast<const Host::ItemInfo *>(records.itemInfo);
  hostObjects = static_cast<const Host::ObjectInfo *>(records.objectInfo);
  hostInterface = static_cast<const Host::InterfaceInfo *>(records.interfaceInfo);
  hostBones = static_cast<const Host::BoneInfo *>(records.boneInfo);
  for (MeshView &view : meshViews) {
    view.host = nullptr;
  }
  setUpItemView();
  objectView.meshInfo = &objectMeshInfo;
  boneView.flags = &boneFlags;
  hostServices.itemInfo = hostItems != nullptr ? &itemView : nullptr;
  hostServices.objectInfo = hostObjects != nullptr ? &objectView : nullptr;
  hostServices.boneInfo = hostBones != nullptr ? &boneView : nullptr;
  hostServices.interfaceInfo = nullptr;
  if (hostInterface != nullptr) {
    // Where memory for the selection is short the record shows none: the run then works on
    // nothing and ends as always.
    if (!fillView(*hostInterface, startSelection, startView)) {
      startView = {};
      startView.selItems = kNoSelection;
      startView.itemFlags = &interfaceItemFlags;
      startView.generalFlags = hostInterface->generalFlags;
    }
    hostServices.interfaceInfo = &startView;
  }
}

const LWInterfaceInfo *viewInterfaceNow(void *interfaceInfo) {
  if (interfaceInfo == nullptr) {
    return nullptr;
  }
  hostInterface = static_cast<const Host::InterfaceInfo *>(interfaceInfo);
  // Without memory for the selection the record is as good as not given now.
  return fillView(*hostInterface, nowSelection, nowView) ? &nowView : nullptr;
}

void releaseHostRecords() {
  for (Selection *selection : {&startSelection, &nowSelection}) {
    std::free(selection->ids);
    *selection = {nullptr, 0};
  }
}
