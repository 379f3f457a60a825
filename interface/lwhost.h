// The host interface as this plug-in sees it: our own declarations of every record the
// plug-in touches, laid out member for member as the host lays them out. Layout 7.5 is a
// 32-bit Windows program (cdecl everywhere, 8-byte struct alignment); the Layouts of 9.6 to
// 2025 come as 64-bit programs (and 9.6 to 2015 as 32-bit ones too) and keep every member
// the plug-in uses in the same place. Two things differ in the records: from 9.6 an item ID
// is the host's pointer-sized handle (only its low 32 bits are ever used) and a mesh scan
// gives a size_t; so the records are declared once, in the shape of either interface
// (LWRecords75, LWRecords96), and on a 32-bit target the two shapes are the same to the
// byte. The plug-in's own code sees the 7.5 shape; in a 64-bit build one adapter
// (host_access/host_records_96.cpp) gives it that view of the host's 64-bit records. Members
// the plug-in never calls keep their pointer-sized place as opaque function pointers, so
// that the offsets of the later members hold. The stand-in host implements the same records
// from this header; the layout checks at the end hold on every target, with the pointer size
// of the target (4 on the 32-bit host's, 8 on the 64-bit host's and where the tests run).
//
// What else differs by host is said here too: the LayoutGeneric versions (2 up to 9.6, 6 in
// 2015 and 2018, 7 from 2023), the names each service is given under (newest first), texts
// in UTF-8 from class version 7, and the forms of "CreateKey".
//
// Lifetimes: every service record is the host's, valid for the activation in which it was
// looked up; a member may be called only during an activation, on the host's thread.
#ifndef PELLION2_INTERFACE_LWHOST_H
#define PELLION2_INTERFACE_LWHOST_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define LWCALL __cdecl
#else
#define LWCALL
#endif

