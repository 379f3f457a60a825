// Chain names for one run of the plug-in: given to the scene before the activation (not by
// commands, so the transcript is the plug-in's own on the chain names), and every bone's own
// name given back after it. Bones that were there are known by their handles; a bone the
// run made from a skelegon by the command that made it (the run's command effects) and the
// name it was made with, which is unique in its object.
#ifndef PELLION2_TOOLS_CHAINS_RUN_NAMES_H
#define PELLION2_TOOLS_CHAINS_RUN_NAMES_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/model/scene.h"
#include "host/runtime/run_record.h"
#include "tools/chains/chains.h"

namespace chains {

struct RunNames {
  std::vector<Skeleton> skeletons; // of the objects worked on, in selection order
  // What the scene held before: renamed bones' names, renamed skelegons' tag texts.
  std::vector<std::pair<standin::Handle, std::string>> bones;
  struct Tag {
    standin::Handle object = standin::kNoItem;
    int polygon = -1;
    std::uint32_t type = 0;
    std::string text;
  };
  std::vector<Tag> tags;
  // Skelegons were renamed: the run must keep its command effects, which say what each
  // became.
  bool needsEffects() const { return !tags.empty(); }
  std::size_t chainsRenamed() const; // chains whose bones carry a name not their own
  std::size_t bonesRenamed() const;
};

// Finds the chains of each object and gives them their run names.
RunNames nameChainsForRun(standin::Scene &scene, const std::vector<standin::Handle> &objects,
                          bool processSkelegons, bool convertInPlugin);
// Every bone the names reach gets its own name back, and every skelegon its tags; goal bones
// and goal nulls keep the chain names they were made with.
void giveNamesBack(standin::Scene &scene, const RunNames &names, const standin::RunResult &run);

// A member of RunNames::skeletons, as a bone of the scene the run left.
struct MemberOf {
  std::size_t skeleton = 0;
  int member = -1;
};
// The bones of the scene after the run that members became: the bones that were there by
// their handles, the bones the run made from skelegons by the command that made each and the
// name it was made with, where that name is one member's alone in its skeleton (as every
// renamed member's is). Reads the run's command effects.
std::unordered_map<standin::Handle, MemberOf>
membersOfRun(const standin::Scene &scene, const RunNames &names, const standin::RunResult &run);

} // namespace chains

#endif
