// The host interface of Layout 7.5 as this plug-in sees it: our own declarations of
// every record the plug-in touches, laid out member for member as the host lays them
// out on 32-bit Windows (cdecl everywhere, 8-byte struct alignment). Members the
// plug-in never calls keep their pointer-sized place as opaque function pointers, so
// that the offsets of the later members hold. The stand-in host implements the same
// records from this header; the layout checks at the end hold on every target, with the
// pointer size of the target (4 on the host's, 8 where the tests run natively).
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

// The host's item handle: 32 bits wide on the target; 0 means none, bones have bit 30.
typedef std::uint32_t LWItemID;
// Point and polygon handles of a mesh record, also 32 bits wide.
typedef std::uint32_t LWPntID;
typedef std::uint32_t LWPolID;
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

// The interface version of the layout-generic class this plug-in speaks.
constexpr std::int32_t kLayoutGenericVersion = 2;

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

// ---------------------------------------------------------------- item info

constexpr const char *LWITEMINFO_GLOBAL = "LW Item Info 3";

constexpr std::int32_t LWI_OBJECT = 0;
constexpr std::int32_t LWI_LIGHT = 1;
constexpr std::int32_t LWI_CAMERA = 2;
constexpr std::int32_t LWI_BONE = 3;

// param: the item's world position.
constexpr std::int32_t LWIP_W_POSITION = 8;

// flags: the item is active; the item solves its IK at every frame (full-time IK).
constexpr std::uint32_t LWITEMF_ACTIVE = 1u << 0;
constexpr std::uint32_t LWITEMF_FULLTIME_IK = 1u << 2;

struct LWItemInfo {
  // First item of a walk: objects with (0, 0), the bones of an object with (3, object).
  LWItemID(LWCALL *first)(std::int32_t type, LWItemID parent);
  // The item after this one in the same walk, or 0.
  LWItemID(LWCALL *next)(LWItemID item);
  // The first child of an item (a bone's child bones, then the objects, lights and cameras
  // parented to it; an object's root bones first), or 0, as the scene stands now.
  LWItemID(LWCALL *firstChild)(LWItemID parent);
  // The child of the parent after prevChild in the same walk, or 0.
  LWItemID(LWCALL *nextChild)(LWItemID parent, LWItemID prevChild);
  // The item's parent, 0 for none; a bone without a bone parent gives its object.
  LWItemID(LWCALL *parent)(LWItemID item);
  LWUnusedFunc target; // target item (unused)
  LWUnusedFunc goal;   // IK goal item (unused)
  // The item's type (LWI_OBJECT ... LWI_BONE), -1 for an unknown item.
  std::int32_t(LWCALL *type)(LWItemID item);
  // The item's name, null for an unknown item; the host owns the text, valid until the item
  // is renamed or deleted or the activation ends: copy it.
  const char *(LWCALL *name)(LWItemID item);
  // Fills out[3] with the item's parameter at the time; LWIP_W_POSITION is the world position,
  // read as the scene stands after the last command.
  void(LWCALL *param)(LWItemID item, std::int32_t parameter, double time, double out[3]);
  LWUnusedFunc limits;      // channel limits (unused)
  LWUnusedFunc getTag;      // item tag text (unused)
  LWUnusedFunc setTag;      // sets an item tag (unused)
  LWUnusedFunc chanGroup;   // channel group (unused)
  LWUnusedFunc server;      // server name of the item (unused)
  LWUnusedFunc serverFlags; // server flags (unused)
  LWUnusedFunc controller;  // controller of a channel (unused)
  // The item's flags as they are now (LWITEMF_ACTIVE, LWITEMF_FULLTIME_IK, ...).
  std::uint32_t(LWCALL *flags)(LWItemID item);
  LWUnusedFunc lookAhead;    // look-ahead time (unused)
  LWUnusedFunc goalStrength; // IK goal strength (unused)
  LWUnusedFunc stiffness;    // IK stiffness (unused)
  LWUnusedFunc axisLocks;    // axis locks (unused)
};

// ---------------------------------------------------------------- mesh info

// Four-character codes the plug-in compares and asks for.
constexpr LWID LWPOLTYPE_BONE = 0x424F4E45u; // "BONE"
constexpr LWID LWPOLTYPE_FACE = 0x46414345u; // "FACE"
constexpr LWID LWPTAG_PART = 0x50415254u;    // "PART"
constexpr LWID LWPTAG_SURF = 0x53555246u;    // "SURF"
constexpr LWID LWPTAG_BNWT = 0x424E5754u;    // "BNWT"
constexpr LWID LWPTAG_BONE = 0x424F4E45u;    // "BONE": a skelegon's name, as modellers keep it

