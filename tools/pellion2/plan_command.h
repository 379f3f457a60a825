// pellion2 plan: what a run would do, and its warnings, from a dry run of the module on a
// copy of the scene.
#ifndef PELLION2_TOOLS_PELLION2_PLAN_COMMAND_H
#define PELLION2_TOOLS_PELLION2_PLAN_COMMAND_H

#include <optional>
#include <string>
#include <vector>

#include "host/formats/lws.h"
#include "host/runtime/module.h"
#include "tools/pellion2/batch.h"
#include "tools/pellion2/host_settings.h"
#include "tools/pellion2/option_requests.h"

namespace tool {

struct PlanArgs {
  std::string input;
  std::string module;              // the plug-in module the dry run loads
  std::string content;             // Layout's content directory; empty: beside the scene
  std::vector<std::string> select; // the objects to plan for, by name, in this order
  OptionRequests options;
  bool json = false;
  std::optional<std::string> svg;  // a picture of the rig the plan predicts
  std::optional<std::string> html; // the plan as one page: picture, bone tree, warnings
  HostSettings host;
  bool byShape = false; // --chains shape: the run on the chains' names, and the chains found
};
// Exit status as linters give it: 0 nothing to warn about, 1 warnings.
int planCommand(const PlanArgs &args);
// The page of the plan of a scene with the options asked for (plan --html, run --html), with
// the object files its Layout scene's document records, by shape the chains, and the plan's
// warnings where asked for.
std::string planPageOf(const standin::Module &module, const std::string &input,
                       const standin::Scene &scene, const OptionRequests &options,
                       const HostSettings &host, const standin::LwsDocument *document, bool byShape,
                       std::vector<PlanWarningText> *warnings = nullptr);

} // namespace tool

#endif