extern "C" {

// An item as the plug-in holds it: the host's item handle, of which only the low 32 bits are
// ever used (7.5's handle is 32 bits wide; the 64-bit Layouts' is pointer-sized); 0 means
// none, bones have bit 30.
typedef std::uint32_t LWItemID;
// Point and polygon handles of a mesh record: the host's pointers, used whole.
typedef std::uintptr_t LWPntID;
typedef std::uintptr_t LWPolID;
// A four-character code, first character in the top byte.
typedef std::uint32_t LWID;
// The host's panel handle; opaque.
typedef void *LWPanelID;

// Placeholder for a member the plug-in never calls; it still takes its place.
typedef void(LWCALL *LWUnusedFunc)(void);

// Looks up a host service record by name; use mode 0 is transient. The host owns the record.
typedef void *(LWCALL GlobalFunc)(const char *serviceName, std::int32_t useMode);

// A server's activation entry point.
typedef std::int32_t(LWCALL ActivateFunc)(std::int32_t version, GlobalFunc *global, void *local,
                                          void *serverData);

// ---------------------------------------------------------------- module descriptor

constexpr std::uint32_t kModuleSignature = 0x04121994u;
constexpr std::uint32_t kModuleInterfaceVersion = 3u;
constexpr std::uint32_t kModuleMachine = 0x300u;

// One server of the module; the table ends with a record whose members are all null.
struct ServerRecord {
  const char *className;  // server class, e.g. "LayoutGeneric"; owned by the module, for ever
  const char *name;       // server name as the animator sees it; owned by the module, for ever
  ActivateFunc *activate; // called by the host once per run of the server, on its thread
  const void *tagInfo;    // server tags; null when the server declares none
};

// The one symbol a module exports, read by the host at load.
struct ModuleDescriptor {
  std::uint32_t sysSync;          // module signature, kModuleSignature
  std::uint32_t sysVersion;       // module interface version, kModuleInterfaceVersion
  std::uint32_t sysMachine;       // target machine identifier, kModuleMachine
  void *(LWCALL *startup)(void);  // called once after load; null means it cannot start
  void(LWCALL *shutdown)(void *); // called once before unload with startup's result
  const ServerRecord *serverDefs; // the server table; owned by the module, read after startup
};

// Activation results.
constexpr std::int32_t AFUNC_OK = 0;
constexpr std::int32_t AFUNC_BADVERSION = 1;
constexpr std::int32_t AFUNC_BADGLOBAL = 2;
constexpr std::int32_t AFUNC_BADLOCAL = 3;
constexpr std::int32_t AFUNC_BADAPP = 4;

// The layout-generic class versions the plug-in takes: 2, which Layout 7.5 and 9.6 give, up to
// 7, which 2023 to 2025 give (2015 and 2018 give 6). Each keeps the record's first six
// members, all the plug-in reads. The host calls with its own version first, then with lower
// ones while the plug-in answers AFUNC_BADVERSION.
constexpr std::int32_t kLayoutGenericVersion = 2;
constexpr std::int32_t kLayoutGenericNewest = 7;

// From class version 7 (Layout 2023) every text handed in or out is UTF-8; before, the
// system's 8-bit code page.
constexpr bool textsInUtf8(std::int32_t layoutGenericVersion) {
  return layoutGenericVersion >= 7;
}

// ---------------------------------------------------------------- layout generic

// The local record of a layout-generic activation; owned by the host for the activation.
struct LWLayoutGeneric {
  LWUnusedFunc saveScene; // saves the scene to a file (unused)
  LWUnusedFunc loadScene; // loads a scene from a file (unused)
  void *data;             // the host's context, the first argument of evaluate
  LWUnusedFunc lookup;    // looks up a command code (unused)
  LWUnusedFunc execute;   // runs a command by code (unused)
  // Carries out one command text at once, during the activation; the host copies the text,
  // which may be reused when the call returns. Non-zero when done, 0 when rejected.
  std::int32_t(LWCALL *evaluate)(void *data, const char *command);
};

// ---------------------------------------------------------------- codes

constexpr std::int32_t LWI_OBJECT = 0;
constexpr std::int32_t LWI_LIGHT = 1;
constexpr std::int32_t LWI_CAMERA = 2;
constexpr std::int32_t LWI_BONE = 3;

// item param: the item's world position.
constexpr std::int32_t LWIP_W_POSITION = 8;

// item flags: the item is active; the item solves its IK at every frame (full-time IK).
constexpr std::uint32_t LWITEMF_ACTIVE = 1u << 0;
constexpr std::uint32_t LWITEMF_FULLTIME_IK = 1u << 2;

// Four-character codes the plug-in compares and asks for.
constexpr LWID LWPOLTYPE_BONE = 0x424F4E45u; // "BONE"
constexpr LWID LWPOLTYPE_FACE = 0x46414345u; // "FACE"
constexpr LWID LWPTAG_PART = 0x50415254u;    // "PART"
constexpr LWID LWPTAG_SURF = 0x53555246u;    // "SURF"
constexpr LWID LWPTAG_BNWT = 0x424E5754u;    // "BNWT"
constexpr LWID LWPTAG_BONE = 0x424F4E45u;    // "BONE": a skelegon's name, as modellers keep it

// interface itemFlags: the item is selected.
constexpr std::uint32_t LWITEMF_SELECTED = 1u;
// interface generalFlags: Parent In Place is on ("ParentItem" keeps the item's world
// transform).
constexpr std::uint32_t LWGENF_PARENT_IN_PLACE = 1u << 2;

// bone flags: the bone is active.
constexpr std::uint32_t LWBONEF_ACTIVE = 1u << 0;

} // extern "C"

// ---------------------------------------------------------------- the records

