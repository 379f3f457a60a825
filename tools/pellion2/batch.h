// pellion2 run and plan on several scenes, or on folders searched for Layout scenes: each scene
// in a process of its own (processes.h), several at a time, each result written below the
// output folders under the scene's own relative path; a progress line on a terminal, and one
// summary at the end.
#ifndef PELLION2_TOOLS_PELLION2_BATCH_H
#define PELLION2_TOOLS_PELLION2_BATCH_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tool {

struct BatchArgs {
  bool plan = false;               // pellion2 plan, else run
  std::vector<std::string> inputs; // scenes and folders, as named
  std::optional<std::string> lwsDir, htmlDir;
  unsigned jobs = 0; // scenes at a time; 0: one a core
  bool json = false; // the summary as JSON
  bool inPlace = false;
  std::vector<std::string> passOn; // the options every scene's call takes, as arguments
  std::string self;                // the tool's own file, run once a scene
};
int batchCommand(const BatchArgs &args);
// A folder to search for scenes: a directory not named as a scene file (.json, .lwo, .lws),
// which is refused as the scene it is named for.
bool isSceneFolder(const std::string &path);

// What the call on one scene tells the batch besides its exit status (run --batch-record,
// one JSON line on standard output).
struct PlanWarningText {
  std::string code, subject, text; // bytes as stored
};
struct SceneRecord {
  std::size_t objects = 0; // to rig: the selected objects
  bool ran = true;         // the plug-in ran (a panel shown, OK pressed, the activation ok)
  std::size_t bones = 0, goalNulls = 0, commands = 0, rejections = 0, faults = 0;
  std::vector<PlanWarningText> warnings; // the plan page's, when one is written
};
std::string recordText(const SceneRecord &record);

} // namespace tool

#endif
