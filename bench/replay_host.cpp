#include "bench/replay_host.h"

#include "host/runtime/record_members.h"

#include <dlfcn.h>

#include <cstring>
#include <deque>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace replay {

// The records GlobalFunc hands out and the generic record, the recorder's and the player's
// alike; their function slots are filled from the table of members below.
struct ServiceRecords {
  LWLayoutGeneric generic{};
  LWItemInfo items{};
  LWObjectInfo objects{};
  LWInterfaceInfo ui{};
  LWPanelFuncs panels{};
  LWBoneInfo bones{};
  char data = 0; // what the generic record's data points at
};

namespace {

// A record's function slot of any type; written back only into a slot of its own type.
using AnyFunction = LWUnusedFunc;

// Takes a pointer to member apart into its record type and the type of the slot, so that as() and
// Number can be given the slot alone and have the compiler work out the signature.
template <auto Slot> struct SlotOf;
template <typename Record, typename Function, Function Record::*Slot> struct SlotOf<Slot> {
  using record = Record;
  using type = Function;
};

// The function for the slot, checked to be of the slot's type.
template <auto Slot> AnyFunction as(typename SlotOf<Slot>::type function) {
  return reinterpret_cast<AnyFunction>(function);
}

// What the recorder and the player put into one member the stand-in carries out.
struct Wiring {
  // A row is found by member when a failure is worded, by record and field when a slot is filled,
  // and by name when the rows are checked. The last two functions are the columns that wire()
  // chooses between.
  Member member;
  std::string_view record, field; // as the stand-in's list of record members names them
  const char *name;               // "LWItemInfo.first"
  AnyFunction recorder, player;
};

// The answer of GlobalFunc: which record it gave.
enum Service : std::uint32_t {
  // Zero stands for a null answer: the player uses the value as an index into State::records,
  // whose entry 0 is never filled.
  kNoService,
  kItemInfo,
  kObjectInfo,
  kInterfaceInfo,
  kPanelFuncs,
  kBoneInfo
};
// Counts kNoService too, since it sizes an array indexed by Service. It must grow with the enum,
// or the index of a new service would run past the array.
constexpr std::size_t kServiceCount = 6;

struct ServiceName {
  const char *name;
  Service service;
};
constexpr ServiceName kServiceNames[] = {
    {LWITEMINFO_GLOBAL, kItemInfo},           {LWOBJECTINFO_GLOBAL, kObjectInfo},
    {LWINTERFACEINFO_GLOBAL, kInterfaceInfo}, {LWPANELFUNCS_GLOBAL, kPanelFuncs},
    {LWBONEINFO_GLOBAL, kBoneInfo},
};

// A null name or one that is not in the table gives kNoService.
Service serviceNamed(const char *name) {
  for (const ServiceName &row : kServiceNames) {
    if (name != nullptr && std::strcmp(name, row.name) == 0) {
      return row.service;
    }
  }
  return kNoService;
}

// Narrows an index or a count to the 32 bits of a tape answer; a larger one would lose its upper
// bits.
std::uint32_t countOf(std::size_t n) {
  return static_cast<std::uint32_t>(n);
}

// ---------------------------------------------------------------- recording

// The records the plug-in gets while recording pass every call on to the stand-in's own
// records and note the answer. Meshes and controls are handed out as records of our own
// that know the stand-in's; the panel's event handler and the scan callback are relayed,
// so that what the stand-in calls back is noted too.

struct RecordedMesh {
  LWMeshInfo info{};
  LWMeshInfo *real = nullptr;
};

// The position counts from 1 in the order the controls were added, so that an answer of 0 can mean
// that no control was made. The player finds its own control by the same number.
struct RecordedControl {
  LWControl control{};
  LWControl *real = nullptr;
  LWCtlEventFunc *handler = nullptr; // the plug-in's
  std::uint32_t position = 0;
};

// Lives on the stack of recordScanPolys for the length of one scan. It holds an index into the
// tape's scans, not a pointer, because a callback that starts another scan would make that vector
// grow and move.
struct ScanRelay {
  LWPolScanFunc *callback;
  void *data;
  std::size_t scan;
};

// Opening 0 is a real one, so the largest value marks that no panel is open.
constexpr std::size_t kNotOpen = static_cast<std::size_t>(-1);

// The state of one recording. The real pointers of the services stay null until the plug-in asks
// GlobalFunc for the service, and end() relies on this to tell whether there is an interface
// record to read yet.
struct Recorder : ServiceRecords {
  Tape tape;
  const ServerRecord *server = nullptr;
  GlobalFunc *realGlobal = nullptr;
  LWLayoutGeneric *realGeneric = nullptr;
  LWItemInfo *realItems = nullptr;
  LWObjectInfo *realObjects = nullptr;
  LWInterfaceInfo *realInterface = nullptr;
  LWPanelFuncs *realPanels = nullptr;
  LWBoneInfo *realBones = nullptr;

