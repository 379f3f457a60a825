// pellion2 plan: what a run with these options would do, and the naming mistakes to mend,
// worked out from the scene; nothing is run.
#include "host/standin.h"
#include "tools/pellion2/tool.h"
#include "tools/plan/plan.h"
#include "tools/plan/rig_picture.h"
#include "tools/plan/weight_maps.h"

namespace tool {

int planCommand(const PlanArgs &args) {
  const standin::Scene &scene =
      keptToExit<standin::Scene>(loadInput(args.input, args.content, args.select).scene);
  plan::Options options;
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (args.options[i])
      plan::setOption(options, optionNames()[i], *args.options[i] != 0);
  const plan::Plan &result = keptToExit<plan::Plan>(
      plan::makePlan(scene, options, plan::knownWeightMaps(args.input, scene)));
  if (args.svg)
    writeOutput(*args.svg, plan::pictureSvg(plan::pictureOfPlan(result)));
  // A picture on standard output has it to itself.
  if (!args.svg || *args.svg != "-")
    writeStdout(args.json ? plan::planJson(result) : plan::planText(result));
  return result.warningCount() > 0 ? 1 : 0;
}

} // namespace tool