// The records whose members take or give item IDs or scan results, in the shape of one
// interface: ItemIDType is the host's item handle, ScanResultType what a mesh scan and its
// callback give.
template <class ItemIDType, class ScanResultType> struct LWRecordsOf {
  typedef ItemIDType ItemID;
  typedef ScanResultType ScanResult;

  struct ItemInfo {
    // First item of a walk: objects with (0, 0), the bones of an object with (3, object).
    ItemID(LWCALL *first)(std::int32_t type, ItemID parent);
    // The item after this one in the same walk, or 0.
    ItemID(LWCALL *next)(ItemID item);
    // The first child of an item (a bone's child bones, then the objects, lights and cameras
    // parented to it; an object's root bones first), or 0, as the scene stands now.
    ItemID(LWCALL *firstChild)(ItemID parent);
    // The child of the parent after prevChild in the same walk, or 0.
    ItemID(LWCALL *nextChild)(ItemID parent, ItemID prevChild);
    // The item's parent, 0 for none; a bone without a bone parent gives its object.
    ItemID(LWCALL *parent)(ItemID item);
    LWUnusedFunc target; // target item (unused)
    LWUnusedFunc goal;   // IK goal item (unused)
    // The item's type (LWI_OBJECT ... LWI_BONE), -1 for an unknown item.
    std::int32_t(LWCALL *type)(ItemID item);
    // The item's name, null for an unknown item; the host owns the text, valid until the
    // item is renamed or deleted or the activation ends: copy it.
    const char *(LWCALL *name)(ItemID item);
    // Fills out[3] with the item's parameter at the time; LWIP_W_POSITION is the world
    // position, read as the scene stands after the last command.
    void(LWCALL *param)(ItemID item, std::int32_t parameter, double time, double out[3]);
    LWUnusedFunc limits;      // channel limits (unused)
    LWUnusedFunc getTag;      // item tag text (unused)
    LWUnusedFunc setTag;      // sets an item tag (unused)
    LWUnusedFunc chanGroup;   // channel group (unused)
    LWUnusedFunc server;      // server name of the item (unused)
    LWUnusedFunc serverFlags; // server flags (unused)
    LWUnusedFunc controller;  // controller of a channel (unused)
    // The item's flags as they are now (LWITEMF_ACTIVE, LWITEMF_FULLTIME_IK, ...).
    std::uint32_t(LWCALL *flags)(ItemID item);
    LWUnusedFunc lookAhead;    // look-ahead time (unused)
    LWUnusedFunc goalStrength; // IK goal strength; later Layouts add a time (unused)
    LWUnusedFunc stiffness;    // IK stiffness (unused)
    LWUnusedFunc axisLocks;    // axis locks (unused)
  };

  struct MeshInfo;
  // Called once per polygon by scanPolys; a non-zero result stops the scan.
  typedef ScanResult(LWCALL PolScanFunc)(void *data, LWPolID polygon);

  // A read-only view of one object's mesh; every operation takes the record first.
  struct MeshInfo {
    void *priv; // the host's own data
    // Frees the record and the texts it handed out; called once, after which nothing of the
    // record may be used. May be null, then nothing need be freed.
    void(LWCALL *destroy)(MeshInfo *mesh);
    LWUnusedFunc numPoints;   // point count (unused)
    LWUnusedFunc numPolygons; // polygon count (unused)
    LWUnusedFunc scanPoints;  // walks the points (unused)
    // Calls the callback for each polygon in order until it returns non-zero; gives that
    // value. The callback runs only inside this call.
    ScanResult(LWCALL *scanPolys)(MeshInfo *mesh, PolScanFunc *callback, void *data);
    // Fills out[3] with the point's base (rest) position.
    void(LWCALL *pntBasePos)(MeshInfo *mesh, LWPntID point, float out[3]);
    LWUnusedFunc pntOtherPos; // displaced position (unused)
    LWUnusedFunc pntVLookup;  // vertex map lookup (unused)
    LWUnusedFunc pntVSelect;  // vertex map select (unused)
    LWUnusedFunc pntVGet;     // vertex map value (unused)
    // The polygon's type code ("FACE", "BONE", ...).
    LWID(LWCALL *polType)(MeshInfo *mesh, LWPolID polygon);
    // The polygon's vertex count.
    std::int32_t(LWCALL *polSize)(MeshInfo *mesh, LWPolID polygon);
    // The point of the polygon's vertex at the index, 0 past the end.
    LWPntID(LWCALL *polVertex)(MeshInfo *mesh, LWPolID polygon, std::int32_t index);
    // The polygon's tag text of the code, or null; the mesh record owns the text, valid until
    // the record's destroy.
    const char *(LWCALL *polTag)(MeshInfo *mesh, LWPolID polygon, LWID tagType);
    LWUnusedFunc pntVPGet; // vertex map value of a polygon's vertex (unused)
    LWUnusedFunc polFlags; // polygon flags (unused)
  };

  struct ObjectInfo {
    LWUnusedFunc filename;    // object file name (unused)
    LWUnusedFunc numPoints;   // point count (unused)
    LWUnusedFunc numPolygons; // polygon count (unused)
    LWUnusedFunc shadowOpts;  // shadow options (unused)
    LWUnusedFunc dissolve;    // dissolve amount (unused)
    // A new mesh record for the object, null for a null or an unknown item; the caller frees
    // it with its destroy before the activation ends.
    MeshInfo *(LWCALL *meshInfo)(ItemID object, std::int32_t frozen);
    LWUnusedFunc flags; // object flags (unused)
  };

  // Later versions insert members after itemColor, which follows generalFlags: nothing past
  // generalFlags is declared, so nothing past it is read.
  struct InterfaceInfo {
    // The data members are a snapshot taken when the record is looked up: they stay as they
    // were until the next lookup, so the selection as it is now needs a lookup now.
    double curTime;         // the current time in seconds
    const ItemID *selItems; // selected items in selection order, ended by 0; owned by the host
    // The item's interface flags as they are now (a function, unlike the data members); bit 0
    // means selected.
    std::uint32_t(LWCALL *itemFlags)(ItemID item);
    std::int32_t previewStart;  // preview range, in frames (unused)
    std::int32_t previewEnd;    // (unused)
    std::int32_t previewStep;   // (unused)
    std::int32_t dynaUpdate;    // when the interface redraws (unused)
    LWUnusedFunc schemaPos;     // an item's place in the schematic view (unused)
    LWUnusedFunc itemVis;       // an item's visibility (unused)
    std::uint32_t displayFlags; // display options (unused)
    std::uint32_t generalFlags; // general options; LWGENF_PARENT_IN_PLACE
  };

  struct BoneInfo {
    // The bone's flags as they are now; LWBONEF_ACTIVE.
    std::uint32_t(LWCALL *flags)(ItemID bone);
    LWUnusedFunc restParam;  // rest position or rotation (unused)
    LWUnusedFunc restLength; // rest length (unused)
    LWUnusedFunc limits;     // influence limits (unused)
    LWUnusedFunc weightMap;  // weight map name; UTF-8 from 2023 (unused)
    LWUnusedFunc strength;   // strength (unused)
    LWUnusedFunc falloff;    // falloff type (unused)
    LWUnusedFunc jointComp;  // joint compensation (unused)
    LWUnusedFunc muscleFlex; // muscle flexing (unused)
  };
};