  std::deque<RecordedMesh> meshes; // a deque: the plug-in holds pointers into it
  std::deque<RecordedControl> controls;
  std::unordered_map<const LWControl *, RecordedControl *> controlOfReal;
  std::size_t opening = kNotOpen; // the open being recorded
  std::string error;
};

// Set by record() around the recorded run alone. The host functions carry no context of ours, so
// they reach their state through it.
Recorder *recorder = nullptr;

// The recorder's records, their functions from the one table of members below.
void setUpRecords(Recorder &r);
void wireMesh(RecordedMesh &mesh);
void wireControl(RecordedControl &c);

// Compares a kept selection with the zero-terminated list on show. The kept items end with their
// own 0, so the loop stops at the first difference and reads neither list past its end: kept {5,
// 7, 0} against shown {5, 0} differs at index 1, where 7 meets the terminator. A null list equals
// only a kept null, not an empty list.
bool sameSelection(const Selection &kept, const LWItemID *shown, std::uint32_t generalFlags) {
  if (kept.generalFlags != generalFlags) {
    return false;
  }
  if (shown == nullptr || kept.null) {
    return shown == nullptr && kept.null;
  }
  for (std::size_t i = 0;; ++i) {
    if (i >= kept.items.size() || kept.items[i] != shown[i]) {
      return false;
    }
    if (shown[i] == 0) {
      return true;
    }
  }
}

Selection selectionOf(const LWItemID *shown, std::uint32_t generalFlags) {
  Selection selection;
  selection.generalFlags = generalFlags;
  selection.null = shown == nullptr;
  selection.items.clear();
  for (const LWItemID *item = shown; item != nullptr && *item != 0; ++item) {
    selection.items.push_back(*item);
  }
  selection.items.push_back(0);
  return selection;
}

// Reserves the answer's place before the call is passed on. A scan or an open calls the plug-in
// back, which makes further calls of its own; they must stand after the outer call, because the
// player takes the outer answer first and runs the callbacks next. An index is returned since
// those nested calls may move the vector.
std::size_t begin(Member member) {
  recorder->tape.answers.push_back({member, 0, 0});
  return recorder->tape.answers.size() - 1;
}

// Notes the answer of a call and the interface record's data members as they stand after
// it, which the plug-in reads as data rather than through a call.
void end(std::size_t call, std::uint32_t value) {
  Recorder &r = *recorder;
  r.tape.answers[call].value = value;
  if (r.realInterface != nullptr) {
    const LWItemID *shown = r.realInterface->selItems;
    const std::uint32_t generalFlags = r.realInterface->generalFlags;
    r.ui.selItems = shown;
    r.ui.generalFlags = generalFlags;
    // A selection is stored only when it differs from the last one, so runs of answers share an
    // index. If {5, 0} stands at index 0 and the third call changes it to {5, 7, 0}, that call
    // stores index 1 and the following calls repeat 1 until the next change. The comparison needs
    // the tape to hold one selection from the start.
    if (!sameSelection(r.tape.selections.back(), shown, generalFlags)) {
      r.tape.selections.push_back(selectionOf(shown, generalFlags));
    }
  }
  r.tape.answers[call].selection = countOf(r.tape.selections.size() - 1);
}

// Gives 0 for null, otherwise the text's position counted from 1: the first text gives 1, which
// textOf turns back into index 0. An empty text therefore stays distinct from a null one.
std::uint32_t textAnswer(const char *text) {
  if (text == nullptr) {
    return 0;
  }
  recorder->tape.texts.emplace_back(text);
  return countOf(recorder->tape.texts.size());
}

// Fills the slots of members a plug-in must not need. The error does not end the run; record()
// throws it once the run is over. The slot's own type may differ from this function's, so it reads
// no arguments.
void LWCALL recordNotPassedOn() {
  recorder->error = "the plug-in called a host member that is not recorded";
}

std::int32_t LWCALL recordEvaluate(void * /*data*/, const char *command) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::Evaluate);
  const std::int32_t done = r.realGeneric->evaluate(r.realGeneric->data, command);
  r.tape.commands.emplace_back(command != nullptr ? command : "");
  end(call, static_cast<std::uint32_t>(done));
  return done;
}

const char *LWCALL recordName(LWItemID item) {
  const std::size_t call = begin(Member::Name);
  const char *name = recorder->realItems->name(item);
  end(call, textAnswer(name));
  return name;
}

void LWCALL recordParam(LWItemID item, std::int32_t parameter, double time, double out[3]) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::Param);
  r.realItems->param(item, parameter, time, out);
  r.tape.positions.push_back({out[0], out[1], out[2]});
  // Positions, points, scans and openings have no null case, so their answers are plain indexes
  // from 0, unlike texts, values and controls, which count from 1.
  end(call, countOf(r.tape.positions.size() - 1));
}

LWMeshInfo *realMesh(LWMeshInfo *mesh) {
  return static_cast<RecordedMesh *>(mesh->priv)->real;
}

std::int32_t LWCALL relayScan(void *data, LWPolID polygon) {
  const ScanRelay &relay = *static_cast<const ScanRelay *>(data);
  recorder->tape.scans[relay.scan].polygons.push_back(polygon);
  return relay.callback(relay.data, polygon);
}

std::int32_t LWCALL recordScanPolys(LWMeshInfo *mesh, LWPolScanFunc *callback, void *data) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::ScanPolys);
  const std::size_t scan = r.tape.scans.size();
  r.tape.scans.emplace_back();
  ScanRelay relay{callback, data, scan};
  LWMeshInfo *real = realMesh(mesh);
  const std::int32_t result = real->scanPolys(real, &relayScan, &relay);
  r.tape.scans[scan].result = result;
  end(call, countOf(scan));
  return result;
}

void LWCALL recordPntBasePos(LWMeshInfo *mesh, LWPntID point, float out[3]) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::PntBasePos);
  LWMeshInfo *real = realMesh(mesh);
  real->pntBasePos(real, point, out);
  r.tape.points.push_back({out[0], out[1], out[2]});
  end(call, countOf(r.tape.points.size() - 1));
}

