// What the real host does that a lenient stand-in would let pass: toggles that flip a state
// the scene already has, Parent In Place off, names the host would ask the animator for,
// and a record whose selection is that of its lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_checks/random_scene.h"
#include "run_checks/run_invariants.h"
#include "tests/support/paths.h"
#include "tests/support/rig_check.h"
#include "tests/support/rig_run.h"
#include "tests/support/skelegon_checks.h"

namespace {

using standin::Handle;
using standin::ItemType;
using standin::RunResult;
using standin::Scene;

struct HostKind {
  bool boneInfo = true;               // gives "LW Bone Info 3"
  bool addedBonesActive = false;      // its AddBone makes active bones
  std::set<std::size_t> reject;       // commands it rejects, from 1
  bool clearsDescendants = false;     // its ClearSelected deletes descendants too
  bool numbersBonesOtherwise = false; // it numbers added bones from a counter
};

HostKind withoutBoneInfo() {
  HostKind kind;
  kind.boneInfo = false;
  return kind;
}

HostKind makingActiveBones() {
  HostKind kind;
  kind.addedBonesActive = true;
  return kind;
}

RunResult runWith(const Scene &before, const std::map<std::string, bool> &options,
                  const HostKind &kind, Scene &after) {
  standin::RunSetup setup;
  if (!kind.boneInfo)
    setup.withheldServices.insert("LW Bone Info 3");
  setup.addedBonesActive = kind.addedBonesActive;
  setup.rejectCommands = kind.reject;
  setup.clearsDescendants = kind.clearsDescendants;
  setup.numbersBonesOtherwise = kind.numbersBonesOtherwise;
  return testkit::runWith(before, setup, options, &after);
}

Scene example(const std::string &file) {
  return standin::loadSceneFile(testkit::sourceDir() + "/examples/" + file);
}

using testkit::listed;

void expectRunChecks(const Scene &before, const RunResult &run, const Scene &after,
                     const standin::RunOptionsSeen &seen) {
  EXPECT_EQ(listed(standin::commandViolations(run)), "");
  EXPECT_EQ(listed(standin::rigViolations(before, run, after, seen)), "");
}

std::size_t count(const std::vector<std::string> &lines, const std::string &line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Whether the transcript selects the item and toggles its active flag right after.
bool toggledActive(const std::vector<std::string> &lines, standin::ItemId id) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "SelectItem " + testkit::hex(id) && lines[i + 1] == "BoneActive")
      return true;
  return false;
}

// Hip, Thigh and Foot in a chain, Tail_I under Hip, Ear_I and Arm on their own.
Scene stateScene() {
  return testkit::chainScene(
      {{"Hip", -1}, {"Thigh", 0}, {"Foot", 1}, {"Tail_I", 0}, {"Ear_I", -1}, {"Arm", -1}});
}

