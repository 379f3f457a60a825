// pellion2 plan: what a run with these options would do, and the naming mistakes to mend,
// worked out from the scene; nothing is run.
#include "tools/pellion2/plan_command.h"
#include "host/standin.h"
#include "tools/pellion2/input.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"
#include "tools/plan/plan.h"
#include "tools/plan/rig_picture.h"
#include "tools/plan/weight_maps.h"

namespace tool {

int planCommand(const PlanArgs &args) {
  standin::Scene scene = loadInput(args.input, args.content, args.select).scene;
  standin::RunSetup setup;
  applyHostSettings(args.host, setup, scene);
  // The rig does not depend on how the host clears dummies or numbers bones; what it shows
  // selected after adding is not planned.
  plan::HostSetup host;
  host.boneRecord = !args.host.noBoneInfo;
  host.addedBonesActive = args.host.addsActive;
  plan::Options options;
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (args.options[i])
      plan::setOption(options, optionNames()[i], *args.options[i] != 0);
  const plan::Plan result =
      plan::makePlan(scene, options, plan::knownWeightMaps(args.input, scene), host);
  if (args.svg)
    writeOutput(*args.svg, plan::pictureSvg(plan::pictureOfPlan(result)));
  // A picture on standard output has it to itself.
  if (!args.svg || *args.svg != "-")
    writeStdout(args.json ? plan::planJson(result) : plan::planText(result));
  return result.warningCount() > 0 ? 1 : 0;
}

} // namespace tool
