// pellion2 plan: what a run with these options would do, and the naming mistakes to mend:
// the module runs once on a copy of the scene, and the plan reads its record.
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

plan::Plan planOf(const standin::Module &module, const std::string &input,
                  const standin::Scene &scene, const OptionRequests &requests,
                  const HostSettings &host, const standin::LwsDocument *document, bool byShape) {
  plan::Options options;
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (requests[i])
      plan::setOption(options, optionNames()[i], *requests[i] != 0);
  const std::vector<plan::KnownWeightMaps> maps = plan::knownWeightMaps(input, scene);
  plan::Plan planned = byShape ? plan::makePlanByShape(module, scene, options, maps, host)
                               : plan::makePlan(module, scene, options, maps, host);
  // What the scene's reader recorded of its object files, read once.
  if (document != nullptr)
    plan::addObjectFiles(planned, scene, {document->content, document->objectFiles, {}});
  return planned;
}

} // namespace

std::string planPageOf(const standin::Module &module, const std::string &input,
                       const standin::Scene &scene, const OptionRequests &options,
                       const HostSettings &host, const standin::LwsDocument *document, bool byShape,
                       std::vector<PlanWarningText> *warnings) {
  const plan::Plan planned = planOf(module, input, scene, options, host, document, byShape);
  if (warnings != nullptr) {
    for (const plan::Warning &w : planned.objectFileWarnings)
      warnings->push_back({w.code, w.subject, w.text});
    for (const plan::Warning &w : planned.warnings)
      warnings->push_back({w.code, w.subject, w.text});
    for (const plan::ObjectPlan &object : planned.objects)
      for (const plan::Warning &w : object.warnings)
        warnings->push_back({w.code, w.subject, w.text});
  }
  return plan::planPage(planned, input);
}

int planCommand(const PlanArgs &args) {
  const Input &input = keptToExit<Input>(loadInput(args.input, args.content, args.select));
  const standin::Scene &scene = input.scene;
  const std::unique_ptr<standin::Module> module = standin::Module::load(args.module);
  const plan::Plan &result =
      keptToExit<plan::Plan>(planOf(*module, args.input, scene, args.options, args.host,
                                    input.document ? &*input.document : nullptr, args.byShape));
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
