// What a run of the plug-in does to a scene, said before it is run on the scene itself: the
// module runs once in the stand-in on a copy of the scene (a dry run), and its record says
// what it did (every bone's fate, every goal with its names and parent, where each item
// ends, the commands issued); the rig's own rules (rig_rules/) say why (each bone's base
// name and flag, the rule that gave it its fate).
#ifndef PELLION2_TOOLS_PLAN_PLAN_H
#define PELLION2_TOOLS_PLAN_PLAN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/object_files.h"
#include "host/model/scene.h"
#include "host/runtime/module.h"
#include "host/runtime/run_record.h"
#include "options/option_list.h"
#include "rig_rules/bone_names.h"
#include "rig_rules/goal_rules.h"
#include "tools/chains/chains.h"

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

// The host the run meets: the stand-in as the tool runs it unless a setting says otherwise,
// each a way the real host may behave (the tool's --host names them), as the host of the
// Layout the profile names (the tool's --host-profile; host/runtime/profiles.h).
struct HostSetup {
  std::string profile = "7.5";        // the Layout the host is
  bool addsActive = false;            // added bones are active
  bool noBoneInfo = false;            // no bone record, under any of its names
  bool clearsDescendants = false;     // "ClearSelected" deletes descendants too
  bool numbersBonesOtherwise = false; // added bones get IDs other than the predicted ones
  bool selectsNothingAdded = false;   // nothing shown selected after adding
  bool parentInPlaceOff = false;      // the scene has Parent In Place off
};
struct HostSetting {
  const char *name; // as --host takes it
  bool HostSetup::*field;
  const char *help;
};
// In the order --help lists them.
std::span<const HostSetting> hostSettings();
// The run's set-up and the scene as the host setup makes them.
void applyHostSetup(const HostSetup &host, standin::RunSetup &setup, standin::Scene &scene);

using rules::NameFlag;
// A bone name as the bone table reads it: one duplicate number " (n)" cut, then one flag.
struct NameReading {
  std::string baseName;
  NameFlag flag = rules::kPlainBone;
  bool numberCut = false;
};
NameReading readName(std::string_view name);

using rules::GoalReason;

// How the skelegons of an object are turned into bones.
enum class Conversion {
  Off,          // processSkelegons off: the bones are rigged as they are
  NoMesh,       // the plug-in's conversion on a null: nothing to convert, the bones stay
  Plugin,       // the plug-in's own: "ClearAllBones", then one "AddBone" per skelegon
  Host,         // "SkelegonsToBones": the host's bones are added beside the old ones
  HostRejected, // the host refused "SkelegonsToBones" (ObjectPlan::conversionRefusal says why)
};

// Where the plug-in's conversion takes a skelegon's name from.
enum class NameSource { Part, BoneTag, Default };

struct Skelegon {
  std::size_t polygon = 0;                   // index among the mesh's polygons
  std::uint32_t basePoint = 0, tipPoint = 0; // point indexes
  standin::Vec3 base, tip;                   // object frame
  std::string part;                          // the "PART" tag as stored (the host's conversion)
  // The plug-in's conversion: the "PART" tag, else the "BONE" tag, else "Bone", each as the
  // host hands it out (up to a zero byte); an empty tag counts as none.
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
  FloatingDummy = 1u << 0,   // deleted at the end as a floating dummy
  MovesUp = 1u << 1,         // its parent is a floating dummy: it moves one level up
  Deactivated = 1u << 2,     // an active "_I" bone: "BoneActive" switches it off
  InactiveAlready = 1u << 3, // an "_I" bone inactive before: the run leaves it so
  Reactivated = 1u << 4,     // that bone, with no bone record: "BoneActive" switches it on
  Renamed = 1u << 5,         // flagged: "Rename" to its base name
  RenameRefused = 1u << 6,   // flagged, but the channel cannot carry the new name
  RenameSkipped = 1u << 7,   // flagged, but the base name is empty: it keeps the flag
};

struct Bone {
  standin::Handle handle = standin::kNoItem; // in the run's scene (a converted bone's is new)
  int skelegon = -1;                         // made from this skelegon
  std::string itemName;                      // as stored (may hold a zero byte)
  std::string name;                          // as the host hands it out: up to a zero byte
  NameReading reading;
  int parent = -1; // index into bones; -1 for the object
  std::vector<int> children;
  int depth = 0;
  bool activeBefore = true; // when the rig phases find it
  bool fullTimeIKBefore = false;
  standin::Frame world; // where it stands after the run (a dummy: where it was cleared)
  double restLength = 1.0;