const char *LWCALL recordPolTag(LWMeshInfo *mesh, LWPolID polygon, LWID tagType) {
  const std::size_t call = begin(Member::PolTag);
  LWMeshInfo *real = realMesh(mesh);
  const char *tag = real->polTag(real, polygon, tagType);
  end(call, textAnswer(tag));
  return tag;
}

LWMeshInfo *LWCALL recordMeshInfo(LWItemID object, std::int32_t frozen) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::MeshInfo);
  LWMeshInfo *real = r.realObjects->meshInfo(object, frozen);
  LWMeshInfo *given = nullptr;
  // No mesh gives the answer 0 and makes no record. A mesh gets a wrapper that stays in the deque
  // until the recording ends, even after the plug-in has destroyed the mesh, so its address is
  // never used twice.
  if (real != nullptr) {
    RecordedMesh &mesh = r.meshes.emplace_back();
    mesh.real = real;
    wireMesh(mesh);
    given = &mesh.info;
  }
  end(call, given != nullptr ? 1 : 0);
  return given;
}

void *LWCALL recordGlobal(const char *name, std::int32_t useMode);

// The plug-in writes its GlobalFunc, ours, into our panel record; the stand-in's must hold
// the stand-in's.
void passOnGlobalFun(Recorder &r) {
  r.realPanels->globalFun = r.panels.globalFun == &recordGlobal ? r.realGlobal : r.panels.globalFun;
}

RecordedControl &recorded(LWControl *control) {
  return *static_cast<RecordedControl *>(control->priv_data);
}

void LWCALL relayHandler(LWControl *real, void *userData) {
  Recorder &r = *recorder;
  const auto found = r.controlOfReal.find(real);
  // A handler can be recorded only under an open, because its position is noted in that opening's
  // list. Any other call is not passed to the plug-in and makes record() throw after the run.
  if (found == r.controlOfReal.end() || found->second->handler == nullptr ||
      r.opening == kNotOpen) {
    r.error = "the stand-in called an event handler outside open or of no recorded control";
    return;
  }
  RecordedControl &control = *found->second;
  r.tape.openings[r.opening].handlerControls.push_back(control.position);
  control.handler(&control.control, userData);
}

void LWCALL recordGet(LWControl *control, std::int32_t tag, LWValue *value) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::ControlGet);
  RecordedControl &c = recorded(control);
  c.real->get(c.real, tag, value);
  std::uint32_t answer = 0;
  if (value != nullptr) {
    if (tag == CTL_USEREVENT && value->ptr.ptr == reinterpret_cast<void *>(&relayHandler)) {
      value->ptr.ptr = reinterpret_cast<void *>(c.handler);
    }
    r.tape.values.push_back(*value);
    answer = countOf(r.tape.values.size());
  }
  end(call, answer);
}

void LWCALL recordSet(LWControl *control, std::int32_t tag, LWValue *value) {
  const std::size_t call = begin(Member::ControlSet);
  RecordedControl &c = recorded(control);
  if (tag == CTL_USEREVENT && value != nullptr) {
    c.handler = reinterpret_cast<LWCtlEventFunc *>(value->ptr.ptr);
    LWValue relayed = *value;
    relayed.ptr.ptr = c.handler != nullptr ? reinterpret_cast<void *>(&relayHandler) : nullptr;
    c.real->set(c.real, tag, &relayed);
  } else {
    c.real->set(c.real, tag, value);
  }
  end(call, 0);
}

LWPanelID LWCALL recordCreate(const char *title, void *panelFuncs) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::PanelCreate);
  const LWPanelID panel =
      r.realPanels->create(title, panelFuncs == &r.panels ? r.realPanels : panelFuncs);
  end(call, panel != nullptr ? 1 : 0);
  return panel;
}

void LWCALL recordDestroy(LWPanelID panel) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::PanelDestroy);
  passOnGlobalFun(r);
  r.realPanels->destroy(panel);
  end(call, 0);
}

std::int32_t LWCALL recordOpen(LWPanelID panel, std::int32_t flags) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::PanelOpen);
  passOnGlobalFun(r);
  const std::size_t opening = r.tape.openings.size();
  r.tape.openings.emplace_back();
  r.opening = opening;
  const std::int32_t result = r.realPanels->open(panel, flags);
  r.opening = kNotOpen;
  r.tape.openings[opening].result = result;
  end(call, countOf(opening));
  return result;
}

LWControl *LWCALL recordAddControl(LWPanelID panel, const char *typeName, LWControlDesc *desc,
                                   const char *label) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::AddControl);
  passOnGlobalFun(r);
  LWControl *real = r.realPanels->addControl(panel, typeName, desc, label);
  if (real == nullptr) {
    end(call, 0);
    return nullptr;
  }
  RecordedControl &c = r.controls.emplace_back();
  c.real = real;
  // Taken after the control was appended, so the first control gets 1. The tape's count of
  // controls is the last position, from which the player makes its controls in advance.
  c.position = countOf(r.controls.size());
  wireControl(c);
  r.controlOfReal[real] = &c;
  r.tape.controls = c.position;
  end(call, c.position);
  return &c.control;
}

// Keeps the stand-in's record of a service and gives ours in its place.
template <typename Record> void *handOut(Record *&realRecord, void *real, Record &ours) {
  realRecord = static_cast<Record *>(real);
  return &ours;
}

