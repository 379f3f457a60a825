// pellion2 run SCENE|OBJECT.lwo [options] and pellion2 panel [options]: the command line.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/standin.h"
#include "tools/pellion2/batch.h"
#include "tools/pellion2/chains_command.h"
#include "tools/pellion2/exit_status.h"
#include "tools/pellion2/host_settings.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"
#include "tools/pellion2/panel_view.h"
#include "tools/pellion2/plan_command.h"
#include "tools/pellion2/processes.h"
#include "tools/pellion2/run.h"
#include "tools/pellion2/version.h"

namespace tool {

// An option's position in this table is also its index in OptionRequests, so both sides must keep
// the same order. The assignment compiles only if kRigOptionNames has exactly kOptionCount
// entries.
const std::array<const char *, kOptionCount> &optionNames() {
  static const std::array<const char *, kOptionCount> names = std::to_array(kRigOptionNames);
  return names;
}

// Turns texts such as processSkelegons=0 into requests by position: the '=' is at 16, the name
// before it is looked up, and the "0" after it is stored as 0. The first bad setting throws, and
// options not named stay without a value, which differs from a request of 1.
OptionRequests parseOptionRequests(const std::vector<std::string> &settings) {
  OptionRequests requests;
  for (const std::string &setting : settings) {
    // Without an '=' eq is npos and name becomes the whole text, which is harmless for the lookup.
    const std::size_t eq = setting.find('=');
    const std::string name = setting.substr(0, eq);
    // kOptionCount, one past the last index, stands for a name not found.
    std::size_t position = kOptionCount;
    for (std::size_t i = 0; i < kOptionCount; ++i)
      if (name == optionNames()[i])
        position = i;
    // Has to come before the value is cut out: npos + 1 wraps to 0, and the whole text would then
    // be taken for the value.
    if (eq == std::string::npos)
      throw UsageError("--set " + printable(setting) + ": expected NAME=0 or NAME=1");
    if (position == kOptionCount) {
      std::string known;
      for (const char *n : optionNames())
        known += std::string(known.empty() ? "" : ", ") + n;
      throw UsageError("--set " + printable(setting) + ": no option named \"" + printable(name) +
                       "\" (the options are " + known + ")");
    }
    // The first '=' splits, so NAME=1=1 has the value "1=1" and is refused, as is NAME= with
    // nothing after it.
    const std::string value = setting.substr(eq + 1);
    if (value != "0" && value != "1")
      throw UsageError("--set " + printable(setting) + ": the value must be 0 or 1, not \"" +
                       printable(value) + "\"");
    // When an option is set twice, the later setting wins.
    requests[position] = value == "1" ? 1 : 0;
  }
  return requests;
}

namespace {

// The directory of the running program, from argv[0]; a bare name is looked up on PATH.
std::filesystem::path programDirectory(const char *argv0) {
  namespace fs = std::filesystem;
  // A null argv[0] becomes an empty path, which has no parent and so goes on to the search below.
  const fs::path self = argv0 != nullptr ? fs::path(argv0) : fs::path();
  std::error_code ec;
  // A path with a directory part, such as bin/pellion2, is taken against the current directory, so
  // this must run before anything changes that directory.
  if (self.has_parent_path())
    return fs::absolute(self, ec).parent_path();
  const char *pathVariable = std::getenv("PATH");
  // The preferred path separator tells the systems apart: with a backslash the entries of PATH are
  // split at ';', otherwise at ':'.
  const char listSeparator = fs::path::preferred_separator == '\\' ? ';' : ':';
  std::string_view dirs = pathVariable != nullptr ? pathVariable : "";
  while (!dirs.empty()) {
    // find gives npos at the last entry, and both min calls keep the cut within the text. For
    // "/a:/b" the first pass takes 2 characters and removes 3, the second takes the 2 that are
    // left and removes them, and the loop ends.
    const std::size_t end = std::min(dirs.find(listSeparator), dirs.size());
    const fs::path dir(std::string(dirs.substr(0, end)));
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
    // An empty entry, as in "/a::/b", is skipped and not read as the current directory.
    if (dir.empty())
      continue;
    // On Windows a program can be started without typing .exe, so argv[0] may lack the suffix that
    // the file has. += appends it to the file name without a separator.
    for (const char *suffix : {"", ".exe"}) {
      fs::path candidate = dir / self;
      candidate += suffix;
      if (fs::is_regular_file(candidate, ec))
        return fs::absolute(dir, ec);
    }
  }
  // Nothing on PATH matched: the current directory is the last resort, and no error is raised.
  return fs::current_path(ec);
}

// --set, as run, plan and panel take it.
void addSetOption(CLI::App &command, std::vector<std::string> &settings) {
  // The texts are only collected here; parseOptionRequests checks them after the parse. CLI11
  // keeps a reference to the vector, so it must outlive the call to app.parse.
  command.add_option("--set", settings, "Set an option in the panel: NAME=0 or NAME=1");
}

// Where the objects' files are and which objects to take, as run and plan take them.
void addObjectOptions(CLI::App &command, std::string &content, std::vector<std::string> &select,
                      const std::string &selectVerb) {
  // The strings and the list are bound by reference and filled during the parse. selectVerb begins
  // the help text, so the same option reads "Work on the object NAME" for run and "Plan for the
  // object NAME" for plan.
  command.add_option("--content", content,
                     "Layout's content directory (object paths; default: the nearest folder at "
                     "or above the scene in which its object paths are found)");
  command.add_option("--select", select,
                     selectVerb + " the object NAME (repeatable; default for .lws: every object "
                                  "with bones or skelegons)");
}

// A call on several scenes: more than one named, a folder, or an option that only such a
// call takes.
template <std::size_t N>
bool isBatch(const std::vector<std::string> &inputs, CLI::Option *const (&options)[N]) {
  // front() needs at least one input, which holds because the positional argument is required in
  // both commands. A single scene with --jobs 1 already counts as a batch, since one of the listed
  // options was given.
  return inputs.size() > 1 || isSceneFolder(inputs.front()) ||
         std::any_of(std::begin(options), std::end(options),
                     [](const CLI::Option *o) { return o->count() > 0; });
}

// The options that name one output, or print to standard output, have no use there.
void refuseWithSeveralScenes(const std::vector<const CLI::Option *> &options) {
  // Looks at whether an option was given, not at its value, and throws for the first one found. A
  // null entry is passed over.
  for (const CLI::Option *option : options)
    if (option != nullptr && option->count() > 0)
      throw UsageError(option->get_name() +
                       " is for one scene; with several, results go below --lws-dir and pages "
                       "below --html-dir");
}

// Name and value are joined into one argument: "--set" with NAME=1 becomes "--set=NAME=1". CLI11
// splits at the first '=', so the value arrives whole even when it holds another '=' or begins
// with a dash.
void passOn(std::vector<std::string> &arguments, const std::string &option,
            const std::vector<std::string> &values) {
  for (const std::string &value : values)
    arguments.push_back(option + "=" + value);
}

// How run and plan find chains (--chains).
const std::vector<std::string> kChainModes = {"names", "shape"};

// Declares the command line, parses it, then hands the filled structures to the command that was
// named. The options write straight into locals of this function, which is why declaring, parsing
// and dispatching stay together. What the commands throw is turned into messages and exit statuses
// by main.
int mainOf(int argc, char **argv) {
  // Comes before the parse, because that can already lead to printed help.
  useBinaryStdout();
  useLargePages();
  const std::string programDir = programDirectory(argc > 0 ? argv[0] : nullptr).string();
  // The module for default host settings. It serves the help texts, --version and panel; run and
  // plan work out their module again once the host asked for is known.
  const std::string defaultModule = tool::defaultModule(programDir, HostSettings{});

  CLI::App app{"Runs the Pellion2 plug-in module in the Layout stand-in."};
  app.name("pellion2");
  // No subcommand must be allowed at the parse so that --version can stand alone; a call with
  // neither is refused further down.
  app.require_subcommand(0, 1); // one, unless --version
  bool version = false;
  app.add_flag("--version", version,
               "Print the tool's version and system, and the version and server of the module "
               "beside it");
  // Paths such as /work/a.json are arguments on every system, not Windows-style options.
  app.allow_windows_style_options(false);

  RunArgs run;
  std::vector<std::string> runSettings;
  std::string transcript, out;
  std::vector<std::string> runInputs;
  CLI::App *runApp = app.add_subcommand(
      "run", "Run the plug-in on a scene (or an LWO2 object) with the panel's options, or on "
             "several scenes, each once");
  runApp
      ->add_option("scene", runInputs,
                   "Scene file (.json or Layout's .lws) or LWO2 object file (.lwo); several, "
                   "or a folder (searched for .lws), rig each in a run of its own")
      ->required();
  // default_str changes what the help shows and leaves run.module empty. The empty string is later
  // the sign that no module was asked for, so the default can follow the host settings.
  runApp
      ->add_option("--module", run.module,
                   "The plug-in module (natively, x64/Pellion2.p beside the tool for a 64-bit "
                   "Layout's profile)")
      ->default_str(defaultModule);
  addSetOption(*runApp, runSettings);
  runApp->add_flag("--cancel", run.cancel, "Press Cancel instead of OK");
  // The returned handle is kept because it tells later whether the option was given, which the
  // bound string cannot: it is empty both when the option is absent and when its value is empty.
  CLI::Option *transcriptOption = runApp->add_option(
      "--transcript", transcript, "Write the command texts, one a line, to FILE (- for stdout)");
  CLI::Option *outOption =
      runApp->add_option("--out", out, "Write the scene after the run to FILE");
  runApp->add_flag("--tree", run.tree, "Print the bones of the objects worked on as trees");
  runApp->add_flag("--verbose", run.verbose,
                   "In the summary, say where each object file of a Layout scene was found");
  std::string lws;
  CLI::Option *lwsOption = runApp->add_option(
      "--lws", lws, "Write the scene after the run to FILE as a Layout scene (.lws)");
  // The 3 is just the starting value of the bound variable. It reaches the run only if the option
  // was given, so a default is not mistaken for a request.
  int lwsVersion = 3;
  CLI::Option *lwsVersionOption =
      runApp
          ->add_option("--lws-version", lwsVersion,
                       "The version of a new Layout scene written with --lws from a JSON scene "
                       "or an LWO2 object: 3 (Layout 6 and later open it, the default) or 5 "
                       "(Layout 9.x and later); a Layout scene read keeps its own")
          ->check(CLI::IsMember({3, 5}));
  addObjectOptions(*runApp, run.content, run.select, "Work on");
  // Bound directly to run.chains, which keeps its own default when the option is absent. IsMember
  // refuses other words during the parse, so later code can compare the text without checking it.
  CLI::Option *chainsOption =
      runApp
          ->add_option("--chains", run.chains,
                       "How the plug-in finds chains: names (as the bones are named, the "
                       "default) or shape (each chain by the skeleton's shape takes one "
                       "numbered name for the run; every bone gets its own name back)")
          ->check(CLI::IsMember(kChainModes));
  std::vector<std::string> runHosts;
  runApp->add_option("--host", runHosts, hostSettingsHelp());
  std::string runProfile;
  runApp->add_option("--host-profile", runProfile, hostProfilesHelp());
  // Stays empty unless given; the batch branch uses that to decide whether to pass it on.
  runApp
      ->add_option("--x87-precision", run.x87Precision,
                   "The precision the host leaves the x87 unit in for the activation (single, "
                   "double or extended; only the 32-bit Windows build sets it)")
      ->check(CLI::IsMember({"single", "double", "extended"}));
  std::string runSvg;
  CLI::Option *runSvgOption =
      runApp->add_option("--svg", runSvg, "Draw the rig after the run as an SVG picture in FILE");
  std::string runHtml;
  CLI::Option *runHtmlOption = runApp->add_option(
      "--html", runHtml,
      "Write the plan of the run as one page (picture, bones, warnings) to FILE");
  BatchArgs runBatch;
  // Giving any of these makes the call a batch, even for one scene. The entries of a braced list
  // are evaluated from left to right, so the options are also added in this order.
  CLI::Option *runBatchOptions[] = {
      runApp->add_option("--lws-dir", runBatch.lwsDir,
                         "Write each rigged scene as a Layout scene below DIR, under the "
                         "scene's own relative path"),
      runApp->add_option("--html-dir", runBatch.htmlDir,
                         "Write each scene's plan page below DIR, and DIR/index.html linking "
                         "them all with their warnings"),
      runApp->add_option("--jobs", runBatch.jobs, "Rig N scenes at a time (default: one a core)")
          ->check(CLI::Range(1, 1024)),
      runApp->add_flag("--json", runBatch.json, "Print the summary of the scenes as JSON"),
      runApp->add_flag("--in-place", runBatch.inPlace,
                       "Let results be written over the scenes (without --lws-dir: each "
                       "Layout scene over itself)"),
  };
  // An empty group name hides the option from the help. The batch gives it to the calls it makes
  // itself, and a call on several scenes refuses it.
  runApp->add_flag("--batch-record", run.batchRecord)->group(""); // one scene of a batch

  PlanArgs plan;
  std::vector<std::string> planSettings;
  std::string planSvg;
  std::vector<std::string> planInputs;
  CLI::App *planApp = app.add_subcommand(
      "plan", "Say what a run would do, and warn of naming mistakes: the plug-in runs once on a "
              "copy of the scene, which is left as it is");
  planApp
      ->add_option("input", planInputs,
                   "Scene file (.json), LWO2 object (.lwo) or Layout scene (.lws); several, or "
                   "a folder (searched for .lws), plan each")
      ->required();
  planApp
      ->add_option("--module", plan.module,
                   "The plug-in module the dry run loads (natively, x64/Pellion2.p beside the "
                   "tool for a 64-bit Layout's profile)")
      ->default_str(defaultModule);
  addObjectOptions(*planApp, plan.content, plan.select, "Plan for");
  addSetOption(*planApp, planSettings);
  std::vector<std::string> planHosts;
  planApp->add_option("--host", planHosts, hostSettingsHelp());
  std::string planProfile;
  planApp->add_option("--host-profile", planProfile, hostProfilesHelp());
  // Kept as text so that a batch can pass it on as given; for one scene it becomes plan.byShape.
  std::string planChains = "names";
  CLI::Option *planChainsOption =
      planApp
          ->add_option("--chains", planChains,
                       "How the run finds chains: names (the default) or shape (plan the run "
                       "on the chains by the skeleton's shape, and say them beside what the "
                       "names alone give)")
          ->check(CLI::IsMember(kChainModes));
  // Bound to the plan and not listed among the batch options below, because it also makes sense
  // for one scene: by itself it does not turn the call into a batch.
  planApp->add_flag("--json", plan.json, "Print the plan as JSON (the shape is in docs/plan.md)");
  CLI::Option *planSvgOption =
      planApp->add_option("--svg", planSvg, "Draw the planned rig as an SVG picture in FILE");
  std::string planHtml;
  CLI::Option *planHtmlOption = planApp->add_option(
      "--html", planHtml, "Write the plan as one page (picture, bones, warnings) to FILE");
  BatchArgs planBatch;
  // Tells batchCommand to call plan on the scenes; runBatch leaves it false.
  planBatch.plan = true;
  // The same rule as for run: one of these is enough to make a batch of a single scene.
  CLI::Option *planBatchOptions[] = {
      planApp->add_option("--html-dir", planBatch.htmlDir,
                          "Write each scene's plan page below DIR, under the scene's own "
                          "relative path, and DIR/index.html linking them all with their "
                          "warnings"),
      planApp->add_option("--jobs", planBatch.jobs, "Plan N scenes at a time (default: one a core)")
          ->check(CLI::Range(1, 1024)),
  };

  ChainsArgs chainsArgs;
  std::vector<std::string> chainsSettings;
  std::string chainsLwo, chainsLws, chainsOut;
  CLI::App *chainsApp = app.add_subcommand(
      "chains", "Say the chains of the skeletons by their shape, and write a copy whose "
                "skelegons or bones carry the chain names, for the plug-in in Layout");
  // One input, not a list: chains has no batch form, and a second path is refused by the parse.
  chainsApp
      ->add_option("input", chainsArgs.input,
                   "Object file (.lwo), Layout scene (.lws) or scene file (.json)")
      ->required();
  CLI::Option *chainsLwoOption = chainsApp->add_option(
      "--lwo", chainsLwo, "Write a copy of the object file whose skelegons carry the chain names");
  CLI::Option *chainsLwsOption = chainsApp->add_option(
      "--lws", chainsLws, "Write a copy of the Layout scene whose bones carry the chain names");
  CLI::Option *chainsOutOption = chainsApp->add_option(
      "--out", chainsOut, "Write the scene with the chain names to FILE (JSON)");
  addObjectOptions(*chainsApp, chainsArgs.content, chainsArgs.select, "Name the chains of");
  addSetOption(*chainsApp, chainsSettings);

  PanelArgs panel;
  std::vector<std::string> panelSettings;
  CLI::App *panelApp =
      app.add_subcommand("panel", "Show the options panel as the animator sees it");
  panelApp->add_option("--module", panel.module, "The plug-in module")->default_str(defaultModule);
  addSetOption(*panelApp, panelSettings);

  CLI::App *profilesApp = app.add_subcommand(
      "profiles", "List the Layouts' host profiles this build of the stand-in can be, with what "
                  "each host does otherwise than 7.5's");

  for (CLI::App *help : {&app, runApp, planApp, chainsApp})
    help->footer(exitStatusHelp());
  // CLI11 reports a request for help as a ParseError too. exit prints the text and returns 0 for
  // help, which is kept; its various error codes all become 2, the status for a wrong call.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  // Tested before the subcommands, so --version wins over one named in the same call, and that
  // command is not run.
  if (version)
    return versionCommand(defaultModule);
  // Builds the library's own error by hand, so the message looks like that of other missing
  // arguments and the status is again 2.
  if (app.get_subcommands().empty()) {
    const CLI::RequiredError missing("A subcommand");
    return app.exit(missing) == 0 ? 0 : 2;
  }
  // The batch starts this same program once for each scene, so it needs the path of the file
  // itself and not just its directory.
  const std::string self = selfPath(argc > 0 ? argv[0] : nullptr);
  if (runApp->parsed()) {
    if (isBatch(runInputs, runBatchOptions)) {
      // The last three have no handle kept from their declaration, so they are looked up by name;
      // the names must match the declarations above, or get_option throws.
      refuseWithSeveralScenes({transcriptOption, outOption, lwsOption, runSvgOption, runHtmlOption,
                               runApp->get_option("--tree"), runApp->get_option("--cancel"),
                               runApp->get_option("--batch-record")});
      parseOptionRequests(runSettings); // refused here, before any scene
      // Parsed here to pick the module and to refuse a bad setting before any scene starts. The
      // scenes' calls get the original texts and parse them again themselves.
      const HostSettings host = parseHostSettings(runHosts, runProfile, true);
      runBatch.inputs = runInputs;
      runBatch.self = self;
      // The module is settled once and passed on in full, so all scenes' calls load the same one.
      runBatch.passOn.push_back(
          "--module=" + (run.module.empty() ? tool::defaultModule(programDir, host) : run.module));
      passOn(runBatch.passOn, "--set", runSettings);
      passOn(runBatch.passOn, "--host", runHosts);
      // Empty means not given. Passing "--host-profile=" regardless would turn an absent option
      // into one with an empty value.
      if (!runProfile.empty())
        runBatch.passOn.push_back("--host-profile=" + runProfile);
      passOn(runBatch.passOn, "--select", run.select);
      if (!run.content.empty())
        runBatch.passOn.push_back("--content=" + run.content);
      if (!run.x87Precision.empty())
        runBatch.passOn.push_back("--x87-precision=" + run.x87Precision);
      // An option handle tests true when the command line gave the option. Left out, the version
      // is not passed on, and each scene's call falls back on its own default.
      if (*lwsVersionOption)
        runBatch.passOn.push_back("--lws-version=" + std::to_string(lwsVersion));
      if (*chainsOption)
        runBatch.passOn.push_back("--chains=" + run.chains);
      return batchCommand(runBatch);
    }
    run.input = runInputs.front();
    run.options = parseOptionRequests(runSettings);
    // Has to come before the module is chosen, because the default module depends on the host
    // settings.
    run.host = parseHostSettings(runHosts, runProfile, true);
    if (run.module.empty())
      run.module = tool::defaultModule(programDir, run.host);
    // These outputs are optionals: they are set only when the option was given, so the command can
    // tell "not asked for" from an empty file name.
    if (*transcriptOption)
      run.transcript = transcript;
    if (*outOption)
      run.out = out;
    if (*lwsOption)
      run.lws = lws;
    if (*lwsVersionOption)
      run.lwsVersion = lwsVersion;
    if (*runSvgOption)
      run.svg = runSvg;
    if (*runHtmlOption)
      run.html = runHtml;
    return runCommand(run);
  }
  if (planApp->parsed()) {
    // Mirrors the run branch with the options plan has; there is no x87 precision or scene version
    // to pass on.
    if (isBatch(planInputs, planBatchOptions)) {
      refuseWithSeveralScenes({planSvgOption, planHtmlOption});
      parseOptionRequests(planSettings);
      const HostSettings host = parseHostSettings(planHosts, planProfile, true);
      planBatch.inputs = planInputs;
      planBatch.self = self;
      // --json was bound to the plan, so its value is carried over to ask for the batch's summary
      // as JSON. It is not put among the arguments passed on to the scenes' calls.
      planBatch.json = plan.json;
      planBatch.passOn.push_back("--module=" + (plan.module.empty()
                                                    ? tool::defaultModule(programDir, host)
                                                    : plan.module));
      passOn(planBatch.passOn, "--set", planSettings);
      passOn(planBatch.passOn, "--host", planHosts);
      if (!planProfile.empty())
        planBatch.passOn.push_back("--host-profile=" + planProfile);
      passOn(planBatch.passOn, "--select", plan.select);
      if (!plan.content.empty())
        planBatch.passOn.push_back("--content=" + plan.content);
      // Passed on only if given; otherwise the called plan starts from the same default, "names".
      if (*planChainsOption)
        planBatch.passOn.push_back("--chains=" + planChains);
      return batchCommand(planBatch);
    }
    // IsMember has left just "names" and "shape", so one comparison decides.
    plan.byShape = planChains == "shape";
    plan.input = planInputs.front();
    plan.options = parseOptionRequests(planSettings);
    plan.host = parseHostSettings(planHosts, planProfile, true);
    // As for run, the host is parsed first and an empty module then takes the default for that
    // host.
    if (plan.module.empty())
      plan.module = tool::defaultModule(programDir, plan.host);
    if (*planSvgOption)
      plan.svg = planSvg;
    if (*planHtmlOption)
      plan.html = planHtml;
    return planCommand(plan);
  }
  if (chainsApp->parsed()) {
    // No host or module is settled here, as ChainsArgs has no place for either. The two skelegon
    // options still matter, since they decide how skelegons are converted before chains are looked
    // for.
    chainsArgs.options = parseOptionRequests(chainsSettings);
    if (*chainsLwoOption)
      chainsArgs.lwo = chainsLwo;
    if (*chainsLwsOption)
      chainsArgs.lws = chainsLws;
    if (*chainsOutOption)
      chainsArgs.out = chainsOut;
    return chainsCommand(chainsArgs);
  }
  if (profilesApp->parsed()) {
    writeStdout(profilesText());
    return 0;
  }
  // run, plan, chains and profiles have returned by now, so panel is what remains. It has no host
  // options, so the module for default settings worked out at the start fits.
  if (panel.module.empty())
    panel.module = defaultModule;
  panel.options = parseOptionRequests(panelSettings);
  return panelCommand(panel);
}

} // namespace
} // namespace tool

// Turns whatever escapes the command into one message on standard error and an exit status: 2 for
// unusable input or a wrong call, 1 for other failures. Handlers are tried in order, so the two
// specific ones must stay above std::exception.
int main(int argc, char **argv) {
  try {
    return tool::mainOf(argc, argv);
  } catch (const standin::InputError &e) {
    std::fprintf(stderr, "pellion2: %s\n", e.what());
    return 2;
  } catch (const tool::UsageError &e) {
    std::fprintf(stderr, "pellion2: %s\n", e.what());
    return 2;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "pellion2: error: %s\n", e.what());
    return 1;
  } catch (...) {
    // Something thrown that is not a std::exception has no text to show, but still ends with a
    // message and status 1 instead of terminating the program.
    std::fprintf(stderr, "pellion2: error: unexpected failure\n");
    return 1;
  }
}
