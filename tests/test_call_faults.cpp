// A host whose calls fail one at a time: the Nth call of a record member gives 0 or null.
// The plug-in must neither crash nor misuse the host nor let a command land on an item it
// does not mean, whatever call fails; and the guards it keeps for a host that answers one
// walk otherwise than the one before are each reached here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_checks/run_invariants.h"
#include "tests/support/paths.h"
#include "tests/support/rig_run.h"

namespace {

using standin::CallFault;
using standin::RunResult;
using standin::RunSetup;
using standin::Scene;

using testkit::listed;
using testkit::runWith;

// The lookups an activation makes before the run, under 7.5: each service asked for under
// every name it has, newest first, down to 7.5's, the one given.
std::size_t lookupsAtTheStart() {
  std::size_t count = 0;
  for (const LWServiceNames &row : kLWServiceNames)
    for (const char *const *name = row.names; *name != nullptr; ++name)
      ++count;
  return count;
}

// The member of a call-log line: the text before its opening parenthesis.
std::string memberOf(const std::string &logLine) {
  return logLine.substr(0, logLine.find('('));
}

// How many calls of each member the run made, and where in the log each call stands.
std::map<std::string, std::vector<std::size_t>> callsOf(const RunResult &run) {
  std::map<std::string, std::vector<std::size_t>> calls;
  for (std::size_t i = 0; i < run.callLog.size(); ++i)
    calls[memberOf(run.callLog[i])].push_back(i);
  return calls;
}

// The number of calls of the member made before the log line at position.
std::size_t callsBefore(const RunResult &run, const std::string &member, std::size_t position) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < position && i < run.callLog.size(); ++i)
    n += memberOf(run.callLog[i]) == member;
  return n;
}

// The position of the nth (from 1) log line that starts with the text.
std::size_t nthLine(const RunResult &run, const std::string &start, int nth) {
  for (std::size_t i = 0; i < run.callLog.size(); ++i)
    if (run.callLog[i].rfind(start, 0) == 0 && --nth == 0)
      return i;
  ADD_FAILURE() << "no call " << start;
  return run.callLog.size();
}

std::size_t count(const std::vector<std::string> &lines, const std::string &start) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const auto &l) { return l.rfind(start, 0) == 0; }));
}

Scene example(const char *file) {
  return standin::loadSceneFile(testkit::sourceDir() + "/examples/" + file);
}

struct Sweep {
  const char *file;
  std::map<std::string, bool> options;
};

} // namespace

// Every member the plug-in calls, made to fail at its first, second, middle and last call of
// a clean run, and from its first call on: the activation ends as it should, and no command
// misuses the host or lands on an item the plug-in did not mean.
TEST(CallFaults, AnyFailingCallLeavesTheRunSound) {
  const Sweep sweeps[] = {
      {"character.json", {{"processSkelegons", false}}},
      {"character_skelegons.json", {}},
  };
  for (const Sweep &s : sweeps) {
    SCOPED_TRACE(s.file);
    const Scene before = example(s.file);
    const RunResult clean = runWith(before, {}, s.options);
    ASSERT_EQ(listed(standin::commandViolations(clean)), "");
    for (const auto &[member, positions] : callsOf(clean)) {
      // A rejected command is the rejection sweep's matter; a destroy gives nothing back, and
      // a record it did not free is the host's.
      if (member == "LWLayoutGeneric.evaluate" || member.ends_with(".destroy"))
        continue;
      const std::size_t calls = positions.size();
      std::set<std::size_t> nths = {1, 2, (calls + 1) / 2, calls};
      for (const std::size_t nth : nths) {
        for (const bool fromThenOn : {false, true}) {
          if (fromThenOn && nth != 1)
            continue;
          SCOPED_TRACE(member + " call " + std::to_string(nth) + (fromThenOn ? " on" : ""));
          RunSetup setup;
          setup.callFaults = {CallFault{member, nth, fromThenOn}};
          const RunResult run = runWith(before, setup, s.options);
          // A polygon whose points the host does not give is skipped, never read further.
          EXPECT_EQ(listed(standin::commandViolations(run)), "");
          // Without a service the activation ends at once; else it runs to its end, where it
          // selects the objects again (none, when the selection was not read).
          if (member == "GlobalFunc" && run.result == 2) {
            EXPECT_TRUE(run.transcript.empty());
          } else {
            EXPECT_EQ(run.result, 0);
            if (!run.transcript.empty()) {
              const std::string &last = run.transcript.back();
              EXPECT_TRUE(last.rfind("AddToSelection ", 0) == 0 || last == "EditObjects") << last;
            }
          }
        }
      }
    }
  }
}