struct LWMeshInfo;

// Called once per polygon by scanPolys; a non-zero result stops the scan.
typedef std::int32_t(LWCALL LWPolScanFunc)(void *data, LWPolID polygon);

// A read-only view of one object's mesh; every operation takes the record first.
struct LWMeshInfo {
  void *priv; // the host's own data
  // Frees the record and the texts it handed out; called once, after which nothing of the
  // record may be used. May be null, then nothing need be freed.
  void(LWCALL *destroy)(LWMeshInfo *mesh);
  LWUnusedFunc numPoints;   // point count (unused)
  LWUnusedFunc numPolygons; // polygon count (unused)
  LWUnusedFunc scanPoints;  // walks the points (unused)
  // Calls the callback for each polygon in order until it returns non-zero; gives that value.
  // The callback runs only inside this call.
  std::int32_t(LWCALL *scanPolys)(LWMeshInfo *mesh, LWPolScanFunc *callback, void *data);
  // Fills out[3] with the point's base (rest) position.
  void(LWCALL *pntBasePos)(LWMeshInfo *mesh, LWPntID point, float out[3]);
  LWUnusedFunc pntOtherPos; // displaced position (unused)
  LWUnusedFunc pntVLookup;  // vertex map lookup (unused)
  LWUnusedFunc pntVSelect;  // vertex map select (unused)
  LWUnusedFunc pntVGet;     // vertex map value (unused)
  // The polygon's type code ("FACE", "BONE", ...).
  LWID(LWCALL *polType)(LWMeshInfo *mesh, LWPolID polygon);
  // The polygon's vertex count.
  std::int32_t(LWCALL *polSize)(LWMeshInfo *mesh, LWPolID polygon);
  // The point of the polygon's vertex at the index, 0 past the end.
  LWPntID(LWCALL *polVertex)(LWMeshInfo *mesh, LWPolID polygon, std::int32_t index);
  // The polygon's tag text of the code, or null; the mesh record owns the text, valid until
  // the record's destroy.
  const char *(LWCALL *polTag)(LWMeshInfo *mesh, LWPolID polygon, LWID tagType);
  LWUnusedFunc pntVPGet; // vertex map value of a polygon's vertex (unused)
  LWUnusedFunc polFlags; // polygon flags (unused)
};

// ---------------------------------------------------------------- object info

constexpr const char *LWOBJECTINFO_GLOBAL = "LW Object Info 4";

struct LWObjectInfo {
  LWUnusedFunc filename;    // object file name (unused)
  LWUnusedFunc numPoints;   // point count (unused)
  LWUnusedFunc numPolygons; // polygon count (unused)
  LWUnusedFunc shadowOpts;  // shadow options (unused)
  LWUnusedFunc dissolve;    // dissolve amount (unused)
  // A new mesh record for the object, null for a null or an unknown item; the caller frees it
  // with its destroy before the activation ends.
  LWMeshInfo *(LWCALL *meshInfo)(LWItemID object, std::int32_t frozen);
  LWUnusedFunc flags; // object flags (unused)
};

// ---------------------------------------------------------------- interface info

constexpr const char *LWINTERFACEINFO_GLOBAL = "LW Interface Info 3";

// itemFlags: the item is selected.
constexpr std::uint32_t LWITEMF_SELECTED = 1u;
// generalFlags: Parent In Place is on ("ParentItem" keeps the item's world transform).
constexpr std::uint32_t LWGENF_PARENT_IN_PLACE = 1u << 2;

struct LWInterfaceInfo {
  // The data members are a snapshot taken when the record is looked up: they stay as they
  // were until the next lookup, so the selection as it is now needs a lookup now.
  double curTime;           // the current time in seconds
  const LWItemID *selItems; // selected items in selection order, ended by 0; owned by the host
  // The item's interface flags as they are now (a function, unlike the data members); bit 0
  // means selected.
  std::uint32_t(LWCALL *itemFlags)(LWItemID item);
  std::int32_t previewStart;  // preview range, in frames (unused)
  std::int32_t previewEnd;    // (unused)
  std::int32_t previewStep;   // (unused)
  std::int32_t dynaUpdate;    // when the interface redraws (unused)
  LWUnusedFunc schemaPos;     // an item's place in the schematic view (unused)
  LWUnusedFunc itemVis;       // an item's visibility (unused)
  std::uint32_t displayFlags; // display options (unused)
  std::uint32_t generalFlags; // general options; LWGENF_PARENT_IN_PLACE
};