// Layout 7.5's records (and, to the byte, those of every Layout's 32-bit edition).
using LWRecords75 = LWRecordsOf<std::uint32_t, std::int32_t>;
// The records of the Layouts of 9.6 to 2025: the item handle pointer-sized, scan results size_t.
using LWRecords96 = LWRecordsOf<std::uintptr_t, std::size_t>;

// The records as the plug-in's own code sees them: in 7.5's shape.
typedef LWRecords75::ItemInfo LWItemInfo;
typedef LWRecords75::MeshInfo LWMeshInfo;
typedef LWRecords75::PolScanFunc LWPolScanFunc;
typedef LWRecords75::ObjectInfo LWObjectInfo;
typedef LWRecords75::InterfaceInfo LWInterfaceInfo;
typedef LWRecords75::BoneInfo LWBoneInfo;

// The item handle as a 64-bit host gives it: only its low 32 bits are ever used.
constexpr LWItemID lowItemBits(std::uintptr_t hostItem) {
  return static_cast<LWItemID>(hostItem & 0xFFFFFFFFu);
}

// ---------------------------------------------------------------- service names

// The services the plug-in asks for.
enum class LWService : std::uint8_t { ItemInfo, ObjectInfo, InterfaceInfo, BoneInfo, PanelFuncs };