// The bone table's two walks of an object's bones, answered otherwise the second time.
TEST(CallFaults, BoneWalksThatDisagree) {
  const Scene before = testkit::chainScene(
      {{"Hip", -1}, {"Spine", 0}, {"Chest", 1}, {"Neck", 2}, {"Head", 3}}, "Body");
  const std::map<std::string, bool> options = {{"processSkelegons", false}};
  const RunResult clean = runWith(before, {}, options);
  const std::size_t secondWalk = nthLine(clean, "LWItemInfo.first(3, 10000000)", 2);
  const std::size_t nextsBefore = callsBefore(clean, "LWItemInfo.next", secondWalk);
  ASSERT_EQ(nextsBefore, 5u); // the first walk: four bones after Hip, then the end

  struct Case {
    const char *what;
    CallFault fault;
    std::size_t controllers; // bones that got IK controllers in the first walk
    std::size_t goals;       // goal nulls the table's bones got
  };
  const Case cases[] = {
      // The second walk ends after Spine: the table holds Hip and Spine alone, and no entry
      // is left in its made state for a command to name.
      {"fewer bones the second time", {"LWItemInfo.next", nextsBefore + 2}, 5, 2},
      // The first walk ends after Spine: the table has room for two, and the second walk,
      // which finds all five, fills no more than that.
      {"more bones the second time", {"LWItemInfo.next", 2}, 2, 2},
      // A name the host does not give is an empty name; every bone still gets its goal.
      {"a bone without a name", {"LWItemInfo.name", 1}, 5, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup setup;
    setup.callFaults = {c.fault};
    Scene after;
    const RunResult run = runWith(before, setup, options, &after);
    EXPECT_EQ(listed(standin::commandViolations(run)), "");
    EXPECT_TRUE(run.rejections.empty()) << run.rejections.front().command;
    EXPECT_EQ(count(run.transcript, "HController 3"), c.controllers);
    EXPECT_EQ(count(run.transcript, "AddNull "), c.goals);
    EXPECT_EQ(run.transcript.back(), "AddToSelection 10000000");
  }
}

// The skelegon scan's two passes over the polygons, answered otherwise the second time.
TEST(CallFaults, SkelegonPassesThatDisagree) {
  const Scene before = example("character_skelegons.json");
  const RunResult clean = runWith(before, {}, {});
  const std::size_t secondScan = nthLine(clean, "LWMeshInfo.scanPolys(", 2);
  const std::size_t typesBefore = callsBefore(clean, "LWMeshInfo.polType", secondScan);
  // Each pass asks every polygon's type once, in order: the first skelegon's call in a pass.
  const auto &polygons = before.items[static_cast<std::size_t>(before.objects[0])].mesh->polygons;
  const auto firstBone = static_cast<std::size_t>(
      std::find_if(polygons.begin(), polygons.end(),
                   [](const standin::Polygon &p) {
                     return p.type == standin::kBoneType && p.points.size() == 2;
                   }) -
      polygons.begin());
  ASSERT_EQ(typesBefore, polygons.size());
  const std::size_t bones = count(clean.transcript, "AddBone ");
  ASSERT_GT(bones, 10u);

  struct Case {
    const char *what;
    CallFault fault;
  };
  const Case cases[] = {
      // The counting pass misses a skelegon that the filling pass then finds: the table,
      // sized by the count, takes no more than it holds.
      {"more skelegons the second time", {"LWMeshInfo.polType", firstBone + 1}},
      // The filling pass misses one: the entry it did not reach is not converted unfilled.
      {"fewer skelegons the second time", {"LWMeshInfo.polType", typesBefore + firstBone + 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup setup;
    setup.callFaults = {c.fault};
    Scene after;
    const RunResult run = runWith(before, setup, {}, &after);
    EXPECT_EQ(listed(standin::commandViolations(run)), "");
    EXPECT_TRUE(run.rejections.empty()) << run.rejections.front().command;
    EXPECT_EQ(count(run.transcript, "AddBone "), bones - 1);
    EXPECT_EQ(count(run.transcript, "AddBone Bone"), 0u) << "an unfilled entry was converted";
    for (const std::string &t : run.transcript)
      EXPECT_NE(t, "AddBone ") << "an unfilled entry was converted";
  }
}

// Where the plug-in looks the interface record up again for the selection as it is now, and
// the host gives none: the run falls back on the record it has (the selection at the start)
// or on walking the items' flags, and builds the same rig with the same commands.
TEST(CallFaults, FreshLookupsThatGiveNothing) {
  struct Case {
    const char *what;
    const char *file;
    bool parentInPlace;
    CallFault fault;
  };
  // The activation looks up its five records first; the run's own lookups follow.
  const std::size_t first = lookupsAtTheStart() + 1;
  const Case cases[] = {
      {"the selection at the start", "character.json", true, {"GlobalFunc", first}},
      {"every goal bone's and goal null's",
       "character.json",
       true,
       {"GlobalFunc", first + 1, true}},
      {"the conversion's goal searches",
       "character_skelegons.json",
       true,
       {"GlobalFunc", first + 1, true}},
      {"Parent In Place after switching it", "character.json", false, {"GlobalFunc", first + 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Scene before = example(c.file);
    before.parentInPlace = c.parentInPlace;
    const std::map<std::string, bool> options = {
        {"processSkelegons", std::string(c.file) != "character.json"}};
    Scene cleanAfter, after;
    const RunResult clean = runWith(before, {}, options, &cleanAfter);
    RunSetup setup;
    setup.callFaults = {c.fault};
    const RunResult run = runWith(before, setup, options, &after);
    ASSERT_NE(count(run.callLog, "GlobalFunc: call"), 0u) << "no lookup was made to fail";
    EXPECT_EQ(listed(standin::commandViolations(run)), "");
    EXPECT_EQ(testkit::joined(run.transcript), testkit::joined(clean.transcript));
    EXPECT_EQ(standin::writeScene(after), standin::writeScene(cleanAfter));
  }
}

// A host that shows no selection at all after "AddChildBone" and "AddNull" (no fresh record,
// no item flagged selected): each bone keeps its own goal, and the goals are set to none,
// as the plug-in says it does when it cannot find what it added.
TEST(CallFaults, AddedItemsThatCannotBeFound) {
  const Scene before = testkit::chainScene({{"Hip", -1}, {"Spine", 0}}, "Body");
  RunSetup setup;
  setup.callFaults = {{"GlobalFunc", lookupsAtTheStart() + 2, true},
                      {"LWInterfaceInfo.itemFlags", 1, true}};
  Scene after;
  const RunResult run = runWith(before, setup, {{"processSkelegons", false}}, &after);
  EXPECT_EQ(listed(standin::commandViolations(run)), "");
  EXPECT_TRUE(run.rejections.empty()) << run.rejections.front().command;
  // The goals go to the bones themselves (not to goal bones), and name no null.
  EXPECT_EQ(count(run.transcript, "AddChildBone "), 2u);
  EXPECT_EQ(count(run.transcript, "GoalItem 00000000"), 2u);
  const std::set<std::string> bones = {
      "SelectItem " + testkit::hex(after.idOf(testkit::item(after, "Hip"))),
      "SelectItem " + testkit::hex(after.idOf(testkit::item(after, "Spine")))};
  std::string selected;
  std::set<std::string> holders;
  for (const std::string &line : run.transcript) {
    if (line.rfind("SelectItem ", 0) == 0)
      selected = line;
    if (line == "GoalItem 00000000")
      holders.insert(selected);
  }
  EXPECT_EQ(holders, bones);
}
