// pellion2 run: one activation of the module on a scene, then the transcript, the scene,
// the bone trees or a summary.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/formats/input_file.h"
#include "host/standin.h"
#include "tools/pellion2/batch.h"
#include "tools/pellion2/chains_command.h"
#include "tools/pellion2/exit_status.h"
#include "tools/pellion2/input.h"
#include "tools/pellion2/layout_scene.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"
#include "tools/pellion2/plan_command.h"
#include "tools/pellion2/run.h"
#include "tools/pellion2/tree.h"
#include "tools/plan/rig_picture.h"

namespace tool {

namespace {

// A fresh load of the module shows every option on, so only the options asked to be off
// need a toggle; the toggles go in panel order.
std::vector<standin::PanelStep> panelScript(const OptionRequests &options, bool cancel) {
  std::vector<standin::PanelStep> script;
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const int shown = 1;
    if (options[i] && *options[i] != shown)
      script.push_back({standin::PanelStep::Kind::Toggle, static_cast<int>(i) + 1, 0});
  }
  script.push_back(
      {cancel ? standin::PanelStep::Kind::Cancel : standin::PanelStep::Kind::Ok, 0, 0});
  return script;
}

const char *resultName(std::int32_t result) {
  switch (result) {
  case 0:
    return "ok";
  case 1:
    return "bad version";
  case 2:
    return "bad global";
  case 3:
    return "bad local";
  case 4:
    return "bad app";
  default:
    return "unknown";
  }
}

std::string summary(const standin::Scene &scene, const std::vector<standin::Handle> &worked,
                    std::size_t objectsBefore, const standin::RunResult &run, bool cancel) {
  std::string text;
  auto line = [&text](const std::string &s) { text += s + "\n"; };
  if (run.result != 0)
    line("activation result: " + std::to_string(run.result) + " (" + resultName(run.result) + ")");
  if (run.panels.empty())
    line("the plug-in showed no panel: nothing was run");
  else if (cancel)
    line("panel cancelled: nothing was run");

  std::string names;
  std::size_t bones = 0, withGoal = 0;
  for (const standin::Handle o : worked) {
    const standin::Item &object = scene.items[static_cast<std::size_t>(o)];
    names += (names.empty() ? "" : ", ") + printable(object.name);
    bones += object.bones.size();
    for (const standin::Handle b : object.bones)
      if (scene.items[static_cast<std::size_t>(b)].goal != standin::kNoItem)
        ++withGoal;
  }
  line("objects worked on: " + std::to_string(worked.size()) +
       (worked.empty() ? "" : " (" + names + ")"));
  line("bones: " + std::to_string(bones));
  line("goals made: " + std::to_string(scene.objects.size() - objectsBefore) + " goal nulls, " +
       std::to_string(withGoal) + " bones with an IK goal");
  line("commands issued: " + std::to_string(run.transcript.size()));
  line("rejections: " + std::to_string(run.rejections.size()));
  for (const standin::Rejection &r : run.rejections)
    line("  command " + std::to_string(r.index + 1) + " \"" + printable(r.command) +
         "\": " + printable(r.reason));
  line("plug-in faults: " + std::to_string(run.faults.size()));
  for (const std::string &f : run.faults)
    line("  " + printable(f));
  return text;
}

// The summary's verbose part: where the object files of a Layout scene were found.
std::string objectFilesText(const standin::LwsDocument &document) {
  std::string text =
      "content directory: " + printable(standin::contentDirectoryText(document.content)) +
      "\nobject files: " + standin::objectFilesCount(document.objectFiles) + "\n";
  for (const standin::ObjectFileRecord &record : document.objectFiles)
    text += "  " + printable(standin::objectFileLine(record)) + "\n";
  return text;
}

} // namespace

Input loadInput(const std::string &path, const std::string &contentDir,
                const std::vector<std::string> &select, bool writtenOver) {
  Input input;
  if (isLayoutScene(path)) {
    standin::LwsScene read = standin::loadLwsFile(path, {contentDir, true, !writtenOver});
    input.scene = std::move(read.scene);
    input.document = std::move(read.document);
  } else {
    input.scene = standin::hasExtension(path, ".lwo") ? standin::sceneFromObjectFile(path)
                                                      : standin::loadSceneFile(path);
  }
  if (input.document || !select.empty())
    selectObjects(input.scene, select, input.document ? &*input.document : nullptr);
  if (!input.document)
    return input;
  const standin::LwsDocument &document = *input.document;
  // An object the user names is worked on only with its file read.
  for (const standin::ObjectFileRecord &record : document.objectFiles)
    if (record.outcome == standin::ObjectOutcome::Unreadable && !select.empty() &&
        input.scene.isSelected(record.object))
      throw standin::InputError(
          document.path + ":" + std::to_string(record.line + 1) + ": --select " +
          printable(input.scene.items[static_cast<std::size_t>(record.object)].name) +
          ": object file \"" + printable(record.path) + "\" " + standin::objectFileText(record));
  if (document.content.from == standin::ContentFrom::Above)
    std::fprintf(stderr,
                 "pellion2: content directory %s: the nearest folder above the scene in which "
                 "its object files are found\n",
                 printable(document.content.path).c_str());
  for (const std::string &warning : document.warnings)
    std::fprintf(stderr, "pellion2: warning: %s\n", printable(warning).c_str());
  return input;
}

bool objectLeftOut(const Input &input) {
  if (!input.document)
    return false;
  const std::vector<standin::ObjectFileRecord> &files = input.document->objectFiles;
  return std::any_of(files.begin(), files.end(), [](const standin::ObjectFileRecord &record) {
    return record.outcome != standin::ObjectOutcome::Loaded;
  });
}