  GoalReason goal = GoalReason::ChainContinues; // the rules' decision, with the reason
  bool needsGoal = false;                       // that decision
  int chainChild = -1;                          // the child that continues its chain
  unsigned fates = 0;                           // the Fate values it meets, or'ed
  bool is(Fate fate) const { return (fates & static_cast<unsigned>(fate)) != 0; }
  void meet(Fate fate, bool when = true) { fates |= when ? static_cast<unsigned>(fate) : 0u; }
  bool getsGoal() const { return needsGoal; }
  int goalIndex = -1;   // into ObjectPlan::goals
  int finalParent = -1; // after re-parenting and clearing; -1 for the object
  bool activeAfter = true;
  bool fullTimeIKAfter = false;
  std::string finalName;
  // By shape: the member of ObjectPlan::shape it is (-1 for none), its own name (given back
  // after the run), and the chain whose name it carries (-1 for a bone left as named, or one
  // whose chain no name fits).
  int member = -1;
  std::string ownName;
  int chain = -1;
};

// Why a goal null hangs where it does.
enum class GoalParentReason { OtherBaseName, NoOtherBaseName, Root, OptionOff };

// Why an item the run asked for was not made.
enum class Problem {
  None,
  NotSent, // the command channel cannot carry its name: the command never reached the host
  Refused, // the host refused the command (the refusal says why)
};

struct Goal {
  int bone = -1; // the bone that needs it
  bool goalBoneWanted = false;
  bool goalBoneMade = false;
  std::string goalBoneName;
  Problem goalBoneProblem = Problem::None; // why none was made though wanted
  std::string goalBoneRefusal;             // the host's reason, for Problem::Refused
  bool goalBoneActive = false;             // as the host adds it
  standin::Vec3 goalBonePosition;          // where it stands after the run
  bool nullMade = false;
  std::string nullName;
  Problem nullProblem = Problem::None;
  std::string nullRefusal;
  int goalParent = -1; // bone index, -1 for the object
  GoalParentReason parentReason = GoalParentReason::Root;
  int finalParent = -1;    // after dummies are cleared
  standin::Vec3 position;  // the holder's, which the null is given
  bool positioned = false; // "Position" could be sent
  // The holder: its goal bone, unless the host did not show the goal bone selected after
  // adding it; then the bone holds its goal itself.
  bool holderIsGoalBone = false;
  // "GoalItem" named the null: false when the host did not show the null selected after
  // adding it (the goal is then set to none).
  bool goalSet = false;
  // The holder before and after; "FullTimeIK" is a toggle, sent only to a holder without
  // full-time IK unless the host gives no bone record.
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
  std::string conversionRefusal;             // the host's reason, for Conversion::HostRejected
  std::vector<Skelegon> skelegons;           // in scan order
  std::vector<int> skelegonOrder;            // skelegon indexes, in the order bones are made
  std::vector<std::vector<int>> loops;       // skelegons on each closed loop, in scan order
  std::vector<standin::Handle> clearedBones; // deleted by "ClearAllBones"
  std::vector<Bone> bones;                   // in host order, as the rig phases find them
  std::vector<int> treeOrder;                // bone indexes, each parent before its children
  std::vector<Goal> goals;                   // in the order their nulls are built
  std::vector<HangingItem> hanging;          // in scene order
  std::size_t renames = 0, deletions = 0, deactivations = 0, goalBones = 0, goalNulls = 0;
  std::size_t commands = 0;
  std::vector<Warning> warnings;
  int objectFile = -1; // its file among Plan::objectFiles, -1 for none
  // By shape: the chains of its skeleton (members by their own names), and the goals of a dry
  // run on the names as they are.
  std::optional<chains::Skeleton> shape;
  std::size_t goalsByNames = 0;
};

// The object files of a Layout scene as its reader found and read them (the plan reads no
// file again): the content directory, and one record a file, in file order.
struct ObjectFiles {
  standin::ContentDirectory content;
  std::vector<standin::ObjectFileRecord> records;
  std::vector<std::string> objectNames; // each record's object, as the scene names it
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
  std::vector<ObjectPlan> objects; // the objects the run works on, in selection order
  // Parent In Place is off: the run switches it on before its first "SelectItem" and off
  // again after its last command.
  bool parentInPlaceSwitched = false;
  std::size_t commands = 0;
  std::vector<Warning> warnings; // about the run as a whole (options)
  // A Layout scene's object files, and a warning for each left out (subject: its object).
  std::optional<ObjectFiles> objectFiles;
  std::vector<Warning> objectFileWarnings;
  bool byShape = false; // planned with chains by the skeleton's shape
  std::size_t warningCount() const;
};