void *LWCALL recordGlobal(const char *name, std::int32_t useMode) {
  Recorder &r = *recorder;
  const std::size_t call = begin(Member::Global);
  void *real = r.realGlobal(name, useMode);
  const Service service = real != nullptr ? serviceNamed(name) : kNoService;
  void *given = nullptr;
  switch (service) {
  case kItemInfo:
    given = handOut(r.realItems, real, r.items);
    break;
  case kObjectInfo:
    given = handOut(r.realObjects, real, r.objects);
    break;
  case kInterfaceInfo:
    given = handOut(r.realInterface, real, r.ui);
    // The time is copied once, when the record is handed out, while end() refreshes the selection
    // and the flags after each call.
    r.ui.curTime = r.tape.curTime = r.realInterface->curTime;
    break;
  case kPanelFuncs:
    given = handOut(r.realPanels, real, r.panels);
    break;
  case kBoneInfo:
    given = handOut(r.realBones, real, r.bones);
    break;
  case kNoService:
    if (real != nullptr) {
      r.error = std::string("GlobalFunc: a service that is not recorded: ") + name;
    }
    break;
  }
  end(call, service);
  return given;
}

std::int32_t LWCALL recordActivation(std::int32_t version, GlobalFunc *global, void *local,
                                     void *serverData) {
  Recorder &r = *recorder;
  r.realGlobal = global;
  r.realGeneric = static_cast<LWLayoutGeneric *>(local);
  return r.server->activate(version, &recordGlobal, &r.generic, serverData);
}

const standin::Module &relayModule() {
  static const std::unique_ptr<standin::Module> loaded = standin::Module::load(PELLION2_RELAY_PATH);
  return *loaded;
}

// Where the relay module looks for the activation it hands over to.
ActivateFunc **relaySlot() {
  // The module has to be loaded first: with RTLD_NOLOAD, dlopen only finds a library that is
  // already in the process. The dlclose below gives back just the reference taken here, and the
  // slot's address holds as long as the module itself keeps the library loaded.
  relayModule();
  void *library = dlopen(PELLION2_RELAY_PATH, RTLD_NOW | RTLD_NOLOAD);
  void *slot = library != nullptr ? dlsym(library, "relay_activate") : nullptr;
  if (library != nullptr) {
    dlclose(library);
  }
  if (slot == nullptr) {
    throw std::runtime_error(std::string(PELLION2_RELAY_PATH) + ": no relay_activate");
  }
  return static_cast<ActivateFunc **>(slot);
}

void requireClean(const standin::RunResult &run, const char *which) {
  // A run with rejections or faults cannot serve as a tape, so it ends the recording with an
  // exception that quotes the first fault, if there is one.
  if (!run.rejections.empty() || !run.faults.empty()) {
    throw std::runtime_error(std::string(which) + " had rejections or plug-in faults" +
                             (run.faults.empty() ? "" : ": " + run.faults.front()));
  }
}

// ---------------------------------------------------------------- replaying

struct PlayedControl {
  // What playSet stored for the control, kept until playOpen calls the handler with it.
  LWControl control{};
  LWCtlEventFunc *handler = nullptr;
  void *userData = nullptr;
};

} // namespace

struct Player::State : ServiceRecords {
  // Held by reference, and texts, selections and answers point into it. The tape must outlive the
  // player and must not change while the player exists.
  const Tape &tape;
  const ServerRecord *server = nullptr;
  const Answer *answers = nullptr;
  std::size_t count = 0;
  std::vector<const char *> texts;
  std::vector<const LWItemID *> selections;
  std::vector<std::uint32_t> generalFlags; // beside each selection

  LWMeshInfo mesh{};
  std::vector<PlayedControl> controls;
  // Indexed by the Service number that the tape holds as the answer of GlobalFunc.
  void *records[kServiceCount] = {};
  // Only its address matters: it is the panel the plug-in gets, non-null and never read.
  char panel = 0;

  std::size_t cursor = 0;
  std::size_t commands = 0;
  bool checkTexts = false;
  bool failed = false;
  std::string failure;

  explicit State(const Tape &t) : tape(t) {}

  void fail(std::string why) {
    // The first failure is kept, since those after it mostly follow from it. Moving the cursor to
    // the end makes each later take() find no answer, so the plug-in runs on with empty answers
    // until it returns by itself.
    if (!failed) {
      failed = true;
      failure = std::move(why);
    }
    cursor = count; // everything after fails at once
  }
};