// The scenes of the examples and the fixtures, by file name; a folder without one fails.
std::vector<std::string> everyScene() {
  std::vector<std::string> paths;
  for (const char *dir : {"/examples", "/tests/fixtures/scenes"}) {
    const std::size_t before = paths.size();
    for (const auto &entry : std::filesystem::directory_iterator(testkit::sourceDir() + dir))
      if (entry.path().extension() == ".json")
        paths.push_back(entry.path().string());
    if (paths.size() == before)
      ADD_FAILURE() << "no JSON scene in " << testkit::sourceDir() + dir;
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A host whose "ClearSelected" deletes a dummy's descendants, one that numbers added bones
// from a counter, and both: every example and fixture ends with the scene of today's host,
// with no run check failing on any of them, and the converted rigs with their parents and
// goals.
TEST(RealHost, EveryHostVariantBuildsTheSameRig) {
  HostKind clearing, numbering, both;
  clearing.clearsDescendants = true;
  numbering.numbersBonesOtherwise = true;
  both.clearsDescendants = both.numbersBonesOtherwise = true;
  const std::vector<std::string> scenes = everyScene();
  ASSERT_FALSE(scenes.empty());
  for (const std::string &path : scenes) {
    for (const bool inPlugin : {true, false}) {
      SCOPED_TRACE(path + (inPlugin ? "" : " (host conversion)"));
      const Scene before = standin::loadSceneFile(path);
      const std::map<std::string, bool> options = {{"convertSkelegonsInPlugin", inPlugin}};
      standin::RunOptionsSeen seen;
      seen.convertSkelegonsInPlugin = inPlugin;
      Scene todayAfter;
      const RunResult today = runWith(before, options, {}, todayAfter);
      EXPECT_EQ(listed(standin::commandViolations(today)), "");
      EXPECT_EQ(listed(standin::rigViolations(before, today, todayAfter, seen)), "");
      for (const HostKind &kind : {clearing, numbering, both}) {
        SCOPED_TRACE(std::string(kind.clearsDescendants ? "clears descendants " : "") +
                     (kind.numbersBonesOtherwise ? "numbers otherwise" : ""));
        Scene after;
        const RunResult run = runWith(before, options, kind, after);
        EXPECT_EQ(listed(standin::commandViolations(run)), "");
        EXPECT_EQ(listed(standin::rigViolations(before, run, after, seen)), "");
        EXPECT_EQ(standin::writeScene(after), standin::writeScene(todayAfter));
        if (!kind.numbersBonesOtherwise) {
          EXPECT_EQ(testkit::joined(run.transcript), testkit::joined(today.transcript));
        }
      }
    }
  }
}

// What hangs on a dummy survives a host that deletes descendants: the goal null under
// Arm_F, the nested dummies' D and DGoal, a null (with a null of its own) the animator
// parented to a dummy; each ends under the nearest ancestor that stays.
TEST(RealHost, WhatHangsOnADummyOutlivesIt) {
  struct Case {
    const char *file;
    std::vector<std::pair<std::string, std::string>> parents; // item, its parent after
  };
  const Case cases[] = {
      {"rig_goals_dummy.json", {{"Hand", "Body"}, {"HandGoal", "Body"}}},
      {"rig_dummies_nested.json", {{"D", "A"}, {"DGoal", "A"}}},
      {"rig_dummy_holds_null.json",
       {{"Hand", "Body"}, {"HandGoal", "Body"}, {"Sword", "Body"}, {"Scabbard", "Sword"}}},
  };
  HostKind clearing;
  clearing.clearsDescendants = true;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const Scene before = standin::loadSceneFile(testkit::sceneFixturePath(c.file));
    Scene after;
    const RunResult run = runWith(before, {}, clearing, after);
    testkit::expectCleanRun(run);
    expectRunChecks(before, run, after, {});
    for (const auto &[name, parent] : c.parents) {
      const std::vector<Handle> found = testkit::items(after, name);
      ASSERT_EQ(found.size(), 1u) << name;
      EXPECT_EQ(testkit::parentName(after, found[0]), parent) << name;
    }
  }
}

// The run checks see what a host that deletes descendants takes with a dummy cleared
// without moving anything first.
TEST(RealHost, RunChecksSeeAnItemLostWithADummy) {
  const Scene before =
      standin::loadSceneFile(testkit::sceneFixturePath("rig_dummy_holds_null.json"));
  standin::Host lossy(before);
  standin::RunSetup setup;
  setup.clearsDescendants = true;
  setup.panelScript = {{standin::PanelStep::Kind::Cancel, 0, 0}};
  lossy.activate(testkit::sharedModule(), setup); // the host keeps its set-up
  const standin::ItemId arm = before.idOf(testkit::item(before, "Arm_F"));
  for (const std::string &command : std::vector<std::string>{
           "AutoConfirm 1", "SelectItem " + testkit::hex(arm), "ClearSelected"})
    ASSERT_EQ(lossy.evaluate(command), 1) << command;
  const std::string found =
      listed(standin::rigViolations(before, lossy.record(), lossy.scene(), {}));
  EXPECT_NE(found.find("item 'Sword' is gone"), std::string::npos) << found;
  EXPECT_NE(found.find("item 'Hand' is gone"), std::string::npos) << found;
}

} // namespace