// The names a host gives each service under, newest first, ended by null: 7.5 knows the last
// name of each list, 9.6 to 2025 each a later one (ask newest first, take the first that is
// given). The plug-in uses only members that every version keeps in place.
struct LWServiceNames {
  LWService service;
  const char *names[6];
};
inline constexpr LWServiceNames kLWServiceNames[] = {
    {LWService::ItemInfo, {"LW Item Info 9", "LW Item Info 8", "LW Item Info 5", "LW Item Info 3"}},
    {LWService::ObjectInfo,
     {"LW Object Info 14", "LW Object Info 12", "LW Object Info 10", "LW Object Info 7",
      "LW Object Info 4"}},
    {LWService::InterfaceInfo,
     {"LW Interface Info 8", "LW Interface Info 7", "LW Interface Info 3"}},
    {LWService::BoneInfo, {"LW Bone Info 7", "LW Bone Info 6", "LW Bone Info 5", "LW Bone Info 3"}},
    {LWService::PanelFuncs, {"LWPanelServices 3", "LWPanelServices 2", "LWPanelServices"}},
};

// The last, oldest name of the service's list: Layout 7.5's.
constexpr const char *oldestServiceName(LWService service) {
  for (const LWServiceNames &row : kLWServiceNames) {
    if (row.service == service) {
      std::size_t last = 0;
      while (row.names[last + 1] != nullptr) {
        ++last;
      }
      return row.names[last];
    }
  }
  return nullptr;
}
constexpr const char *LWITEMINFO_GLOBAL = oldestServiceName(LWService::ItemInfo);
constexpr const char *LWOBJECTINFO_GLOBAL = oldestServiceName(LWService::ObjectInfo);
constexpr const char *LWINTERFACEINFO_GLOBAL = oldestServiceName(LWService::InterfaceInfo);
constexpr const char *LWBONEINFO_GLOBAL = oldestServiceName(LWService::BoneInfo);
constexpr const char *LWPANELFUNCS_GLOBAL = oldestServiceName(LWService::PanelFuncs);

// ---------------------------------------------------------------- command forms

// "CreateKey": the time alone, as every Layout up to 2019 lists it; a 2024 command list adds
// the scope and the channel mask, and whether a host of class version 7 still takes the time
// alone is not published (the two forms the plug-in sends are rows of rig_rules/commands.h).
// The class versions whose host may want the longer form.
constexpr bool createKeyMayWantScope(std::int32_t layoutGenericVersion) {
  return layoutGenericVersion >= 7;
}