namespace {

// Set only while Player::activate runs the plug-in; the functions below use it without testing it.
Player::State *playing = nullptr;

[[gnu::noinline, gnu::cold]] void outOfTurn(Member member) {
  Player::State &p = *playing;
  // After a failure each further call lands here too, and returns before any text is built.
  if (p.failed) {
    return;
  }
  const std::string at =
      "call " + std::to_string(p.cursor + 1) + ": the plug-in called " + memberName(member) + ", ";
  p.fail(at + (p.cursor < p.count
                   ? std::string("the tape holds ") + memberName(p.answers[p.cursor].member)
                   : std::string("past the end of the tape")));
}

// The next answer when it is one of the member's, else null after noting the failure.
inline const Answer *take(Member member) {
  Player::State &p = *playing;
  if (p.cursor < p.count && p.answers[p.cursor].member == member) {
    const Answer *answer = &p.answers[p.cursor++];
    // The plug-in reads the selection and the flags as data, so they are set with each answer to
    // what they were when the recorded call ended. Only the member is checked, not the arguments:
    // calls must come in the order of the tape.
    p.ui.selItems = p.selections[answer->selection];
    p.ui.generalFlags = p.generalFlags[answer->selection];
    return answer;
  }
  outOfTurn(member);
  return nullptr;
}

const char *textOf(const Answer *answer) {
  return answer != nullptr && answer->value != 0 ? playing->texts[answer->value - 1] : nullptr;
}

void LWCALL playNotOnTape() {
  playing->fail("the plug-in called a host member that is never on a tape");
}

void *LWCALL playGlobal(const char * /*name*/, std::int32_t /*useMode*/) {
  const Answer *a = take(Member::Global);
  // The name is not looked at; the tape's order decides which record is given. Entry 0 gives null.
  return a != nullptr ? playing->records[a->value] : nullptr;
}

// Out of line: the timed replays do not compare texts.
[[gnu::noinline]] void checkText(std::size_t index, const char *command) {
  const Player::State &p = *playing;
  if (index >= p.tape.commands.size() || command == nullptr || p.tape.commands[index] != command) {
    playing->fail("command " + std::to_string(index + 1) + ": the plug-in issued \"" +
                  (command != nullptr ? command : "(null)") + "\"");
  }
}

std::int32_t LWCALL playEvaluate(void * /*data*/, const char *command) {
  const Answer *a = take(Member::Evaluate);
  Player::State &p = *playing;
  // Counted even when the answer was out of turn. With checkTexts the count tells which command of
  // the tape to compare with, and activate() compares the total at the end.
  const std::size_t index = p.commands++;
  if (p.checkTexts) {
    checkText(index, command);
  }
  return a != nullptr ? static_cast<std::int32_t>(a->value) : 0;
}

std::int32_t LWCALL playType(LWItemID /*item*/) {
  const Answer *a = take(Member::Type);
  // A failed replay answers -1 here, where the general player of Number would answer 0.
  return a != nullptr ? static_cast<std::int32_t>(a->value) : -1;
}

const char *LWCALL playName(LWItemID /*item*/) {
  return textOf(take(Member::Name));
}

void LWCALL playParam(LWItemID /*item*/, std::int32_t /*parameter*/, double /*time*/,
                      double out[3]) {
  const Answer *a = take(Member::Param);
  // A failed replay still fills out, so that the plug-in does not go on with values that were
  // never written.
  const std::array<double, 3> none = {0.0, 0.0, 0.0};
  const std::array<double, 3> &position = a != nullptr ? playing->tape.positions[a->value] : none;
  out[0] = position[0];
  out[1] = position[1];
  out[2] = position[2];
}

LWMeshInfo *LWCALL playMeshInfo(LWItemID /*object*/, std::int32_t /*frozen*/) {
  const Answer *a = take(Member::MeshInfo);
  // One mesh serves for all: its functions take their answers from the tape and ignore which mesh
  // they are called on.
  return a != nullptr && a->value != 0 ? &playing->mesh : nullptr;
}

std::int32_t LWCALL playScanPolys(LWMeshInfo * /*mesh*/, LWPolScanFunc *callback, void *data) {
  const Answer *a = take(Member::ScanPolys);
  if (a == nullptr) {
    return 0;
  }
  // The callback makes calls that take the answers following the scan's own, just as they were
  // recorded. A result other than 0 stops the scan and is returned: with polygons {5, 9} and a
  // callback that gives 1 at 5, polygon 9 is not offered and the scan gives 1.
  for (const LWPolID polygon : playing->tape.scans[a->value].polygons) {
    const std::int32_t result = callback(data, polygon);
    if (result != 0) {
      return result;
    }
  }
  return 0;
}

void LWCALL playPntBasePos(LWMeshInfo * /*mesh*/, LWPntID /*point*/, float out[3]) {
  const Answer *a = take(Member::PntBasePos);
  const std::array<float, 3> none = {0.0f, 0.0f, 0.0f};
  const std::array<float, 3> &point = a != nullptr ? playing->tape.points[a->value] : none;
  out[0] = point[0];
  out[1] = point[1];
  out[2] = point[2];
}

const char *LWCALL playPolTag(LWMeshInfo * /*mesh*/, LWPolID /*polygon*/, LWID /*tagType*/) {
  return textOf(take(Member::PolTag));
}

LWPanelID LWCALL playCreate(const char * /*title*/, void * /*panelFuncs*/) {
  const Answer *a = take(Member::PanelCreate);
  return a != nullptr && a->value != 0 ? &playing->panel : nullptr;
}

void LWCALL playDestroy(LWPanelID /*panel*/) {
  take(Member::PanelDestroy);
}

// Calls the event handlers that the stand-in's open called, as the animator's script did.
std::int32_t LWCALL playOpen(LWPanelID /*panel*/, std::int32_t /*flags*/) {
  const Answer *a = take(Member::PanelOpen);
  if (a == nullptr) {
    return 0;
  }
  const Opening &opening = playing->tape.openings[a->value];
  for (const std::uint32_t position : opening.handlerControls) {
    // Positions count from 1. The handler and its data are those the plug-in set in this same
    // replay, so a handler it has not set fails the replay and is not called.
    PlayedControl &c = playing->controls[position - 1];
    if (c.handler == nullptr) {
      playing->fail("open: the plug-in set no event handler on control " +
                    std::to_string(position));
      return 0;
    }
    c.handler(&c.control, c.userData);
  }
  return opening.result;
}

LWControl *LWCALL playAddControl(LWPanelID /*panel*/, const char * /*typeName*/,
                                 LWControlDesc * /*desc*/, const char * /*label*/) {
  const Answer *a = take(Member::AddControl);
  return a != nullptr && a->value != 0 ? &playing->controls[a->value - 1].control : nullptr;
}

void LWCALL playGet(LWControl * /*control*/, std::int32_t /*tag*/, LWValue *value) {
  const Answer *a = take(Member::ControlGet);
  // Without an answer, or with the 0 that records a null value, the plug-in's value is left as it
  // was.
  if (a != nullptr && a->value != 0 && value != nullptr) {
    *value = playing->tape.values[a->value - 1];
  }
}

// Keeps what open needs to call the handler back.
void LWCALL playSet(LWControl *control, std::int32_t tag, LWValue *value) {
  // The answer carries nothing but the turn and the selection. The handler and the data are taken
  // from the plug-in's own value, because pointers from the recorded run may mean nothing in this
  // one.
  take(Member::ControlSet);
  PlayedControl &c = *static_cast<PlayedControl *>(control->priv_data);
  if (value != nullptr && tag == CTL_USEREVENT) {
    c.handler = reinterpret_cast<LWCtlEventFunc *>(value->ptr.ptr);
  } else if (value != nullptr && tag == CTL_USERDATA) {
    c.userData = value->ptr.ptr;
  }
}

// ---------------------------------------------------------------- members that answer a number

// The stand-in's record that a call on ours goes on to while recording.
template <typename Record> Record *realRecord();
// The template itself has no body, so these three are the service records whose members can have a
// Number row. A row for another one would not link, and needs a specialisation here first.
template <> LWItemInfo *realRecord<LWItemInfo>() {
  return recorder->realItems;
}
template <> LWInterfaceInfo *realRecord<LWInterfaceInfo>() {
  return recorder->realInterface;
}
template <> LWBoneInfo *realRecord<LWBoneInfo>() {
  return recorder->realBones;
}

// A member whose answer is a number (or nothing) that the tape keeps as it stands: the
// recorder passes the call on to the stand-in's record, the player gives the number back.
template <Member M, auto Slot, typename Function = typename SlotOf<Slot>::type> struct Number;
// Splits the slot's type into result and arguments, so that record and play come out with exactly
// the signature the slot needs, which as() then checks.
template <Member M, auto Slot, typename R, typename... A>
struct Number<M, Slot, R(LWCALL *)(A...)> {
  using Record = typename SlotOf<Slot>::record;