// Each bone holds its own goal; Foot solves full-time already and Tail_I is inactive. The
// host tells both, so neither toggle goes to them; without the bone record "BoneActive" goes
// out blind, while full-time IK is still read from the item record.
TEST(RealHost, TogglesAreSentOnlyWhereTheyChangeTheState) {
  const auto options = testkit::optionsWith({{"insertGoalBones", false}});
  const Scene fresh = stateScene();
  Scene before = fresh;
  before.items[testkit::item(before, "Foot")].fullTimeIK = true;
  before.items[testkit::item(before, "Tail_I")].active = false;
  const standin::ItemId tail = before.idOf(testkit::item(before, "Tail_I"));
  const standin::ItemId ear = before.idOf(testkit::item(before, "Ear_I"));

  Scene after;
  const RunResult run = runWith(before, options, {}, after);
  testkit::expectCleanRun(run);
  expectRunChecks(before, run, after, {});
  std::size_t holders = 0;
  for (const std::string name : {"Hip", "Thigh", "Foot", "Arm"}) {
    const standin::Item &bone = after.items[testkit::item(after, name)];
    EXPECT_NE(bone.goal, standin::kNoItem) << name;
    EXPECT_TRUE(bone.fullTimeIK) << name;
    ++holders;
  }
  EXPECT_EQ(count(run.transcript, "FullTimeIK"), holders - 1);
  EXPECT_FALSE(after.items[testkit::item(after, "Tail")].active);
  EXPECT_FALSE(after.items[testkit::item(after, "Ear")].active);
  EXPECT_FALSE(toggledActive(run.transcript, tail));
  EXPECT_TRUE(toggledActive(run.transcript, ear));

  Scene blindAfter, freshAfter;
  const RunResult blind = runWith(before, options, withoutBoneInfo(), blindAfter);
  const RunResult asFresh = runWith(fresh, options, withoutBoneInfo(), freshAfter);
  testkit::expectCleanRun(blind);
  // Without the bone record the "_I" toggle goes out blind, as for a fresh scene; full-time
  // IK is read from the item record, which every host gives.
  EXPECT_TRUE(toggledActive(blind.transcript, tail));
  EXPECT_EQ(count(blind.transcript, "FullTimeIK"), holders - 1);
  EXPECT_EQ(count(asFresh.transcript, "FullTimeIK"), holders);
  EXPECT_TRUE(blindAfter.items[testkit::item(blindAfter, "Foot")].fullTimeIK);
}

// The plug-in's conversion activates each bone it adds only when the host made it inactive.
TEST(RealHost, BonesAddedActiveByTheHostStayActive) {
  const Scene before = example("character_skelegons.json");
  const std::map<std::string, bool> options = {{"deactivateFlagged", false}};
  standin::RunOptionsSeen seen;
  seen.convertSkelegonsInPlugin = true;
  seen.deactivateFlagged = false;
  seen.addedBonesActive = true;
  Scene after;
  const RunResult run = runWith(before, options, makingActiveBones(), after);
  testkit::expectCleanRun(run);
  expectRunChecks(before, run, after, seen);
  const Handle object = after.objects.front();
  ASSERT_FALSE(after.items[object].bones.empty());
  for (const Handle bone : after.items[object].bones)
    EXPECT_TRUE(after.items[bone].active) << after.items[bone].name;
  EXPECT_EQ(count(run.transcript, "BoneActive"), 0u);

  // A host that makes inactive bones, with or without the bone record: the run of old.
  Scene a, b;
  const RunResult told = runWith(before, options, {}, a);
  const RunResult blind = runWith(before, options, withoutBoneInfo(), b);
  EXPECT_EQ(testkit::joined(told.transcript), testkit::joined(blind.transcript));
  EXPECT_EQ(standin::writeScene(a), standin::writeScene(b));
}