extern "C" {

// ---------------------------------------------------------------- panels

// open flags: blocking, with a cancel button, with a frame.
constexpr std::int32_t PANF_BLOCKING = 1;
constexpr std::int32_t PANF_CANCEL = 2;
constexpr std::int32_t PANF_FRAME = 4;

// draw modes of a control.
constexpr std::int32_t DR_RENDER = 1;
constexpr std::int32_t DR_GHOST = 2;

// control tags.
constexpr std::int32_t CTL_VALUE = 4;
constexpr std::int32_t CTL_USEREVENT = 14;
constexpr std::int32_t CTL_USERDATA = 16;

// value and description type codes.
constexpr std::int32_t LWT_INTEGER = 2;
constexpr std::int32_t LWT_BOOLEAN = 8;

// A value handed to or read from a control: the type first, the payload at offset 4.
union LWValue {
  std::int32_t type; // type code, LWT_INTEGER for every value this plug-in moves
  struct {
    std::int32_t type;
    std::int32_t value;
  } intv; // an integer value
  struct {
    std::int32_t type;
    void *ptr;
  } ptr; // a pointer (user data or an event handler)
  std::uint8_t size[40];
};

// The description of a control to add: its type first; the host may read larger variants.
union LWControlDesc {
  std::int32_t type; // LWT_BOOLEAN for a toggle
  std::uint8_t room[64];
};

struct LWControl;

// An event handler of a control, called by the host while the panel is open.
typedef void(LWCALL LWCtlEventFunc)(LWControl *control, void *userData);

// A control the host made; the host owns it until the panel is destroyed.
struct LWControl {
  // Draws the control, DR_RENDER normally or DR_GHOST ghosted.
  void(LWCALL *draw)(LWControl *control, std::int32_t mode);
  // Reads the control's tag into the value (the value's type field is read first).
  void(LWCALL *get)(LWControl *control, std::int32_t tag, LWValue *value);
  // Sets the control's tag from the value.
  void(LWCALL *set)(LWControl *control, std::int32_t tag, LWValue *value);
  void *priv_data; // the host's own data
};

struct LWPanelFuncs {
  // A new panel with the title, or null; the second argument is this record. The panel lives
  // until destroy, which must come before the activation ends.
  LWPanelID(LWCALL *create)(const char *title, void *panelFuncs);
  // Frees the panel and its controls.
  void(LWCALL *destroy)(LWPanelID panel);
  // Shows the panel; blocks until closed when asked to, running the controls' event handlers
  // meanwhile; non-zero for OK.
  std::int32_t(LWCALL *open)(LWPanelID panel, std::int32_t flags);
  LWUnusedFunc handle; // event handling mode (unused)
  LWUnusedFunc draw;   // redraws the panel (unused)
  LWUnusedFunc close;  // closes the panel (unused)
  LWUnusedFunc get;    // reads a panel tag (unused)
  LWUnusedFunc set;    // sets a panel tag (unused)
  // Adds a control of the type name with the description and label (both read during the
  // call); the host owns the control until the panel is destroyed. Null when it cannot.
  LWControl *(LWCALL *addControl)(LWPanelID panel, const char *typeName, LWControlDesc *desc,
                                  const char *label);
  LWUnusedFunc nextControl; // walks the controls (unused)
  void *drawFuncs;          // drawing services (unused)
  void *user_data;          // the plug-in's data (unused)
  GlobalFunc *globalFun;    // written by the plug-in after create, before the first addControl
};

} // extern "C"

