// What a run is set up with, and what it gives: transcript, rejections, faults, call log,
// command effects and panels.
#ifndef PELLION2_HOST_RUNTIME_RUN_RECORD_H
#define PELLION2_HOST_RUNTIME_RUN_RECORD_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/model/scene.h"

namespace standin {

struct CommandRow;

// One step of the animator's panel script.
struct PanelStep {
  enum class Kind { Toggle, Set, Ok, Cancel };
  Kind kind = Kind::Ok;
  int control = 0;        // position of the control, from 1 (Toggle, Set)
  std::int32_t value = 0; // Set only
};

// The Nth call of a record member ("LWItemInfo.next", "LWMeshInfo.polSize", "GlobalFunc")
// within one activation gives 0 or null, as a failing host would: that call only, or every
// call from then on. A member that fills an array fills zeros.
struct CallFault {
  std::string member;
  std::size_t call = 1; // from 1
  bool fromThenOn = false;
};

struct RunSetup {
  // The Layout the host is (profiles.h): its class version, the names it gives its services
  // under, the shape of its records, its text encoding and its commands' forms.
  std::string hostProfile = "7.5";
  // The class version the host counts the activation down from, when not the profile's.
  std::optional<std::int32_t> classVersion;
  std::vector<PanelStep> panelScript; // played by the panel's open; empty ends as OK
  // Names of services given under none of their names (any of a service's names withholds it).
  std::set<std::string> withheldServices;
  bool refusePanel = false;    // create gives null
  bool refuseControls = false; // addControl gives null
  bool refuseMeshes = false;   // meshInfo gives null, as for a null object
  // "AddBone" and "AddChildBone" make active bones, as a host may (the stand-in's own
  // default is inactive). "LW Bone Info 3" is withheld by naming it in withheldServices.
  bool addedBonesActive = false;
  // "ClearSelected" deletes the selected bones and every item below them (bones, nulls,
  // objects), as the host may when the animator or "AutoConfirm" agrees; by default the
  // children move up to the nearest surviving ancestor in place.
  bool clearsDescendants = false;
  // Bones made by "AddBone" and "AddChildBone" get IDs from a counter of their object that
  // runs down from the top of the index field and never changes, instead of the IDs of
  // their place in the object's list.
  bool numbersBonesOtherwise = false;
  // After "AddBone", "AddChildBone" and "AddNull" nothing is shown selected: the new item
  // is current, but neither the interface record nor the item flags show it.
  bool selectsNothingAdded = false;
  // The precision the host leaves the x87 unit in for the activation (Direct3D, for one,
  // sets it to single); only where the stand-in itself runs on 32-bit x86 Windows. There
  // the activation must hand the unit back as it was given.
  enum class X87Precision { Unchanged, Single, Double, Extended };
  X87Precision x87Precision = X87Precision::Unchanged;
  // Positions in the transcript (from 1) of commands the host rejects, as a host may
  // reject any command; each is recorded as a rejection with an injected reason.
  std::set<std::size_t> rejectCommands;
  std::vector<CallFault> callFaults; // members must be named as record_members.h names them
  bool keepCallLog = true;           // off: no call log (a long run's log is most of its memory)
  bool keepEffects = false;          // the command effects and positions asked, even without it
  // The server activated: the module's first of the class unless a name is given, as a
  // module that registers one generic plug-in needs nothing more.
  std::string serverClass = "LayoutGeneric";
  std::string serverName;
};

struct Rejection {
  std::size_t index = 0; // position of the text in the transcript
  std::string command;
  std::string reason;
};

// What one command text did to the scene, kept with the call log. Items are named by
// identities that two runs on the same scene share: "item 3 'Hand'" for an item of the
// scene the run began with, and for an item a command made, what made it and where
// ("bone 'HandGoalBone' under item 3 'Hand'", "null 'HandGoal' 1" for the first such null).
struct CommandEffect {
  bool done = false;                          // carried out (not rejected)
  bool injected = false;                      // rejected because the run's set-up said so
  const CommandRow *row = nullptr;            // the command's row; null for an unknown command
  Handle subject = kNoItem;                   // the current item when the command came
  bool namesItem = false;                     // the row's argument is an item ID
  std::optional<ItemId> namedId;              // its ID argument, none when that is not an ID
  Handle named = kNoItem;                     // the item the ID named, if it named one that existed
  std::string subjectIdentity, namedIdentity; // "" for none; kept with the call log alone
  struct Made {
    Handle item = kNoItem;
    std::string name;        // as it was made
    std::string identity;    // kept with the call log alone
    Handle parent = kNoItem; // its effective parent as made (a bone's object when none)
  };
  std::vector<Made> made; // the items the command made (SkelegonsToBones: many)
};

// A world position the plug-in asked for ("LWItemInfo.param"), and the answer it was given.
struct PositionAsked {
  std::size_t commandsBefore = 0; // the transcript's length when it was asked
  Handle item = kNoItem;          // kNoItem for an ID the host does not show
  Vec3 position;
};

struct ControlRecord {
  std::string typeName;
  std::string label; // bytes as handed over
  std::int32_t value = 0;
  std::vector<std::int32_t> draws; // every draw mode, in order
  bool hasHandler = false;
  bool hasUserData = false;    // tag 16 was set
  std::uintptr_t userData = 0; // the user data handed over with tag 16
};

struct PanelRecord {
  std::string title;
  std::vector<ControlRecord> controls;
  int opens = 0;
  bool destroyed = false;
  bool globalFunWritten = false;
};

struct RunResult {
  std::int32_t result = 0;             // what activate returned, the last time it was called
  std::vector<std::int32_t> versions;  // the class version of each call of activate, in order
  std::vector<std::string> transcript; // every command text, in order
  std::vector<Rejection> rejections;
  std::vector<std::string> faults;    // plug-in faults: misuse of the host interface
  std::vector<std::string> callLog;   // every call into a host record, "Record.member(args)"
  std::vector<CommandEffect> effects; // per transcript line, when the call log or effects are kept
  std::vector<PositionAsked> positionsAsked; // in order, kept with the effects
  std::vector<PanelRecord> panels;           // every panel created, in order
};

} // namespace standin

#endif