  // A mesh's or a control's call goes to the stand-in's mesh or control it stands for.
  static R passOn(A... args) {
    // Mesh and control functions take their own record as first argument, so that argument must be
    // swapped. Service records have none, and the real one is found by its type.
    if constexpr (std::is_same_v<Record, LWMeshInfo>) {
      return passOnTo(&realMesh, args...);
    } else if constexpr (std::is_same_v<Record, LWControl>) {
      return passOnTo([](LWControl *c) { return recorded(c).real; }, args...);
    } else {
      return (realRecord<Record>()->*Slot)(args...);
    }
  }
  template <typename Real, typename First, typename... Rest>
  static R passOnTo(Real real, First ours, Rest... rest) {
    Record *theirs = real(ours);
    return (theirs->*Slot)(theirs, rest...);
  }

  static R LWCALL record(A... args) {
    const std::size_t call = begin(M);
    if constexpr (std::is_void_v<R>) {
      passOn(args...);
      end(call, 0);
    } else {
      const R value = passOn(args...);
      // Kept as 32 bits and cast back to the result type by play: a std::int32_t of -1 is stored
      // as 4294967295 and comes back as -1. A member whose result does not fit in 32 bits needs
      // functions of its own.
      end(call, static_cast<std::uint32_t>(value));
      return value;
    }
  }