// ---------------------------------------------------------------- bone info

constexpr const char *LWBONEINFO_GLOBAL = "LW Bone Info 3";

// flags: the bone is active.
constexpr std::uint32_t LWBONEF_ACTIVE = 1u << 0;

struct LWBoneInfo {
  // The bone's flags as they are now; LWBONEF_ACTIVE.
  std::uint32_t(LWCALL *flags)(LWItemID bone);
  LWUnusedFunc restParam;  // rest position or rotation (unused)
  LWUnusedFunc restLength; // rest length (unused)
  LWUnusedFunc limits;     // influence limits (unused)
  LWUnusedFunc weightMap;  // weight map name (unused)
  LWUnusedFunc strength;   // strength (unused)
  LWUnusedFunc falloff;    // falloff type (unused)
  LWUnusedFunc jointComp;  // joint compensation (unused)
  LWUnusedFunc muscleFlex; // muscle flexing (unused)
};

// ---------------------------------------------------------------- panels

constexpr const char *LWPANELFUNCS_GLOBAL = "LWPanelServices";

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
// hold wherever the header is compiled: on the host's 32-bit target P is 4 and these are the
// host's own offsets; natively, where the tests run, they check the same arrangement.
namespace lwhost_layout {
constexpr std::size_t P = sizeof(void *);
static_assert(sizeof(LWItemID) == 4 && sizeof(LWPntID) == 4 && sizeof(LWPolID) == 4);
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

static_assert(offsetof(LWItemInfo, first) == 0 && offsetof(LWItemInfo, next) == P);
static_assert(offsetof(LWItemInfo, firstChild) == 2 * P &&
              offsetof(LWItemInfo, nextChild) == 3 * P);
static_assert(offsetof(LWItemInfo, parent) == 4 * P && offsetof(LWItemInfo, type) == 7 * P);
static_assert(offsetof(LWItemInfo, name) == 8 * P && offsetof(LWItemInfo, param) == 9 * P);
static_assert(offsetof(LWItemInfo, flags) == 17 * P && sizeof(LWItemInfo) == 22 * P);

static_assert(offsetof(LWObjectInfo, meshInfo) == 5 * P);

static_assert(offsetof(LWMeshInfo, destroy) == P && offsetof(LWMeshInfo, scanPolys) == 5 * P);
static_assert(offsetof(LWMeshInfo, pntBasePos) == 6 * P && offsetof(LWMeshInfo, polType) == 11 * P);
static_assert(offsetof(LWMeshInfo, polSize) == 12 * P && offsetof(LWMeshInfo, polVertex) == 13 * P);
static_assert(offsetof(LWMeshInfo, polTag) == 14 * P && offsetof(LWMeshInfo, pntVPGet) == 15 * P);
static_assert(offsetof(LWMeshInfo, polFlags) == 16 * P && sizeof(LWMeshInfo) == 17 * P);

// On the host's target: selItems 8, itemFlags 12, the preview range from 16, dynaUpdate 28,
// schemaPos 32, itemVis 36, displayFlags 40, generalFlags 44.
static_assert(offsetof(LWInterfaceInfo, selItems) == 8);
static_assert(offsetof(LWInterfaceInfo, itemFlags) == 8 + P);
static_assert(offsetof(LWInterfaceInfo, previewStart) == 8 + 2 * P);
static_assert(offsetof(LWInterfaceInfo, previewStep) == 8 + 2 * P + 8);
static_assert(offsetof(LWInterfaceInfo, dynaUpdate) == 8 + 2 * P + 12);
static_assert(offsetof(LWInterfaceInfo, schemaPos) == aligned(8 + 2 * P + 16));
static_assert(offsetof(LWInterfaceInfo, itemVis) == aligned(8 + 2 * P + 16) + P);
static_assert(offsetof(LWInterfaceInfo, displayFlags) == aligned(8 + 2 * P + 16) + 2 * P);
static_assert(offsetof(LWInterfaceInfo, generalFlags) == aligned(8 + 2 * P + 16) + 2 * P + 4);

static_assert(offsetof(LWBoneInfo, flags) == 0 && offsetof(LWBoneInfo, restParam) == P);
static_assert(offsetof(LWBoneInfo, muscleFlex) == 8 * P && sizeof(LWBoneInfo) == 9 * P);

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
