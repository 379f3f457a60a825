// The stand-in host's narrow interface: load a scene, load a module, run one
// activation, then read the transcript, rejections, faults, call log, panel and scene.
// Shared by the tests, the command-line tool and the Windows host.
#ifndef PELLION2_HOST_STANDIN_H
#define PELLION2_HOST_STANDIN_H

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scene.h"
#include "plugin/lwhost.h"

namespace standin {

// Input the stand-in refuses: a scene file, an object file or a module. The message names
// the file and the place.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- scene files

Scene loadSceneFile(const std::string &path); // throws InputError
Scene parseScene(const std::string &jsonText,
                 const std::string &path);                       // path for messages and "lwo"
std::string writeScene(const Scene &scene);                      // JSON text, every field
void saveSceneFile(const Scene &scene, const std::string &path); // throws InputError

// A scene holding one object per layer of an LWO2 file, all of them selected.
Scene sceneFromObjectFile(const std::string &lwoPath); // throws InputError
// The meshes of every layer of an LWO2 file, in file order, with their layer numbers
// (as the LAYR chunk gives them) and names.
struct ObjectLayer {
  std::int32_t number = 0;
  std::string name;
  Mesh mesh;
};
std::vector<ObjectLayer> loadObjectFile(const std::string &lwoPath); // throws InputError
// The same from the file's bytes; path names the file in messages.
std::vector<ObjectLayer> parseObjectFile(const std::string &bytes, const std::string &path);
// An LWO2 file's bytes holding the layers: TAGS, then per layer LAYR, PNTS, and a POLS chunk
// per run of polygons of one type, each followed by a PTAG chunk per tag type in the run.
// Throws InputError for what the format cannot hold (a zero byte in a text, a polygon of
// more than 1023 points, a layer number above 65535).
std::string writeObjectFile(const std::vector<ObjectLayer> &layers);

// The host's own skelegon conversion ("SkelegonsToBones") on an object of the scene.
void skelegonsToBones(Scene &scene, Handle object);

// ---------------------------------------------------------------- modules

// A loaded plug-in module file. Loading reads _mod_descrip, checks its signature and
// calls its start-up; destroying calls its shutdown and unloads the file.
class Module {
public:
  static std::unique_ptr<Module> load(const std::string &path); // throws InputError
  ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  const ModuleDescriptor &descriptor() const { return *descriptor_; }
  const std::string &path() const { return path_; }
  // Every server of the table, in table order, up to the all-null record.
  std::vector<const ServerRecord *> servers() const;
  // The server of the class and name, or null.
  const ServerRecord *findServer(const std::string &className, const std::string &name) const;

private:
  Module() = default;
  void *handle_ = nullptr;
  const ModuleDescriptor *descriptor_ = nullptr;
  void *startupResult_ = nullptr;
  std::string path_;
};

// ---------------------------------------------------------------- one activation

// One step of the animator's panel script.
struct PanelStep {
  enum class Kind { Toggle, Set, Ok, Cancel };
  Kind kind = Kind::Ok;
  int control = 0;        // position of the control, from 1 (Toggle, Set)
  std::int32_t value = 0; // Set only
};

struct RunSetup {
  std::int32_t version = 2;               // the interface version handed to the activation
  std::vector<PanelStep> panelScript;     // played by the panel's open; empty ends as OK
  std::set<std::string> withheldServices; // these service names give null
  bool refusePanel = false;               // create gives null
  bool refuseControls = false;            // addControl gives null
  bool refuseMeshes = false;              // meshInfo gives null, as for a null object
  // Positions in the transcript (from 1) of commands the host rejects, as a host may
  // reject any command; each is recorded as a rejection with an injected reason.
  std::set<std::size_t> rejectCommands;
  bool keepCallLog = true; // off: no call log (a long run's log is most of its memory)
  std::string serverClass = "LayoutGeneric";
  std::string serverName = "Varn_Pellion2";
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
  Handle subject = kNoItem;                   // the current item when the command came
  bool namesItem = false;                     // SelectItem, AddToSelection, ParentItem or GoalItem
  std::optional<ItemId> namedId;              // its ID argument, none when that is not an ID
  Handle named = kNoItem;                     // the item the ID named, if it named one that existed
  std::string subjectIdentity, namedIdentity; // "" for none
  struct Made {
    Handle item = kNoItem;
    std::string name; // as it was made
    std::string identity;
  };
  std::vector<Made> made; // the items the command made (SkelegonsToBones: many)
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
  std::int32_t result = 0;             // what activate returned
  std::vector<std::string> transcript; // every command text, in order
  std::vector<Rejection> rejections;
  std::vector<std::string> faults;    // plug-in faults: misuse of the host interface
  std::vector<std::string> callLog;   // every call into a host record, "Record.member(args)"
  std::vector<CommandEffect> effects; // per transcript line, when the call log is kept
  std::vector<PanelRecord> panels;    // every panel created, in order
};

// The host: one scene and everything an activation needs. One Host may be active at a
// time (the records are plain function pointers).
class Host {
public:
  explicit Host(Scene scene);
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // Finds the server in the module and activates it once; throws InputError when the
  // module has no such server. The record lasts until the next activate or evaluate.
  const RunResult &activate(const Module &module, const RunSetup &setup);

  // Carries out one command as evaluate would (transcript, rejections); 1 done, 0 rejected.
  std::int32_t evaluate(const std::string &command);

  Scene &scene() { return scene_; }
  const Scene &scene() const { return scene_; }
  const RunResult &record() const { return record_; } // of the last activation (or evaluate calls)

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Scene scene_;
  RunResult record_;
  friend struct HostAccess;
};

} // namespace standin

#endif