// With Parent In Place off the run switches it on before its first command and back after
// its last, so that goal nulls, converted bones and the children of dummies land where they
// land with it on: the same transcript between the two toggles, the same scene after.
TEST(RealHost, ParentInPlaceOffGivesTheSameRigAndIsSwitchedBack) {
  const struct {
    const char *what;
    Scene scene;
    std::map<std::string, bool> options;
  } cases[] = {
      {"character with dummies", example("character.json"), testkit::optionsWith()},
      {"plug-in conversion", example("character_skelegons.json"), {}},
      {"host conversion",
       example("character_skelegons.json"),
       {{"convertSkelegonsInPlugin", false}}},
      {"nested dummies", testkit::fixtureScene("rig_dummies_nested.json"), testkit::optionsWith()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Scene on = c.scene, off = c.scene;
    on.parentInPlace = true;
    off.parentInPlace = false;
    Scene onAfter, offAfter;
    const RunResult withOn = runWith(on, c.options, {}, onAfter);
    const RunResult withOff = runWith(off, c.options, {}, offAfter);
    testkit::expectCleanRun(withOff);
    std::vector<std::string> expected = {"ParentInPlace"};
    expected.insert(expected.end(), withOn.transcript.begin(), withOn.transcript.end());
    expected.push_back("ParentInPlace");
    EXPECT_EQ(testkit::joined(withOff.transcript), testkit::joined(expected));
    EXPECT_FALSE(offAfter.parentInPlace);
    Scene compared = offAfter;
    compared.parentInPlace = true;
    EXPECT_EQ(standin::writeScene(compared), standin::writeScene(onAfter));
    standin::RunOptionsSeen seen;
    seen.convertSkelegonsInPlugin = c.options.count("processSkelegons") == 0 &&
                                    c.options.count("convertSkelegonsInPlugin") == 0;
    expectRunChecks(off, withOff, offAfter, seen);
  }
}

// A toggle that did not take is not sent back; a run with no object to work on sends none.
TEST(RealHost, ParentInPlaceIsSwitchedBackOnlyWhenItWasSwitched) {
  Scene before = example("leg.json");
  before.parentInPlace = false;
  Scene after;
  HostKind refusing;
  refusing.reject = {1};
  const RunResult refused = runWith(before, testkit::optionsWith(), refusing, after);
  ASSERT_FALSE(refused.transcript.empty());
  EXPECT_EQ(refused.transcript.front(), "ParentInPlace");
  EXPECT_EQ(count(refused.transcript, "ParentInPlace"), 1u);
  EXPECT_FALSE(after.parentInPlace);

  before.selection = {before.addLight("Key")};
  const RunResult nothing = runWith(before, testkit::optionsWith(), {}, after);
  EXPECT_EQ(nothing.transcript, std::vector<std::string>{"EditObjects"});
  EXPECT_FALSE(after.parentInPlace);
}

// The host would stop the run with a requester for an empty name: a skelegon is named by
// its "PART" tag, else its "BONE" tag, else "Bone"; a bone whose name is only a flag keeps it.
TEST(RealHost, NamesTheHostCanTake) {
  const Scene before = testkit::fixtureScene("skel_names.json");
  Scene after;
  const RunResult run = runWith(before, {}, {}, after);
  testkit::expectCleanRun(run);
  std::vector<std::string> added;
  for (const std::string &line : run.transcript)
    if (line.rfind("AddBone ", 0) == 0)
      added.push_back(line.substr(8));
  EXPECT_EQ(added, (std::vector<std::string>{"Hip", "Thigh", "Shin", "Foot", "Bone", "Bone"}));
  EXPECT_EQ(
      testkit::boneNames(after, testkit::item(after, "Names", ItemType::Object)),
      (std::vector<std::string>{"Hip", "Thigh", "Shin", "Foot", "Bone", "Bone", "HipGoalBone",
                                "ThighGoalBone", "ShinGoalBone", "FootGoalBone", "BoneGoalBone"}));
  // The empty "BNWT" tag gives no weight map, as no tag does.
  EXPECT_EQ(count(run.transcript, "BoneWeightMapName "), 0u);
  for (const Handle bone : after.items[testkit::item(after, "Names", ItemType::Object)].bones)
    EXPECT_FALSE(after.items[bone].weightMap.has_value()) << after.items[bone].name;
  // Of the flagged bones only Leg_N is renamed; "_G" still gets its goal.
  const std::vector<std::string> renames = [&] {
    std::vector<std::string> out;
    for (const std::string &line : run.transcript)
      if (line.rfind("Rename", 0) == 0)
        out.push_back(line);
    return out;
  }();
  EXPECT_EQ(renames, std::vector<std::string>{"Rename Leg"});
  EXPECT_NE(testkit::item(after, "_G"), standin::kNoItem);
  EXPECT_NE(testkit::item(after, "_I (2)"), standin::kNoItem);
  EXPECT_NE(after.items[testkit::item(after, "GoalBone")].goal, standin::kNoItem);
  standin::RunOptionsSeen seen;
  seen.convertSkelegonsInPlugin = true;
  expectRunChecks(before, run, after, seen);
}

// Random scenes, options and hosts (added bones active or not, the bone record given or
// not, Parent In Place on or off, bones already inactive or in full-time IK): every promise
// of the run checks holds.
TEST(RealHost, RandomScenesKeepEveryPromise) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    standin::Choices choose = standin::seededChoices(seed);
    const Scene before = standin::randomScene(choose);
    std::map<std::string, bool> options;
    for (const std::string &name : testkit::optionNames())
      options[name] = choose.between(0, 3) != 0;
    HostKind kind;
    kind.boneInfo = choose.between(0, 3) != 0;
    kind.addedBonesActive = choose.between(0, 1) != 0;
    kind.clearsDescendants = choose.between(0, 1) != 0;
    kind.numbersBonesOtherwise = choose.between(0, 1) != 0;
    Scene after;
    const RunResult run = runWith(before, options, kind, after);
    standin::RunOptionsSeen seen;
    seen.floatingDummies = options["floatingDummies"];
    seen.deactivateFlagged = options["deactivateFlagged"];
    seen.fullTimeIK = options["fullTimeIK"];
    seen.convertSkelegonsInPlugin =
        options["processSkelegons"] && options["convertSkelegonsInPlugin"];
    seen.boneStateKnown = kind.boneInfo;
    seen.addedBonesActive = kind.addedBonesActive;
    ASSERT_EQ(listed(standin::commandViolations(run)), "");
    ASSERT_EQ(listed(standin::rigViolations(before, run, after, seen)), "");
  }
}