// The run's set-up for a dry run with these options on this host: the panel script sets
// every option (whatever the loaded module remembers) and presses OK, and the run keeps the
// command effects the plan reads. The scene is changed as the host setup says.
standin::RunSetup dryRunSetup(const Options &options, const HostSetup &host, standin::Scene &scene);

// The plan of one activation confirmed with OK: the module run on a copy of the scene.
// Throws std::runtime_error when the module does not run to its end (no panel, a result
// other than 0).
Plan makePlan(const standin::Module &module, const standin::Scene &scene, const Options &options,
              const std::vector<KnownWeightMaps> &weightMaps = {}, const HostSetup &host = {});

// The plan of a run with chains by the skeleton's shape (run --chains shape): the dry run on
// a copy of the scene whose chains carry their numbered names, each object with its chains
// and the goals that a dry run on the names as they are gives.
Plan makePlanByShape(const standin::Module &module, const standin::Scene &scene,
                     const Options &options, const std::vector<KnownWeightMaps> &weightMaps = {},
                     const HostSetup &host = {});

// The plan read from a recorded run (with its command effects kept) of the scene `before`,
// which left `after`.
Plan planOfRun(const standin::Scene &before, const standin::RunResult &run,
               const standin::Scene &after, const Options &options, const HostSetup &host,
               const std::vector<KnownWeightMaps> &weightMaps = {});

// The object files of the scene planned, as its reader recorded them: each planned object
// given its file, and a warning for each file not found ("object-not-found") or not readable
// ("object-unreadable").
void addObjectFiles(Plan &plan, const standin::Scene &scene, ObjectFiles files);
// An outcome as the JSON and the page name it: "loaded", "not-found", "unreadable".
const char *objectOutcomeCode(standin::ObjectOutcome outcome);
// The warning code of a file left out ("object-not-found", "object-unreadable"); "" for one
// loaded.
const char *objectFileWarningCode(standin::ObjectOutcome outcome);

// The warnings (called by planOfRun; apart so that each reads on its own).
void addWarnings(const standin::Scene &scene, Plan &plan,
                 const std::vector<KnownWeightMaps> &weightMaps);

// A text of the scene (bytes as stored) as the host of the profile hands it to the plug-in,
// which sends it back so: in UTF-8 from Layout 2023 (a byte above 0x7F as two), else as it is.
std::string handedToPlugin(const HostSetup &host, std::string_view bytes);
// Whether the plug-in's command channel carries the command the template (one "%s") makes
// with the text as the host hands it over, by the channel's own formatter.
bool channelCarries(const char *commandTemplate, std::string_view text, const HostSetup &host);
// Why it does not: the text's control byte, or the command's length (in bytes of UTF-8 where
// the host takes texts so) and the channel's limit.
std::string whyNotCarried(const char *commandTemplate, std::string_view text,
                          const HostSetup &host);
// The text up to its first zero byte, as the host hands names out.
std::string hostText(std::string_view bytes);

// Words for the outputs.
const char *goalReasonText(GoalReason reason);
std::string conversionText(const ObjectPlan &object);

// An object file's record in words, as the text says it: where it was found, or the places
// looked in, or why it cannot be read; for a format without skelegons, that and why (bytes as
// read).
std::string objectFileWords(const standin::ObjectFileRecord &record);

// A bone's fate and a goal in words, as the text says them; `quote` writes each name.
using NameQuote = std::string (*)(std::string_view name);
std::string fateText(const ObjectPlan &object, const Bone &bone, NameQuote quote);
std::string goalText(const ObjectPlan &object, const Goal &goal, NameQuote quote);

// By shape: each chain's bones (indexes into the object's, first to last) and the goals they
// get (indexes into its goals, in build order); a chain in words ("\"Abdomen\" to \"Chest\":
// 3 bones, named \"Abdomen\", goal \"AbdomenGoal\"").
struct ChainParts {
  std::vector<int> bones, goals;
};
std::vector<ChainParts> chainParts(const ObjectPlan &object);
std::string chainText(const ObjectPlan &object, int chain, const ChainParts &parts,
                      NameQuote quote);

// The plan as text for the animator, and as JSON for scripts (its shape is in docs/plan.md).
std::string planText(const Plan &plan);
std::string planJson(const Plan &plan);

} // namespace plan

#endif