  static R LWCALL play(A... /*args*/) {
    // Taken even when nothing is returned, since the call has its place in the order of the tape.
    // A failed replay gives the result type's zero.
    [[maybe_unused]] const Answer *a = take(M);
    if constexpr (!std::is_void_v<R>)
      return a != nullptr ? static_cast<R>(a->value) : R{};
  }
};

#define PELLION2_WIRE(member, record, field, recorder, player)                                     \
  {                                                                                                \
    Member::member, #record, #field, #record "." #field, as<&record::field>(&recorder),            \
        as<&record::field>(&player)                                                                \
  }

// For members whose two functions both come from Number.
#define PELLION2_NUMBER(member, type, field)                                                       \
  {                                                                                                \
    Member::member, #type, #field, #type "." #field,                                               \
        as<&type::field>(&Number<Member::member, &type::field>::record),                           \
        as<&type::field>(&Number<Member::member, &type::field>::play)                              \
  }

// Every member the stand-in carries out, with its recorder and its player. The stand-in's
// list of record members says which slots these are and where they stand; a member it
// carries out that has no row here stops the recording at once.
const Wiring kWiring[] = {
    PELLION2_WIRE(Evaluate, LWLayoutGeneric, evaluate, recordEvaluate, playEvaluate),
    PELLION2_NUMBER(First, LWItemInfo, first),
    PELLION2_NUMBER(Next, LWItemInfo, next),
    PELLION2_NUMBER(FirstChild, LWItemInfo, firstChild),
    PELLION2_NUMBER(NextChild, LWItemInfo, nextChild),
    PELLION2_NUMBER(Parent, LWItemInfo, parent),
    PELLION2_WIRE(Type, LWItemInfo, type, (Number<Member::Type, &LWItemInfo::type>::record),
                  playType),
    PELLION2_WIRE(Name, LWItemInfo, name, recordName, playName),
    PELLION2_WIRE(Param, LWItemInfo, param, recordParam, playParam),
    PELLION2_WIRE(MeshInfo, LWObjectInfo, meshInfo, recordMeshInfo, playMeshInfo),
    PELLION2_NUMBER(MeshDestroy, LWMeshInfo, destroy),
    PELLION2_WIRE(ScanPolys, LWMeshInfo, scanPolys, recordScanPolys, playScanPolys),
    PELLION2_WIRE(PntBasePos, LWMeshInfo, pntBasePos, recordPntBasePos, playPntBasePos),
    PELLION2_NUMBER(PolType, LWMeshInfo, polType),
    PELLION2_NUMBER(PolSize, LWMeshInfo, polSize),
    PELLION2_NUMBER(PolVertex, LWMeshInfo, polVertex),
    PELLION2_WIRE(PolTag, LWMeshInfo, polTag, recordPolTag, playPolTag),
    PELLION2_NUMBER(ItemFlags, LWInterfaceInfo, itemFlags),
    PELLION2_NUMBER(ItemInfoFlags, LWItemInfo, flags),
    PELLION2_NUMBER(BoneFlags, LWBoneInfo, flags),
    PELLION2_WIRE(PanelCreate, LWPanelFuncs, create, recordCreate, playCreate),
    PELLION2_WIRE(PanelDestroy, LWPanelFuncs, destroy, recordDestroy, playDestroy),
    PELLION2_WIRE(PanelOpen, LWPanelFuncs, open, recordOpen, playOpen),
    PELLION2_WIRE(AddControl, LWPanelFuncs, addControl, recordAddControl, playAddControl),
    PELLION2_NUMBER(ControlDraw, LWControl, draw),
    PELLION2_WIRE(ControlGet, LWControl, get, recordGet, playGet),
    PELLION2_WIRE(ControlSet, LWControl, set, recordSet, playSet),
};

#undef PELLION2_NUMBER
#undef PELLION2_WIRE

// Each row names a member the stand-in carries out; a row of any other would never be used.
void checkRows() {
  for (const Wiring &w : kWiring) {
    const standin::RecordMember *m = standin::findMember(w.name);
    if (m == nullptr || m->kind != standin::MemberKind::Provided)
      throw std::logic_error(std::string("the replay host answers ") + w.name +
                             ", which the stand-in does not carry out");
  }
}

const Wiring &wiringOf(const standin::RecordMember &m) {
  for (const Wiring &w : kWiring)
    if (w.record == m.record && w.field == m.member)
      return w;
  throw std::logic_error("the replay host cannot answer " + standin::qualifiedName(m));
}

// Fills every function slot of the record as the stand-in lists them: a member the
// stand-in carries out with the recorder's or the player's function, a member a plug-in
// must not need with notNeeded. The data members are left to the caller.
void wire(void *record, std::string_view recordName, AnyFunction Wiring::*side,
          AnyFunction notNeeded) {
  for (const standin::RecordMember &m : standin::membersOf(recordName)) {
    if (m.kind == standin::MemberKind::Data)
      continue;
    // The side is a pointer to one of Wiring's two function columns, so the same loop serves the
    // recorder and the player.
    const AnyFunction f = m.kind == standin::MemberKind::NotNeeded ? notNeeded : wiringOf(m).*side;
    std::memcpy(static_cast<char *>(record) + m.offset, &f, sizeof f);
  }
}

// Meshes and controls are not among these: the recorder wires each one as it is handed out, the
// player wires all of them during set-up.
void wireServices(ServiceRecords &r, AnyFunction Wiring::*side, AnyFunction notNeeded) {
  wire(&r.generic, "LWLayoutGeneric", side, notNeeded);
  wire(&r.items, "LWItemInfo", side, notNeeded);
  wire(&r.objects, "LWObjectInfo", side, notNeeded);
  wire(&r.ui, "LWInterfaceInfo", side, notNeeded);
  wire(&r.bones, "LWBoneInfo", side, notNeeded);
  wire(&r.panels, "LWPanelFuncs", side, notNeeded);
}

void setUpRecords(Recorder &r) {
  checkRows();
  wireServices(r, &Wiring::recorder, &recordNotPassedOn);
  r.generic.data = &r.data;
}

void wireMesh(RecordedMesh &mesh) {
  wire(&mesh.info, "LWMeshInfo", &Wiring::recorder, &recordNotPassedOn);
  mesh.info.priv = &mesh;
}

void wireControl(RecordedControl &c) {
  wire(&c.control, "LWControl", &Wiring::recorder, &recordNotPassedOn);
  c.control.priv_data = &c;
}

void setUpRecords(Player::State &s) {
  checkRows();
  wireServices(s, &Wiring::player, &playNotOnTape);
  wire(&s.mesh, "LWMeshInfo", &Wiring::player, &playNotOnTape);
  s.generic.data = &s.data;
  s.ui.curTime = s.tape.curTime;

  // Sized before any address is taken. Each priv_data points into this vector, and answers hand
  // out pointers to its elements, so it must not be resized afterwards.
  s.controls.resize(s.tape.controls);
  for (PlayedControl &c : s.controls) {
    wire(&c.control, "LWControl", &Wiring::player, &playNotOnTape);
    c.control.priv_data = &c;
  }

  s.records[kItemInfo] = &s.items;
  s.records[kObjectInfo] = &s.objects;
  s.records[kInterfaceInfo] = &s.ui;
  s.records[kBoneInfo] = &s.bones;
  s.records[kPanelFuncs] = &s.panels;
}

} // namespace