// ---------------------------------------------------------------- layout checks
// The offsets the host relies on, written with the target's pointer size P so that they
// hold wherever the header is compiled: on the 32-bit target P is 4 and these are 7.5's own
// offsets, on the 64-bit target P is 8 and they are the 64-bit Layouts'.
namespace lwhost_layout {
constexpr std::size_t P = sizeof(void *);
static_assert(sizeof(LWItemID) == 4 && sizeof(LWPntID) == P && sizeof(LWPolID) == P);
static_assert(sizeof(LWUnusedFunc) == P && sizeof(GlobalFunc *) == P);

// The first pointer-aligned offset at or after the bytes.
constexpr std::size_t aligned(std::size_t bytes) {
  return (bytes + P - 1) / P * P;
}
static_assert(offsetof(ModuleDescriptor, startup) == aligned(12));
static_assert(offsetof(ModuleDescriptor, serverDefs) == aligned(12) + 2 * P);
static_assert(sizeof(ModuleDescriptor) == aligned(12) + 3 * P);
static_assert(sizeof(ServerRecord) == 4 * P && offsetof(ServerRecord, activate) == 2 * P);

static_assert(offsetof(LWLayoutGeneric, data) == 2 * P);
static_assert(offsetof(LWLayoutGeneric, evaluate) == 5 * P);

// Both shapes keep every member in the same place: an item ID appears only in the members'
// signatures and in the selection array, never as a member itself.
template <class R> constexpr bool shapeHolds() {
  using Item = typename R::ItemInfo;
  using Object = typename R::ObjectInfo;
  using Mesh = typename R::MeshInfo;
  using Interface = typename R::InterfaceInfo;
  using Bone = typename R::BoneInfo;
  static_assert(offsetof(Item, first) == 0 && offsetof(Item, next) == P);
  static_assert(offsetof(Item, firstChild) == 2 * P && offsetof(Item, nextChild) == 3 * P);
  static_assert(offsetof(Item, parent) == 4 * P && offsetof(Item, type) == 7 * P);
  static_assert(offsetof(Item, name) == 8 * P && offsetof(Item, param) == 9 * P);
  static_assert(offsetof(Item, flags) == 17 * P && sizeof(Item) == 22 * P);

  static_assert(offsetof(Object, meshInfo) == 5 * P);

  static_assert(offsetof(Mesh, destroy) == P && offsetof(Mesh, scanPolys) == 5 * P);
  static_assert(offsetof(Mesh, pntBasePos) == 6 * P && offsetof(Mesh, polType) == 11 * P);
  static_assert(offsetof(Mesh, polSize) == 12 * P && offsetof(Mesh, polVertex) == 13 * P);
  static_assert(offsetof(Mesh, polTag) == 14 * P && offsetof(Mesh, pntVPGet) == 15 * P);
  static_assert(offsetof(Mesh, polFlags) == 16 * P && sizeof(Mesh) == 17 * P);

  // On the 32-bit target: selItems 8, itemFlags 12, the preview range from 16, dynaUpdate
  // 28, schemaPos 32, itemVis 36, displayFlags 40, generalFlags 44.
  static_assert(offsetof(Interface, selItems) == 8);
  static_assert(offsetof(Interface, itemFlags) == 8 + P);
  static_assert(offsetof(Interface, previewStart) == 8 + 2 * P);
  static_assert(offsetof(Interface, previewStep) == 8 + 2 * P + 8);
  static_assert(offsetof(Interface, dynaUpdate) == 8 + 2 * P + 12);
  static_assert(offsetof(Interface, schemaPos) == aligned(8 + 2 * P + 16));
  static_assert(offsetof(Interface, itemVis) == aligned(8 + 2 * P + 16) + P);
  static_assert(offsetof(Interface, displayFlags) == aligned(8 + 2 * P + 16) + 2 * P);
  static_assert(offsetof(Interface, generalFlags) == aligned(8 + 2 * P + 16) + 2 * P + 4);

  static_assert(offsetof(Bone, flags) == 0 && offsetof(Bone, restParam) == P);
  static_assert(offsetof(Bone, muscleFlex) == 8 * P && sizeof(Bone) == 9 * P);
  return true;
}
static_assert(shapeHolds<LWRecords75>() && shapeHolds<LWRecords96>());
// The 64-bit Layouts' item handle and scan result are pointer-sized; on a 32-bit target both
// shapes pass and give the same 32-bit values, so one 32-bit module serves every Layout.
static_assert(sizeof(LWRecords96::ItemID) == P && sizeof(LWRecords96::ScanResult) == P);
static_assert(sizeof(LWRecords75::ItemID) == 4 && sizeof(LWRecords75::ScanResult) == 4);

static_assert(offsetof(LWPanelFuncs, create) == 0 && offsetof(LWPanelFuncs, destroy) == P);
static_assert(offsetof(LWPanelFuncs, open) == 2 * P && offsetof(LWPanelFuncs, addControl) == 8 * P);
static_assert(offsetof(LWPanelFuncs, globalFun) == 12 * P);

static_assert(offsetof(LWControl, draw) == 0 && offsetof(LWControl, get) == P);
static_assert(offsetof(LWControl, set) == 2 * P && offsetof(LWControl, priv_data) == 3 * P);

static_assert(sizeof(LWValue) == 40 && offsetof(LWValue, intv.value) == 4);
// A pointer in a value lies at 4 on the 32-bit target; a 64-bit build aligns it to 8.
static_assert(offsetof(LWValue, ptr.ptr) == aligned(4));
static_assert(sizeof(LWControlDesc) >= 32);
} // namespace lwhost_layout

#endif
