// A host that fails: every command of a run rejected in turn, services withheld, no panel,
// no controls, no meshes. The plug-in must neither crash nor let a command land on another
// item than it means, and must lose no bone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "host/runtime/commands.h"
#include "run_checks/run_invariants.h"
#include "tests/support/paths.h"
#include "tests/support/rig_run.h"

namespace {

using standin::Handle;
using standin::ItemType;
using standin::RunResult;
using standin::RunSetup;
using standin::Scene;

struct Example {
  const char *file;
  bool processSkelegons = false;
  bool convertInPlugin = false;
};

const Example kExamples[] = {
    {.file = "character.json"},
    {.file = "character_skelegons.json", .processSkelegons = true, .convertInPlugin = true},
    {.file = "character_skelegons.json", .processSkelegons = true},
    {.file = "leg.json"},
    {.file = "two_objects.json"},
};

std::string describe(const Example &e) {
  return std::string(e.file) +
         (e.processSkelegons ? (e.convertInPlugin ? " (plug-in conversion)" : " (host conversion)")
                             : "");
}

std::map<std::string, bool> optionsFor(const Example &e) {
  return {{"processSkelegons", e.processSkelegons},
          {"convertSkelegonsInPlugin", e.convertInPlugin}};
}

Scene exampleScene(const Example &e) {
  return standin::loadSceneFile(testkit::examplePath(e.file));
}

using testkit::listed;

// (subject, named) of every carried-out command of a kind, by identities shared between runs.
std::set<std::pair<std::string, std::string>> pairsOf(const RunResult &run, const std::string &kind,
                                                      std::size_t fromLine = 0) {
  std::set<std::pair<std::string, std::string>> out;
  for (std::size_t i = fromLine; i < run.transcript.size(); ++i)
    if (run.effects[i].done && run.transcript[i].rfind(kind + " ", 0) == 0)
      out.emplace(run.effects[i].subjectIdentity, run.effects[i].namedIdentity);
  return out;
}

// The checks hold on every shipped example when nothing fails, so that a sweep that finds
// none broken means something.
TEST(FaultInjection, InvariantsHoldOnTheExamples) {
  for (const Example &e : kExamples) {
    SCOPED_TRACE(describe(e));
    const Scene before = exampleScene(e);
    Scene after;
    const RunResult run = testkit::runWith(before, {}, optionsFor(e), &after);
    EXPECT_EQ(run.result, 0);
    EXPECT_GT(run.transcript.size(), 20u);
    EXPECT_EQ(listed(standin::commandViolations(run)), "");
    standin::RunOptionsSeen seen;
    seen.convertSkelegonsInPlugin = e.processSkelegons && e.convertInPlugin;
    EXPECT_EQ(listed(standin::rigViolations(before, run, after, seen)), "");
  }
}

// The checks themselves find what they are for: a clean run of the character, broken by hand.
TEST(FaultInjection, ChecksFindBrokenRuns) {
  const Example &e = kExamples[0];
  const Scene before = exampleScene(e);
  Scene clean;
  const RunResult run = testkit::runWith(before, {}, optionsFor(e), &clean);
  auto contains = [](const std::vector<std::string> &found, const std::string &text) {
    return std::any_of(found.begin(), found.end(),
                       [&](const std::string &f) { return f.find(text) != std::string::npos; });
  };

  RunResult broken = run;
  std::size_t select = 0;
  while (broken.transcript[select + 1] != "HController 3")
    ++select;
  broken.effects[select].done = false; // as if the host had rejected the selection
  broken.effects[select + 4].named = standin::kNoItem;
  broken.faults.push_back("evaluate given something else than data");
  broken.transcript.push_back("Rename ");
  broken.effects.emplace_back();
  broken.effects.back().row = standin::findCommand("Rename");
  const auto commands = standin::commandViolations(broken);
  EXPECT_TRUE(contains(commands, "'HController 3' acted on")) << listed(commands);
  EXPECT_TRUE(contains(commands, "'BController 3' acted on")) << listed(commands);
  EXPECT_TRUE(contains(commands, "names an item that does not exist")) << listed(commands);
  EXPECT_TRUE(contains(commands, "plug-in fault: evaluate")) << listed(commands);
  EXPECT_TRUE(contains(commands, "'Rename ' has no name")) << listed(commands);

  struct Tamper {
    const char *found;
    std::function<void(Scene &)> change;
  };
  const std::vector<Tamper> tampers = {
      {"floating dummy 'R_Shoulder_F' (now 'R_Shoulder') is left",
       [&](Scene &s) { s.items[testkit::item(before, "R_Shoulder_F")].alive = true; }},
      {"(now 'Tail') is still active",
       [&](Scene &s) { s.items[testkit::item(s, "Tail")].active = true; }},
      {"sits at",
       [](Scene &s) { s.items[testkit::item(s, "HeadGoal", ItemType::Object)].position.x += 1; }},
      {"goal holder 'HeadGoalBone' is not in full-time IK",
       [](Scene &s) { s.items[testkit::item(s, "HeadGoalBone")].fullTimeIK = false; }},
      {"Parent In Place ends off, but was on", [](Scene &s) { s.parentInPlace = false; }},
      {"goal null 'HeadGoal' is no bone's goal",
       [](Scene &s) {
         for (standin::Item &item : s.items)
           if (item.goal == testkit::item(s, "HeadGoal", ItemType::Object))
             item.goal = standin::kNoItem;
       }},
  };
  EXPECT_EQ(listed(standin::rigViolations(before, run, clean, {})), "");
  for (const Tamper &t : tampers) {
    Scene after = clean;
    t.change(after);
    const auto found = standin::rigViolations(before, run, after, {});
    EXPECT_TRUE(contains(found, t.found)) << t.found << " not among\n" << listed(found);
  }
}

// Each command of the run rejected in turn, as a host may reject any command.
TEST(FaultInjection, EveryCommandRejectedInTurn) {
  for (const Example &e : {kExamples[0], kExamples[1]}) {
    SCOPED_TRACE(describe(e));
    const Scene before = exampleScene(e);
    Scene reference;
    const RunResult clean = testkit::runWith(before, {}, optionsFor(e), &reference);
    const auto parents = pairsOf(clean, "ParentItem");
    const auto goals = pairsOf(clean, "GoalItem");
    std::set<std::pair<std::string, std::string>> fallbackGoals; // the bone holds its own goal
    for (const auto &[holder, null] : goals)
      if (const std::size_t under = holder.find("' under "); under != std::string::npos)
        fallbackGoals.emplace(holder.substr(under + 8), null);

    for (std::size_t n = 1; n <= clean.transcript.size(); ++n) {
      SCOPED_TRACE("command " + std::to_string(n) + " '" + clean.transcript[n - 1] + "' rejected");
      RunSetup setup;
      setup.rejectCommands = {n};
      Scene after;
      const RunResult run = testkit::runWith(before, setup, optionsFor(e), &after);
      ASSERT_EQ(run.result, 0);
      ASSERT_EQ(listed(standin::commandViolations(run)), "");
      ASSERT_FALSE(run.rejections.empty());
      EXPECT_EQ(run.rejections.front().index, n - 1);
      // A goal null may rightly find another parent when a bone above it was not made.
      for (const auto &pair : pairsOf(run, "ParentItem", n))
        ASSERT_TRUE(pair.first.rfind("null ", 0) == 0 || parents.count(pair) != 0)
            << pair.first << " was parented to " << pair.second
            << ", which the clean run never does";
      // Without one of the converted bones the chains, and so the goals, rightly differ.
      for (const auto &pair : pairsOf(run, "GoalItem", n))
        ASSERT_TRUE(e.processSkelegons || goals.count(pair) != 0 || fallbackGoals.count(pair) != 0)
            << pair.first << " got the goal " << pair.second << ", which the clean run never gives";
      if (!e.processSkelegons) {
        // Nothing is lost: every bone but a floating dummy is still there.
        for (std::size_t h = 0; h < before.items.size(); ++h) {
          const standin::Item &bone = before.items[h];
          if (bone.type != ItemType::Bone || !bone.alive)
            continue;
          const bool dummy =
              standin::nameFlagOf(bone.name) == 'F' && bone.parent != standin::kNoItem;
          ASSERT_TRUE(dummy || after.items[h].alive) << "bone '" << bone.name << "' was lost";
        }
      }
    }
  }
}

TEST(FaultInjection, HostFailuresOutsideCommands) {
  const Example &e = kExamples[1]; // skelegons, converted by the plug-in
  Scene before = exampleScene(e);
  // A bone the conversion would replace: without a mesh it must stay.
  const Handle old = before.addBone(before.objects.front(), "Old", true);
  struct Case {
    const char *what;
    RunSetup setup;
    std::int32_t result;
    bool commands;
  };
  std::vector<Case> cases;
  for (const char *service :
       {"LW Item Info 3", "LW Object Info 4", "LW Interface Info 3", "LWPanelServices"}) {
    RunSetup s;
    s.withheldServices = {service};
    cases.push_back({service, s, 2, false});
  }
  RunSetup noPanel;
  noPanel.refusePanel = true;
  cases.push_back({"no panel", noPanel, 0, false});
  RunSetup noControls;
  noControls.refuseControls = true;
  cases.push_back({"no controls", noControls, 0, false});
  RunSetup noMeshes;
  noMeshes.refuseMeshes = true;
  cases.push_back({"no meshes", noMeshes, 0, true});

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Scene after;
    const RunResult run = testkit::runWith(before, c.setup, optionsFor(e), &after);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.transcript.empty(), !c.commands);
    EXPECT_EQ(listed(standin::commandViolations(run)), "");
    for (const standin::PanelRecord &panel : run.panels)
      EXPECT_TRUE(panel.destroyed);
    EXPECT_TRUE(after.items[old].alive);
    if (!c.commands) {
      EXPECT_EQ(standin::writeScene(after), standin::writeScene(before));
    }
  }
}

} // namespace