// Global is handled apart because GlobalFunc is a function passed to the activation, not a slot of
// a record, and so has no row.
const char *memberName(Member member) {
  if (member == Member::Global)
    return standin::kGlobalFuncName.data();
  for (const Wiring &w : kWiring)
    if (w.member == member)
      return w.name;
  return "?";
}

// Runs the plug-in twice on the same scene, once plainly and once through the relay, and gives the
// tape only if both runs agree. The setup has to name a server that the relay module offers as
// well, since the second run activates that module with the same setup. Failures of any kind end
// in an exception, never in a partial tape.
Tape record(const standin::Module &module, const standin::Scene &scene,
            const standin::RunSetup &setup) {
  const ServerRecord *server = module.findServer(setup.serverClass, setup.serverName);
  if (server == nullptr) {
    throw std::runtime_error(module.path() + ": no server " + setup.serverName);
  }
  // A plain run first: what the recorded run must repeat. It also leaves the options the
  // panel script sets in the module, so that the recorded run starts from them as every
  // replay after it does.
  standin::Host plain(scene);
  const standin::RunResult expected = plain.activate(module, setup);
  requireClean(expected, "the plain run");

  Recorder r;
  r.server = server;
  setUpRecords(r);
  ActivateFunc **slot = relaySlot();
  // Both this and the slot must be set before the relay is activated, and both are cleared on
  // either way out, because they lead to a local object that is gone once this function returns.
  recorder = &r;
  *slot = &recordActivation;
  // A fresh host, so that the recorded run starts from the scene as it was and not from what the
  // plain run made of it.
  standin::Host host(scene);
  standin::RunResult got;
  try {
    got = host.activate(relayModule(), setup);
  } catch (...) {
    *slot = nullptr;
    recorder = nullptr;
    throw;
  }
  *slot = nullptr;
  recorder = nullptr;

  requireClean(got, "the recorded run");
  if (!r.error.empty()) {
    throw std::runtime_error("recording: " + r.error);
  }
  if (got.result != expected.result || got.transcript != expected.transcript ||
      r.tape.commands != got.transcript) {
    throw std::runtime_error("the recorded run issued other commands than the plain run");
  }
  r.tape.version = got.versions.back(); // the class version the plug-in took
  r.tape.result = got.result;
  // A member of a local object is not moved by a plain return; without std::move the whole tape
  // would be copied.
  return std::move(r.tape);
}

Player::Player(const Tape &tape, const standin::Module &module)
    : state_(std::make_unique<State>(tape)) {
  // Everything a replay needs is prepared here once, with pointers into the tape, so that
  // activate() only has to reset and run.
  State &s = *state_;
  s.server = module.findServer("LayoutGeneric", "Varn_Pellion2");
  if (s.server == nullptr) {
    throw std::runtime_error(module.path() + ": no server Varn_Pellion2");
  }
  s.answers = tape.answers.data();
  s.count = tape.answers.size();
  for (const std::string &text : tape.texts) {
    s.texts.push_back(text.c_str());
  }
  for (const Selection &selection : tape.selections) {
    // The kept items end with 0, so their data can be handed out as the list itself. A null
    // selection has to stay null and not become an empty list.
    s.selections.push_back(selection.null ? nullptr : selection.items.data());
    s.generalFlags.push_back(selection.generalFlags);
  }
  setUpRecords(s);
}

Player::~Player() = default;

// Can be called again and again on one player: whatever the plug-in or a failed replay may have
// changed is put back first. It returns false when the replay left the tape, and failure() then
// tells the first reason.
bool Player::activate(bool checkTexts) {
  State &s = *state_;
  s.cursor = 0;
  s.commands = 0;
  s.checkTexts = checkTexts;
  s.failed = false;
  s.failure.clear();
  // What the plug-in sees before its first answer; from then on take() sets both with each call.
  s.ui.selItems = s.selections.front();
  s.ui.generalFlags = s.generalFlags.front();
  s.panels.globalFun = nullptr;
  // A handler left from the previous replay would hide that the plug-in did not set one this time.
  for (PlayedControl &c : s.controls) {
    c.handler = nullptr;
    c.userData = nullptr;
  }
  playing = &s;
  const std::int32_t result = s.server->activate(s.tape.version, &playGlobal, &s.generic, nullptr);
  playing = nullptr;
  // Calls that are out of turn fail as they happen, but an activation that stops early makes no
  // wrong call and shows only here. With 100 answers on the tape and a cursor of 98, the last two
  // were never asked for.
  if (!s.failed && s.cursor != s.count) {
    s.fail("the activation ended after " + std::to_string(s.cursor) + " of the tape's " +
           std::to_string(s.count) + " calls");
  }
  if (!s.failed && result != s.tape.result) {
    s.fail("the activation gave " + std::to_string(result) + ", the tape " +
           std::to_string(s.tape.result));
  }
  // Each text was compared as it was issued; this compares the number of commands with the tape's.
  if (!s.failed && checkTexts && s.commands != s.tape.commands.size()) {
    s.fail("the plug-in issued " + std::to_string(s.commands) + " commands, the tape holds " +
           std::to_string(s.tape.commands.size()));
  }
  return !s.failed;
}

// Empty after a replay that succeeded. The next activate() clears it, so a caller that needs the
// text for longer must copy it.
const std::string &Player::failure() const {
  return state_->failure;
}

} // namespace replay
