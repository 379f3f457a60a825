// What a run of the plug-in would do to a scene, worked out before the run: the skelegon
// conversion, every bone's base name, flag and fate, every goal with its names and parent,
// and the commands issued. It reads the rules from the scene alone, with the stand-in's
// model, and shares no code with the plug-in but its list of options: the two readings are
// checked against each other by running both.
#ifndef PELLION2_TOOLS_PLAN_PLAN_H
#define PELLION2_TOOLS_PLAN_PLAN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/scene.h"
#include "options/option_list.h"

namespace plan {

// The eleven options of the panel, each a field of the plug-in's name, all on as at load.
#define PELLION2_OPTION_FIELD(field, label) bool field = true;
struct Options {
  PELLION2_OPTION_LIST(PELLION2_OPTION_FIELD)
};
#undef PELLION2_OPTION_FIELD

struct OptionField {
  const char *name;
  bool Options::*field;
};
// In panel order, by the plug-in's list of options.
const std::array<OptionField, kRigOptionCount> &optionFields();
// False for an unknown name.
bool setOption(Options &options, std::string_view name, bool value);

// The suffix a base name lost.
enum class Flag { None, Floating, Goal, NoGoal, Inactive };
const char *flagSuffix(Flag flag); // "", "_F", "_G", "_N", "_I"

// The host the run meets, where it changes what the run does. The defaults are the host
// the tool runs: it gives "LW Bone Info 3", so the run reads a bone's state before each
// toggle, and "AddBone" and "AddChildBone" make inactive bones.
struct HostSetup {
  bool boneRecord = true;        // without it the toggles go out without a look first
  bool addedBonesActive = false; // a host may make the bones it adds active
  // Layout 2023 on: texts go out in UTF-8, a byte above 0x7F as two, so that a name takes
  // more of the channel.
  bool utf8Texts = false;
  // Layout 2024 and 2025 as the stand-in has them: "CreateKey" with the time alone is
  // refused, so the run's first key goes out twice, the second time with the scope.
  bool keyNeedsScope = false;
};

// A bone name as the rule reads it: one duplicate number " (n)" cut, then one flag.
struct NameReading {
  std::string baseName;
  Flag flag = Flag::None;
  bool numberCut = false;
};
NameReading readName(std::string_view name);

// Why a bone gets a goal, or why not.
enum class GoalReason {
  None,           // no goal
  ChainEnd,       // no child shares its base name
  GoalFlag,       // "_G"
  ChainContinues, // a child shares its base name
  NoGoalFlag,     // "_N"
  InactiveFlag,   // "_I"
  Dummy,          // a floating dummy
  OptionOff,      // goalAtEachTip is off
};

// How the skelegons of an object are turned into bones.
enum class Conversion {
  Off,          // processSkelegons off: the bones are rigged as they are
  NoMesh,       // the plug-in's conversion on a null: nothing to convert, the bones stay
  Plugin,       // the plug-in's own: "ClearAllBones", then one "AddBone" per skelegon
  Host,         // "SkelegonsToBones": the host's bones are added beside the old ones
  HostRejected, // "SkelegonsToBones" would pass the bone limit: the host refuses it
};

// Where the plug-in's conversion takes a skelegon's name from.
enum class NameSource { Part, BoneTag, Default };

// The name of a skelegon that carries none in its tags.
constexpr const char *kDefaultBoneName = "Bone";

struct Skelegon {
  std::size_t polygon = 0;                   // index among the mesh's polygons
  std::uint32_t basePoint = 0, tipPoint = 0; // point indexes
  standin::Vec3 base, tip;                   // object frame
  std::string part;                          // the "PART" tag as stored (the host's conversion)
  // The plug-in's conversion: the "PART" tag, else the "BONE" tag, else kDefaultBoneName,
  // each as the host hands it out (up to a zero byte); an empty tag counts as none.
  std::string name;
  NameSource nameFrom = NameSource::Part;
  std::optional<std::string> weightMap; // the "BNWT" tag as handed out; none when empty
  int parent = -1;                      // skelegon index, after loops are broken
  bool loopBroken = false;              // its parent link closed a loop and was dropped
  int bone = -1;                        // the bone made from it (index into ObjectPlan::bones)
};

// What the run does to a bone besides its goal (GoalReason says that one, and why): each
// value one change and the reason for it. A bone meets any number of them: a dummy under a
// dummy is deleted and moves up first, a flagged bone is renamed and deactivated.
enum class Fate : unsigned {
  FloatingDummy = 1u << 0,   // "_F" with a parent bone: cleared at the end
  MovesUp = 1u << 1,         // its parent is a floating dummy: it moves one level up
  Deactivated = 1u << 2,     // an active "_I" bone: "BoneActive" switches it off
  InactiveAlready = 1u << 3, // an "_I" bone inactive before: the run leaves it so
  Reactivated = 1u << 4,     // that bone, with no bone record: "BoneActive" switches it on
  Renamed = 1u << 5,         // flagged: "Rename" to its base name
  RenameRefused = 1u << 6,   // flagged, but the channel cannot carry the new name
  RenameSkipped = 1u << 7,   // flagged, but the base name is empty: it keeps the flag
};

struct Bone {
  standin::Handle handle = standin::kNoItem; // an existing bone; none for one the run makes
  int skelegon = -1;                         // made from this skelegon
  std::string itemName;                      // as stored (may hold a zero byte)
  std::string name;                          // as the host hands it out: up to a zero byte
  NameReading reading;
  int parent = -1; // index into bones; -1 for the object
  std::vector<int> children;
  int depth = 0;
  bool activeBefore = true; // when the rig phases find it
  bool fullTimeIKBefore = false;
  standin::Frame world; // where the rig phases find it
  double restLength = 1.0;