int runCommand(const RunArgs &args) {
  // Everything the run needs is read first: refused input leaves nothing run. A scene the
  // run writes over (by any path to the same file) is copied, not mapped: the scene written
  // over it is made from its bytes as the file is being written.
  bool writtenOver = false;
  for (const std::optional<std::string> *output :
       {&args.transcript, &args.out, &args.svg, &args.lws, &args.html}) {
    std::error_code ec;
    writtenOver = writtenOver || (*output && **output != "-" &&
                                  std::filesystem::equivalent(args.input, **output, ec));
  }
  Input &input = keptToExit<Input>(loadInput(args.input, args.content, args.select, writtenOver));
  standin::Scene scene = std::move(input.scene);
  const std::optional<standin::LwsDocument> &document = input.document;
  if (document && args.lwsVersion && *args.lwsVersion != document->version)
    throw UsageError("--lws-version " + std::to_string(*args.lwsVersion) + ": " + args.input +
                     " is a Layout scene of version " + std::to_string(document->version) +
                     ", which is written back in its own version");
  const std::unique_ptr<standin::Module> module = standin::Module::load(args.module);
  // The objects the plug-in works on: the selected objects, in selection order.
  std::vector<standin::Handle> selectedObjects;
  for (const standin::Handle h : scene.selection)
    if (scene.items[static_cast<std::size_t>(h)].type == standin::ItemType::Object)
      selectedObjects.push_back(h);
  const std::size_t objectsBefore = scene.objects.size();

  // The page is the plan of the scene given (by shape, on the chains' names), made after the
  // run: a dry run first would leave the module's options as it set them, and the run's panel
  // script starts from a fresh load.
  const bool byShape = args.chains == "shape" && !args.cancel;
  std::optional<standin::Scene> planned;
  if (args.html)
    planned = scene;
  // The names the run reads: the plug-in runs unchanged on the chains' names.
  const chains::RunNames chainNames =
      byShape ? nameChainsForRun(scene, selectedObjects, args.options) : chains::RunNames{};
  standin::RunSetup setup;
  plan::applyHostSetup(args.host, setup, scene);
  SceneRecord record;
  using Precision = standin::RunSetup::X87Precision;
  setup.x87Precision = args.x87Precision == "single"     ? Precision::Single
                       : args.x87Precision == "double"   ? Precision::Double
                       : args.x87Precision == "extended" ? Precision::Extended
                                                         : Precision::Unchanged;
  standin::Host &host = keptToExit<standin::Host>(std::move(scene));
  setup.panelScript = panelScript(args.options, args.cancel);
  // The log (and the command effects kept with it) is most of a long run's memory; only the
  // picture of the run reads it, and the names given back to bones made from skelegons.
  setup.keepCallLog = args.svg.has_value() || chainNames.needsEffects();
  const standin::RunResult &run = host.activate(*module, setup);
  chains::giveNamesBack(host.scene(), chainNames, run);
  const bool ran = run.result == 0 && !run.panels.empty() && !args.cancel;
  const std::vector<standin::Handle> worked =
      ran ? selectedObjects : std::vector<standin::Handle>{};

  if (args.transcript) {
    std::string text;
    for (const std::string &command : run.transcript)
      text += command + "\n";
    writeOutput(*args.transcript, text);
  }
  if (args.out) {
    try {
      standin::saveSceneFile(host.scene(), *args.out);
    } catch (const standin::InputError &e) {
      // The run took place; a scene that cannot be written is not refused input.
      throw std::runtime_error(e.what());
    }
  }
  if (args.lws)
    writeLayoutScene(*args.lws, args.content, host.scene(), document ? &*document : nullptr,
                     args.lwsVersion.value_or(3));
  if (args.tree)
    writeStdout(treeText(host.scene(), selectedObjects));
  if (args.svg)
    writeOutput(*args.svg, plan::pictureSvg(plan::pictureOfScene(host.scene(), worked, run,
                                                                 byShape ? &chainNames : nullptr)));

  if (planned)
    writeOutput(*args.html, planPageOf(*module, args.input, *planned, args.options, args.host,
                                       document ? &*document : nullptr, byShape, &record.warnings));

  if (args.batchRecord) {
    record.objects = selectedObjects.size();
    record.ran = ran;
    for (const standin::Handle o : worked) {
      const standin::Item &object = host.scene().items[static_cast<std::size_t>(o)];
      record.bones += object.bones.size();
    }
    record.goalNulls = host.scene().objects.size() - objectsBefore;
    record.commands = run.transcript.size();
    record.rejections = run.rejections.size();
    record.faults = run.faults.size();
    writeStdout(recordText(record));
  }
  if (!args.batchRecord && !args.transcript && !args.out && !args.lws && !args.tree && !args.svg &&
      !args.html) {
    writeStdout(summary(host.scene(), worked, objectsBefore, run, args.cancel) +
                chainsSummaryLine(chainNames) +
                (args.verbose && document ? objectFilesText(*document) : ""));
  } else if (!run.rejections.empty() || !run.faults.empty()) {
    // The summary is not printed, but what went wrong should not pass unseen.
    std::string text = "pellion2: " + std::to_string(run.rejections.size()) +
                       " commands rejected, " + std::to_string(run.faults.size()) +
                       " plug-in faults\n";
    for (const standin::Rejection &r : run.rejections)
      text += "  rejected \"" + printable(r.command) + "\": " + printable(r.reason) + "\n";
    for (const std::string &f : run.faults)
      text += "  fault: " + printable(f) + "\n";
    std::fputs(text.c_str(), stderr);
  }
  return objectLeftOut(input) ? kStatusObjectsLeftOut : kStatusDone;
}

} // namespace tool
