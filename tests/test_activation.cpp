// Loading the module and activating its server as the host does.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/rig_run.h"

namespace {

using standin::PanelStep;
using testkit::kCancel;
using testkit::toggle;

std::vector<std::string> linesStartingWith(const std::vector<std::string> &log,
                                           const std::string &prefix) {
  std::vector<std::string> found;
  for (const std::string &line : log) {
    // rfind with position 0 can match at the start of the line alone, so this is a starts-with
    // test; an empty prefix would keep every line.
    if (line.rfind(prefix, 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

TEST(Module, DescriptorAndOneServer) {
  auto module = testkit::loadModule();
  const ModuleDescriptor &d = module->descriptor();
  EXPECT_EQ(d.sysSync, 0x04121994u);
  EXPECT_EQ(d.sysVersion, 3u);
  EXPECT_EQ(d.sysMachine, 0x300u);
  // An ASSERT, because the next check calls through this pointer and must not be reached when it
  // is null.
  ASSERT_NE(d.startup, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.startup()), 4u);
  const auto servers = module->servers();
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_STREQ(servers[0]->className, "LayoutGeneric");
  EXPECT_STREQ(servers[0]->name, "Varn_Pellion2");
  EXPECT_EQ(servers[0]->tagInfo, nullptr);
  // The table really ends after the one server.
  const ServerRecord &end = d.serverDefs[1];
  EXPECT_EQ(end.className, nullptr);
  EXPECT_EQ(end.name, nullptr);
  EXPECT_EQ(end.activate, nullptr);
  EXPECT_EQ(end.tagInfo, nullptr);
}

// A host older than any class version the plug-in takes: it answers "bad version" to each,
// and the host, counting down, gives up at 1.
TEST(Activation, WrongVersionTouchesNothingOfTheHost) {
  auto module = testkit::loadModule();
  for (const std::int32_t version : {1, 0, -2}) {
    standin::Host host(testkit::chainScene({{"Hip", -1}}));
    standin::RunSetup setup;
    setup.classVersion = version;
    const standin::RunResult run = host.activate(*module, setup);
    EXPECT_EQ(run.result, 1) << version;
    // One entry means the starting version was offered once and no lower one after it, for 0 and
    // -2 as much as for 1.
    EXPECT_EQ(run.versions, std::vector<std::int32_t>{version});
    // Service lookups are logged too, as the cancel test shows, so an empty log means the version
    // is judged before the first lookup.
    EXPECT_TRUE(run.callLog.empty()) << version << ": " << testkit::joined(run.callLog);
    EXPECT_TRUE(run.transcript.empty());
    EXPECT_TRUE(run.panels.empty());
    EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
  }
}

TEST(Activation, MissingServiceEndsBeforeAnyPanel) {
  auto module = testkit::loadModule();
  // One service is withheld at a time, each on a fresh host, so each of the four is shown to be
  // needed by itself.
  for (const char *service :
       {"LW Item Info 3", "LW Object Info 4", "LW Interface Info 3", "LWPanelServices"}) {
    standin::Host host(testkit::chainScene({{"Hip", -1}}));
    standin::RunSetup setup;
    setup.withheldServices = {service};
    const standin::RunResult run = host.activate(*module, setup);
    EXPECT_EQ(run.result, 2) << service;
    EXPECT_TRUE(run.panels.empty()) << service;
    EXPECT_TRUE(run.transcript.empty()) << service;
    // The log may hold service lookups here, so it is searched for panel calls instead of being
    // required to be empty.
    EXPECT_TRUE(linesStartingWith(run.callLog, "LWPanelFuncs.").empty()) << service;
    EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
  }
}

TEST(Activation, CancelLooksUpTheServicesShowsThePanelAndIssuesNothing) {
  auto module = testkit::loadModule();
  standin::Host host(testkit::chainScene({{"Hip", -1}, {"Foot_G", 0}}));
  standin::RunSetup setup;
  // A control is toggled before the cancel, so the empty transcript holds for a panel that was
  // edited, not just for one left alone.
  setup.panelScript = {toggle(1), kCancel};
  const standin::RunResult run = host.activate(*module, setup);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.transcript.empty()) << testkit::joined(run.transcript);
  // Each service under each of its names, newest first: 7.5 gives the last, its own.
  std::vector<std::string> lookups;
  // The name lists end in a null pointer. Services are taken in table order and names in list
  // order, and the log must open with the same lines in the same order.
  for (const LWServiceNames &row : kLWServiceNames)
    for (const char *const *name = row.names; *name != nullptr; ++name)
      lookups.push_back("GlobalFunc(\"" + std::string(*name) + "\", 0)");
  // Keeps begin() + lookups.size() inside the log in the comparison that follows.
  ASSERT_GE(run.callLog.size(), lookups.size());
  EXPECT_EQ(testkit::joined(std::vector<std::string>(run.callLog.begin(),
                                                     run.callLog.begin() + lookups.size())),
            testkit::joined(lookups));
  // After the lookups, the panel alone: no item, object or interface call.
  for (std::size_t i = lookups.size(); i < run.callLog.size(); ++i) {
    const std::string &line = run.callLog[i];
    EXPECT_TRUE(line.rfind("LWPanelFuncs.", 0) == 0 || line.rfind("LWControl.", 0) == 0) << line;
  }
  ASSERT_EQ(run.panels.size(), 1u);
  EXPECT_TRUE(run.panels[0].destroyed);
  EXPECT_EQ(run.panels[0].opens, 1);
  EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
  EXPECT_TRUE(run.rejections.empty());
  // The scene is as it was.
  EXPECT_EQ(
      host.scene().items[static_cast<std::size_t>(testkit::item(host.scene(), "Foot_G"))].name,
      "Foot_G");
}

TEST(Activation, NoPanelOrNoControlMeansNoRun) {
  // The one module serves both refused passes and the last panel, so an option changed in it by a
  // pass would still be changed at the end.
  auto module = testkit::loadModule();
  for (const bool refuseControls : {false, true}) {
    standin::Host host(testkit::chainScene({{"Hip", -1}}));
    standin::RunSetup setup;
    // Exactly one thing is refused in a pass: first the panel itself, then, with the panel
    // granted, its controls.
    setup.refusePanel = !refuseControls;
    setup.refuseControls = refuseControls;
    // The script asks for goalAtEachTip off. Were it carried out in either pass, the last panel
    // would not show every control at 1.
    setup.panelScript = testkit::scriptFor({{"goalAtEachTip", false}});
    const standin::RunResult run = host.activate(*module, setup);
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(run.transcript.empty());
    EXPECT_TRUE(linesStartingWith(run.callLog, "LWPanelFuncs.open").empty());
    EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
    if (refuseControls) {
      // The half-built panel is handed back at once.
      ASSERT_EQ(run.panels.size(), 1u);
      EXPECT_TRUE(run.panels[0].destroyed);
    } else {
      // No panel was made in this pass, so there is nothing that could be handed back.
      EXPECT_TRUE(linesStartingWith(run.callLog, "LWPanelFuncs.destroy").empty());
    }
  }
  // The options are untouched: a later panel still shows them all on.
  standin::Host host(testkit::chainScene({{"Hip", -1}}));
  standin::RunSetup setup;
  setup.panelScript = {kCancel};
  const standin::RunResult run = host.activate(*module, setup);
  ASSERT_EQ(run.panels.size(), 1u);
  for (const standin::ControlRecord &control : run.panels[0].controls) {
    EXPECT_EQ(control.value, 1) << control.label;
  }
}

TEST(RunDriver, NothingSelectedGivesOnlyEditObjects) {
  auto module = testkit::loadModule();
  standin::Scene withLight = testkit::chainScene({{"Hip", -1}});
  const standin::Handle light = withLight.addLight("Light");
  const standin::Handle bone = testkit::item(withLight, "Hip");
  // None of the three selections holds an object: nothing, a light, and a bone with a light. A
  // selected bone does not bring in the object it belongs to.
  for (const std::vector<standin::Handle> &selection :
       {std::vector<standin::Handle>{}, {light}, {bone, light}}) {
    standin::Scene scene = withLight;
    scene.selection = selection;
    standin::Host host(scene);
    const standin::RunResult run = testkit::runRig(host, *module);
    EXPECT_EQ(run.result, 0);
    // joined ends each line with a newline, so this is a transcript of one command, with no object
    // selected again after it.
    EXPECT_EQ(testkit::joined(run.transcript), "EditObjects\n");
    EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
  }
}

TEST(RunDriver, ObjectsInSelectionOrderEachFinishedBeforeTheNext) {
  auto module = testkit::loadModule();
  standin::Scene scene;
  const standin::Handle first = scene.addObject("First");
  const standin::Handle second = scene.addObject("Second");
  scene.addBone(first, "A");
  const standin::Handle b = scene.addBone(second, "B");
  scene.items[static_cast<std::size_t>(b)].position = {1, 2, 3};
  // A bone, then the second object, then the first: the snapshot keeps the objects' order.
  scene.selection = {b, second, first};
  standin::Host host(scene);
  const standin::RunResult run = testkit::runRig(host, *module, {{"processSkelegons", false}});
  ASSERT_TRUE(run.rejections.empty())
      << run.rejections[0].command << ": " << run.rejections[0].reason;
  EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);

  const standin::Scene &after = host.scene();
  const std::string firstId = testkit::hex(after.idOf(first));
  const std::string secondId = testkit::hex(after.idOf(second));
  const auto &t = run.transcript;
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), "SelectItem " + secondId);
  // The first match counts: had Second's work selected First anywhere earlier, the line before the
  // match would not be the command that closes Second's last phase.
  const auto startOfFirst = std::find(t.begin(), t.end(), "SelectItem " + firstId);
  ASSERT_NE(startOfFirst, t.end());
  // The second object's last phase command comes right before the first object's start.
  EXPECT_EQ(*(startOfFirst - 1), "AutoConfirm 0");
  ASSERT_GE(t.size(), 3u);
  // The run ends with EditObjects and then one AddToSelection for each object, in selection order,
  // which puts Second before First although First was added to the scene earlier.
  EXPECT_EQ(t[t.size() - 3], "EditObjects");
  EXPECT_EQ(t[t.size() - 2], "AddToSelection " + secondId);
  EXPECT_EQ(t[t.size() - 1], "AddToSelection " + firstId);
  // Both objects are rigged: each bone has its goal null.
  for (const char *name : {"AGoal", "BGoal"}) {
    // Exactly one null of each name: neither missing nor made twice.
    EXPECT_EQ(testkit::items(after, name).size(), 1u) << name;
  }
  // The objects end selected, the bone of the old selection not re-added.
  EXPECT_TRUE(after.isSelected(first));
  EXPECT_TRUE(after.isSelected(second));
  EXPECT_FALSE(after.isSelected(b));
}

} // namespace