  GoalReason goal = GoalReason::None; // its decision, with the reason
  int chainChild = -1;                // the child that continues its chain
  unsigned fates = 0;                 // the Fate values it meets, or'ed
  bool is(Fate fate) const { return (fates & static_cast<unsigned>(fate)) != 0; }
  void meet(Fate fate, bool when = true) { fates |= when ? static_cast<unsigned>(fate) : 0u; }
  bool getsGoal() const { return goal == GoalReason::ChainEnd || goal == GoalReason::GoalFlag; }
  int goalIndex = -1;   // into ObjectPlan::goals
  int finalParent = -1; // after re-parenting and clearing; -1 for the object
  bool activeAfter = true;
  bool fullTimeIKAfter = false;
  std::string finalName;
};

// Why a goal null hangs where it does.
enum class GoalParentReason { OtherBaseName, NoOtherBaseName, Root, OptionOff };

struct Goal {
  int bone = -1; // the bone that needs it
  bool goalBoneWanted = false;
  bool goalBoneMade = false;
  std::string goalBoneName;
  std::string goalBoneProblem; // why none was made though wanted
  bool goalBoneActive = false; // as the host adds it
  bool nullMade = false;
  std::string nullName;
  std::string nullProblem;
  int goalParent = -1; // bone index, -1 for the object
  GoalParentReason parentReason = GoalParentReason::Root;
  int finalParent = -1; // after dummies are cleared
  standin::Vec3 position;
  bool positioned = false; // "Position" could be sent
  // The holder (its goal bone, else the bone) before and after; "FullTimeIK" is a toggle,
  // sent only to a holder without full-time IK unless the host gives no bone record.
  bool fullTimeIKBefore = false;
  bool fullTimeIKSent = false;
  bool holderFullTimeIK = false;
};

// A warning about one bone, skelegon or object, with what to change.
struct Warning {
  std::string code;    // stable, for scripts (the codes are listed in docs/plan.md)
  std::string subject; // the bone, skelegon or object named (bytes as stored)
  std::string text;    // what happens and what to change
};

// An item of the scene (a null, an object, a light, a camera) parented to one of the
// object's bones.
struct HangingItem {
  standin::Handle item = standin::kNoItem;
  std::string name;
  int parent = -1;      // the bone it hangs on
  int finalParent = -1; // after dummies are cleared (bone index, -1 for the object)
};

// Warnings of one code about one object, said once: every item they concern, and what they
// share said once at the end of the text.
struct WarningGroup {
  std::string code;
  std::vector<std::string> subjects; // one per warning, in order (bytes as stored)
  std::string text;                  // the one warning's text, or the group's
  std::size_t first = 0;             // the group's first warning in the list
};
// In the order of each code's first warning.
std::vector<WarningGroup> groupWarnings(const std::vector<Warning> &warnings);

struct ObjectPlan {
  standin::Handle object = standin::kNoItem;
  std::string name;
  Conversion conversion = Conversion::Off;
  std::vector<Skelegon> skelegons;           // in scan order; read only when the run converts them
  std::vector<int> skelegonOrder;            // skelegon indexes, parents first
  std::vector<std::vector<int>> loops;       // skelegons on each closed loop, in scan order
  std::vector<standin::Handle> clearedBones; // deleted by "ClearAllBones"
  std::vector<Bone> bones;                   // in host order, as the rig phases find them
  std::vector<int> treeOrder;                // bone indexes, each parent before its children
  std::vector<Goal> goals;                   // in the order their nulls are built
  std::vector<HangingItem> hanging;          // in scene order
  std::size_t renames = 0, deletions = 0, deactivations = 0, goalBones = 0, goalNulls = 0;
  std::size_t commands = 0;
  std::vector<Warning> warnings;
};

// Facts the scene does not hold: the weight maps of an object's mesh, where the input
// file names them (an LWO2 file's VMAP chunks).
struct KnownWeightMaps {
  standin::Handle object = standin::kNoItem;
  std::vector<std::string> names;
};

struct Plan {
  Options options;
  HostSetup host;
  std::vector<ObjectPlan> objects; // the selected objects, in selection order
  // Parent In Place is off: the run switches it on before its first "SelectItem" and off
  // again after its last command.
  bool parentInPlaceSwitched = false;
  std::size_t commands = 0;
  std::vector<Warning> warnings; // about the run as a whole (options)
  std::size_t warningCount() const;
};

// The plan of one activation confirmed with OK.
Plan makePlan(const standin::Scene &scene, const Options &options,
              const std::vector<KnownWeightMaps> &weightMaps = {}, const HostSetup &host = {});

// The warnings (called by makePlan; apart so that each reads on its own).
void addWarnings(const standin::Scene &scene, Plan &plan,
                 const std::vector<KnownWeightMaps> &weightMaps);

// The longest texts the command channel carries in each template's "%s".
constexpr std::size_t kCommandLimit = 255;
// Whether "prefix text suffix" can be sent to the host: short enough, in the host's encoding,
// no control byte in the text.
bool sendable(std::string_view prefix, std::string_view text, std::string_view suffix,
              const HostSetup &host = {});
// The bytes "prefix text suffix" takes in the host's encoding.
std::size_t sentLength(std::string_view prefix, std::string_view text, std::string_view suffix,
                       const HostSetup &host = {});
// The text up to its first zero byte, as the host hands names out.
std::string hostText(std::string_view bytes);

// Words for the outputs.
const char *goalReasonText(GoalReason reason);
const char *conversionText(Conversion conversion);

// A bone's fate and a goal in words, as the text says them; `quote` writes each name.
using NameQuote = std::string (*)(std::string_view name);
std::string fateText(const ObjectPlan &object, const Bone &bone, NameQuote quote);
std::string goalText(const ObjectPlan &object, const Goal &goal, NameQuote quote);

// The plan as text for the animator, and as JSON for scripts (its shape is in docs/plan.md).
std::string planText(const Plan &plan);
std::string planJson(const Plan &plan);

} // namespace plan

#endif
