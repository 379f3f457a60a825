// pellion2 plan: what a run with these options would do, and the naming mistakes to mend,
// worked out from the scene; nothing is run.
#include "tools/pellion2/plan_command.h"
#include "host/standin.h"
#include "tools/pellion2/input.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"
#include "tools/plan/plan.h"
#include "tools/plan/plan_page.h"
#include "tools/plan/rig_picture.h"
#include "tools/plan/weight_maps.h"

namespace tool {

namespace {

// The rig does not depend on how the host clears dummies or numbers bones; what it shows
// selected after adding is not planned.
plan::Plan planOf(const std::string &input, const standin::Scene &scene,
                  const OptionRequests &requests, const HostSettings &settings) {
  plan::HostSetup host;
  host.boneRecord = !settings.noBoneInfo;
  host.addedBonesActive = settings.addsActive;
  const standin::HostProfile &profile = *standin::findProfile(settings.profile)->profile;
  host.utf8Texts = standin::textsInUtf8(profile);
  host.keyNeedsScope = profile.createKey == standin::KeyForms::WithScope;
  plan::Options options;
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (requests[i])
      plan::setOption(options, optionNames()[i], *requests[i] != 0);
  return plan::makePlan(scene, options, plan::knownWeightMaps(input, scene), host);
}

} // namespace

std::string planPageOf(const std::string &input, const standin::Scene &scene,
                       const OptionRequests &options, const HostSettings &host) {
  return plan::planPage(planOf(input, scene, options, host), input);
}

int planCommand(const PlanArgs &args) {
  standin::Scene &scene =
      keptToExit<standin::Scene>(loadInput(args.input, args.content, args.select).scene);
  standin::RunSetup setup;
  applyHostSettings(args.host, setup, scene);
  const plan::Plan &result =
      keptToExit<plan::Plan>(planOf(args.input, scene, args.options, args.host));
  if (args.svg)
    writeOutput(*args.svg, plan::pictureSvg(plan::pictureOfPlan(result)));
  if (args.html)
    writeOutput(*args.html, plan::planPage(result, args.input));
  // A picture or a page on standard output has it to itself.
  if ((!args.svg || *args.svg != "-") && (!args.html || *args.html != "-"))
    writeStdout(args.json ? plan::planJson(result) : plan::planText(result));
  return result.warningCount() > 0 ? 1 : 0;
}

} // namespace tool
