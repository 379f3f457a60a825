// A replay host: the answers of one real activation in the stand-in, written down call by
// call, and host records of our own that give them back in the same order. A replayed
// activation runs all of the plug-in's own work (panel, walks, tables, formatting) against
// a host that does next to nothing, so its time is the plug-in's floor.
#ifndef PELLION2_BENCH_REPLAY_HOST_H
#define PELLION2_BENCH_REPLAY_HOST_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/standin.h"
#include "interface/lwhost.h"

namespace replay {

// Every host member the plug-in calls.
enum class Member : std::uint8_t {
  Global,
  Evaluate,
  First,
  Next,
  FirstChild,
  NextChild,
  Parent,
  Type,
  Name,
  Param,
  MeshInfo,
  MeshDestroy,
  ScanPolys,
  PntBasePos,
  PolType,
  PolSize,
  PolVertex,
  PolTag,
  ItemFlags,
  ItemInfoFlags,
  BoneFlags,
  PanelCreate,
  PanelDestroy,
  PanelOpen,
  AddControl,
  ControlDraw,
  ControlGet,
  ControlSet,
};
const char *memberName(Member member); // "LWItemInfo.first"

// One call and what the host answered.
struct Answer {
  Member member = Member::Global;
  std::uint32_t value = 0;     // the answer itself, or where in the tape's tables it stands
  std::uint32_t selection = 0; // the selection that selItems showed after the call
};

// The polygons one scanPolys handed to the plug-in's callback, and what it gave back.
struct Scan {
  std::vector<LWPolID> polygons;
  std::int32_t result = 0;
};

// What one open did: the controls whose event handler it called, in order, and its result.
struct Opening {
  std::vector<std::uint32_t> handlerControls; // positions, from 1
  std::int32_t result = 0;
};

// The interface record's data members as a lookup left them: the items selItems showed,
// ended by 0 (or a null array), and the general flags.
struct Selection {
  bool null = false;
  std::vector<LWItemID> items{0};
  std::uint32_t generalFlags = 0;
};

struct Tape {
  std::vector<Answer> answers;
  // Tables the answers point into. Texts: a value of 0 is a null text, else index + 1.
  std::vector<std::string> texts;                 // name, polTag
  std::vector<std::array<double, 3>> positions;   // param
  std::vector<std::array<float, 3>> points;       // pntBasePos
  std::vector<Scan> scans;                        // scanPolys
  std::vector<Opening> openings;                  // open
  std::vector<LWValue> values;                    // LWControl.get
  std::vector<Selection> selections{Selection{}}; // the first one until the record is asked for
  std::vector<std::string> commands;              // every command text, in order
  std::uint32_t controls = 0;                     // the number of controls addControl gave
  double curTime = 0.0;
  std::int32_t version = kLayoutGenericVersion; // handed to the activation
  std::int32_t result = 0;                      // what the activation returned
};

// Activates the module's server once in a stand-in host on the scene, through records that
// pass every call on and write down every answer. Throws std::runtime_error when that run
// had rejections or faults, or its transcript differs from that of a plain run.
Tape record(const standin::Module &module, const standin::Scene &scene,
            const standin::RunSetup &setup);

// Plays a tape to the module's server. Each call only checks that it is the member the tape
// holds next; evaluate only counts.
class Player {
public:
  Player(const Tape &tape, const standin::Module &module);
  ~Player();
  Player(const Player &) = delete;
  Player &operator=(const Player &) = delete;

  // One activation against the tape. False when a call came out of turn, the tape was not
  // used up or the result differs; with checkTexts, also when a command text differs from
  // the recorded one.
  bool activate(bool checkTexts);
  const std::string &failure() const;

  struct State; // the records and the place on the tape; reached by the records' functions

private:
  std::unique_ptr<State> state_;
};

} // namespace replay

#endif
