// The two ways a run converts skelegons, the plug-in's own and the host's "SkelegonsToBones",
// give the same rig; and the run driver's skelegon options choose between them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/paths.h"
#include "tests/support/rig_run.h"
#include "tests/support/skelegon_checks.h"

namespace {

using standin::Handle;
using standin::ItemId;
using testkit::hex;
using testkit::joined;

constexpr double kTolerance = 1e-6;
// A unit of the sixth decimal, and what binary fractions add to it.
constexpr double kPrintedTolerance = 1e-6 + 1e-12;
constexpr ItemId kFirstObject = 0x10000000;

// The bone's parent as its index among the object's bones, -1 for the object.
int parentIndex(const standin::Scene &scene, Handle bone) {
  const Handle parent = scene.items[static_cast<std::size_t>(bone)].parent;
  return parent == standin::kNoItem ? -1 : scene.items[static_cast<std::size_t>(parent)].index;
}

std::string nameOf(const standin::Scene &scene, Handle h) {
  return h == standin::kNoItem ? "" : scene.items[static_cast<std::size_t>(h)].name;
}

// The same bones in host order: names, hierarchy, world base and tip, rest length, weight
// map, active flag, and what the rig phases gave them (controllers, goals, full-time IK).
void expectSameBones(const standin::Scene &a, const standin::Scene &b, const std::string &object) {
  const Handle oa = testkit::item(a, object, standin::ItemType::Object);
  const Handle ob = testkit::item(b, object, standin::ItemType::Object);
  ASSERT_NE(oa, standin::kNoItem);
  ASSERT_NE(ob, standin::kNoItem);
  // The host names a bone by its "PART" tag alone; the plug-in never sends an empty name.
  std::vector<std::string> namesB = testkit::boneNames(b, ob);
  for (std::string &name : namesB)
    if (name.empty())
      name = "Bone";
  EXPECT_EQ(testkit::boneNames(a, oa), namesB) << object;
  const auto &bonesA = a.items[static_cast<std::size_t>(oa)].bones;
  const auto &bonesB = b.items[static_cast<std::size_t>(ob)].bones;
  ASSERT_EQ(bonesA.size(), bonesB.size()) << object;
  for (std::size_t i = 0; i < bonesA.size(); ++i) {
    const standin::Item &x = a.items[static_cast<std::size_t>(bonesA[i])];
    const standin::Item &y = b.items[static_cast<std::size_t>(bonesB[i])];
    const std::string what = object + " bone " + std::to_string(i) + " \"" + x.name + "\"";
    EXPECT_EQ(parentIndex(a, bonesA[i]), parentIndex(b, bonesB[i])) << what;
    const standin::Vec3 baseA = a.worldPosition(bonesA[i]), baseB = b.worldPosition(bonesB[i]);
    const standin::Vec3 tipA = a.tipWorldPosition(bonesA[i]), tipB = b.tipWorldPosition(bonesB[i]);
    EXPECT_LT(testkit::distance(baseA, baseB), kTolerance)
        << what << ": base " << testkit::text(baseA) << " and " << testkit::text(baseB);
    EXPECT_LT(testkit::distance(tipA, tipB), kTolerance)
        << what << ": tip " << testkit::text(tipA) << " and " << testkit::text(tipB);
    EXPECT_NEAR(x.restLength, y.restLength, kTolerance) << what;
    EXPECT_EQ(x.weightMap, y.weightMap) << what;
    EXPECT_EQ(x.active, y.active) << what;
    EXPECT_EQ(x.controllers, y.controllers) << what;
    EXPECT_EQ(nameOf(a, x.goal), nameOf(b, y.goal)) << what;
    EXPECT_EQ(x.fullTimeIK, y.fullTimeIK) << what;
  }
}

// The same objects (nulls included): names, parents, world positions. A goal null is placed
// by a "Position" text of six decimals, so each path puts it within half a unit of the last
// decimal of the true place, on each axis.
void expectSameObjects(const standin::Scene &a, const standin::Scene &b) {
  ASSERT_EQ(a.objects.size(), b.objects.size());
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    const Handle x = a.objects[i], y = b.objects[i];
    const std::string &name = a.items[static_cast<std::size_t>(x)].name;
    EXPECT_EQ(name, b.items[static_cast<std::size_t>(y)].name);
    EXPECT_EQ(testkit::parentName(a, x), testkit::parentName(b, y)) << name;
    const standin::Vec3 pa = a.worldPosition(x), pb = b.worldPosition(y);
    for (const auto &[u, v] :
         {std::pair{pa.x, pb.x}, std::pair{pa.y, pb.y}, std::pair{pa.z, pb.z}}) {
      EXPECT_LE(std::fabs(u - v), kPrintedTolerance)
          << name << ": " << testkit::text(pa) << " and " << testkit::text(pb);
    }
  }
}

// Two transcripts that say the same but for numbers a unit of the sixth decimal apart (the
// two conversions round differently: the plug-in's bones stand where six-decimal texts put
// them, the host's on the skelegon points). A zero may print with either sign then.
void expectSameCommands(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  ASSERT_EQ(a.size(), b.size());
  auto words = [](const std::string &line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == ' ') {
        out.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    }
    return out;
  };
  auto number = [](const std::string &word, double &value) {
    char *end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size() &&
           word.find('.') != std::string::npos;
  };
  int differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) {
      continue;
    }
    ++differing;
    const auto wa = words(a[i]), wb = words(b[i]);
    bool same = wa.size() == wb.size();
    for (std::size_t w = 0; same && w < wa.size(); ++w) {
      double x = 0.0, y = 0.0;
      same = wa[w] == wb[w] ||
             (number(wa[w], x) && number(wb[w], y) && std::fabs(x - y) <= kPrintedTolerance);
    }
    EXPECT_TRUE(same) << "line " << i << ": \"" << a[i] << "\" and \"" << b[i] << "\"";
  }
  // Only placements of goal nulls may differ so.
  EXPECT_LE(differing, 14);
}

// Two runs are compared at a time, so each keeps its own host.
class SkelegonPaths : public testkit::RigTest {
protected:
  struct Run {
    std::unique_ptr<standin::Host> host;
    standin::RunResult result;
  };
  static Run run(const std::string &file, const std::map<std::string, bool> &options) {
    return runHeld(testkit::fixtureScene(file), options);
  }
  static Run runHeld(standin::Scene scene, const std::map<std::string, bool> &options) {
    Run r;
    r.host = std::make_unique<standin::Host>(std::move(scene));
    r.result = testkit::runRig(*r.host, module(), options);
    return r;
  }
};

// Every object the fixtures hold with skelegons (and no bones, since the host's conversion
// adds to what is there while the plug-in's replaces it).
TEST_F(SkelegonPaths, BothConversionsGiveTheSameBones) {
  const struct {
    const char *file;
    std::vector<std::string> objects;
  } cases[] = {
      {"skel_scan_order.json", {"Leg"}}, {"skel_shared_ends.json", {"Arm"}},
      {"skel_polygons.json", {"Tags"}},  {"skel_rotations.json", {"Dirs"}},
      {"skel_loops.json", {"Loops"}},    {"skel_character.json", {"Walker"}},
      {"skel_null.json", {"Empty"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const Run plugin = run(c.file, testkit::conversionOnly(true));
    const Run host = run(c.file, testkit::conversionOnly(false));
    testkit::expectCleanRun(plugin.result);
    testkit::expectCleanRun(host.result);
    for (const std::string &object : c.objects) {
      expectSameBones(plugin.host->scene(), host.host->scene(), object);
      // Equal, and right: each bone on its skelegon.
      const standin::Scene &scene = host.host->scene();
      const Handle o = testkit::item(scene, object, standin::ItemType::Object);
      const auto skelegons = testkit::skelegonsOf(scene, o);
      const auto &bones = scene.items[static_cast<std::size_t>(o)].bones;
      if (!skelegons.empty()) {
        ASSERT_EQ(bones.size(), skelegons.size()) << object;
      }
      for (const Handle b : bones) {
        const std::string &name = scene.items[static_cast<std::size_t>(b)].name;
        if (std::count_if(skelegons.begin(), skelegons.end(),
                          [&](const testkit::Skelegon &s) { return s.name == name; }) == 1) {
          testkit::expectBoneFromSkelegon(scene, b, testkit::skelegonNamed(skelegons, name));
        }
      }
    }
    expectSameObjects(plugin.host->scene(), host.host->scene());
  }
}

// With every option on, the rig phases see the same bones either way, so everything after
// the conversion is the same, and each goal null sits at the tip of its skelegon.
TEST_F(SkelegonPaths, FullRunBothWays) {
  const Run plugin = run("skel_character.json", {});
  const Run host = run("skel_character.json", {{"convertSkelegonsInPlugin", false}});
  testkit::expectCleanRun(plugin.result);
  testkit::expectCleanRun(host.result);
  const ItemId walker = kFirstObject + 1;
  const std::string again = "SelectItem " + hex(walker);
  auto afterConversion = [&](const std::vector<std::string> &transcript) {
    const auto first = std::find(transcript.begin(), transcript.end(), again);
    EXPECT_NE(first, transcript.end());
    const auto second =
        first == transcript.end() ? first : std::find(first + 1, transcript.end(), again);
    EXPECT_NE(second, transcript.end());
    return std::vector<std::string>(second, transcript.end());
  };
  const auto rigPlugin = afterConversion(plugin.result.transcript);
  const auto rigHost = afterConversion(host.result.transcript);
  EXPECT_GT(rigPlugin.size(), 100u);
  expectSameCommands(rigPlugin, rigHost);
  expectSameBones(plugin.host->scene(), host.host->scene(), "Walker");
  expectSameObjects(plugin.host->scene(), host.host->scene());

  const struct {
    const char *null, *skelegon;
  } goals[] = {
      {"HipGoal", "Hip"},       {"SpineGoal", "Spine (1)"}, {"NeckGoal", "Neck"},
      {"LThighGoal", "LThigh"}, {"LShinGoal", "LShin"},     {"LFootGoal", "LFoot_G"},
      {"RThighGoal", "RThigh"}, {"RShinGoal", "RShin"},     {"RFootGoal", "RFoot_G"},
      {"LArmGoal", "LArm"},     {"LHandGoal", "LHand"},     {"RArmGoal", "RArm"},
      {"RHandGoal", "RHand"},   {"TailGoal", "Tail"},
  };
  for (const Run *r : {&plugin, &host}) {
    const standin::Scene &scene = r->host->scene();
    const auto skelegons =
        testkit::skelegonsOf(scene, testkit::item(scene, "Walker", standin::ItemType::Object));
    EXPECT_EQ(scene.objects.size(), 2u + std::size(goals)); // Floor, Walker, the nulls
    EXPECT_TRUE(testkit::items(scene, "HeadGoal").empty()); // Head_N
    for (const auto &g : goals) {
      const Handle null = testkit::item(scene, g.null, standin::ItemType::Object);
      ASSERT_NE(null, standin::kNoItem);
      EXPECT_FALSE(scene.items[static_cast<std::size_t>(null)].mesh.has_value()) << g.null;
      const standin::Vec3 at = scene.worldPosition(null);
      const standin::Vec3 tip = testkit::skelegonNamed(skelegons, g.skelegon).tip;
      EXPECT_LT(testkit::distance(at, tip), kTolerance)
          << g.null << " at " << testkit::text(at) << ", tip of " << g.skelegon << " "
          << testkit::text(tip);
    }
  }
}

// The character the project ships as an LWO2 object, converted both ways, alone and with
// the whole rig built on it.
TEST_F(SkelegonPaths, ShippedCharacterBothWays) {
  const standin::Scene character =
      standin::loadSceneFile(testkit::examplePath("character_lwo.json"));
  for (const auto &options : {testkit::conversionOnly(true), std::map<std::string, bool>{}}) {
    auto viaHost = options;
    viaHost["convertSkelegonsInPlugin"] = false;
    const Run plugin = runHeld(character, options);
    const Run host = runHeld(character, viaHost);
    testkit::expectCleanRun(plugin.result);
    testkit::expectCleanRun(host.result);
    const standin::Scene &scene = plugin.host->scene();
    const Handle o = testkit::item(scene, "Character", standin::ItemType::Object);
    EXPECT_GE(testkit::skelegonsOf(scene, o).size(), 20u);
    expectSameBones(scene, host.host->scene(), "Character");
    expectSameObjects(scene, host.host->scene());
  }
}

// processSkelegons off: one "SelectItem" per object, then at once its rig phases; the
// skelegons and the bones stay as they are, whatever convertSkelegonsInPlugin says.
TEST_F(SkelegonPaths, ProcessSkelegonsOff) {
  const Run on = run("skel_bones_no_skelegons.json", {{"processSkelegons", false}});
  const Run off = run("skel_bones_no_skelegons.json",
                      {{"processSkelegons", false}, {"convertSkelegonsInPlugin", false}});
  testkit::expectCleanRun(on.result);
  testkit::expectCleanRun(off.result);
  EXPECT_EQ(joined(on.result.transcript), joined(off.result.transcript));
  EXPECT_EQ(standin::writeScene(on.host->scene()), standin::writeScene(off.host->scene()));

  const auto &t = on.result.transcript;
  for (const ItemId object : {kFirstObject, kFirstObject + 1}) {
    const auto at = std::find(t.begin(), t.end(), "SelectItem " + hex(object));
    ASSERT_NE(at, t.end());
    ASSERT_NE(at + 1, t.end());
    // buildBoneTable starts on the object's first bone.
    EXPECT_EQ(*(at + 1), "SelectItem " + hex(0x40000000u | (object & 0xFFFFu)));
  }
  for (const std::string &line : t) {
    EXPECT_NE(line, "SkelegonsToBones");
    EXPECT_NE(line, "ClearAllBones");
    EXPECT_EQ(line.rfind("AddBone", 0), std::string::npos) << line;
  }
  // The bones there were, with the goal bones the rig phases gave them.
  const standin::Scene &scene = on.host->scene();
  EXPECT_EQ(testkit::boneNames(scene, testkit::item(scene, "Rigged", standin::ItemType::Object)),
            (std::vector<std::string>{"Old1", "Old2", "Old3", "Old1GoalBone", "Old2GoalBone",
                                      "Old3GoalBone"}));
  EXPECT_EQ(testkit::boneNames(scene, testkit::item(scene, "Body", standin::ItemType::Object)),
            (std::vector<std::string>{"Hip", "Spine", "HipGoalBone", "SpineGoalBone"}));
}

// convertSkelegonsInPlugin off: the host converts, between "AutoConfirm 1" and "0", and the
// object is selected again before its rig phases.
TEST_F(SkelegonPaths, HostConverts) {
  const Run r = run("skel_bones_no_skelegons.json", {{"convertSkelegonsInPlugin", false}});
  testkit::expectCleanRun(r.result);
  const auto &t = r.result.transcript;
  for (const ItemId object : {kFirstObject, kFirstObject + 1}) {
    const std::string select = "SelectItem " + hex(object);
    const auto at = std::find(t.begin(), t.end(), select);
    ASSERT_GE(std::distance(at, t.end()), 6);
    EXPECT_EQ(joined({at, at + 5}),
              joined({select, "AutoConfirm 1", "SkelegonsToBones", "AutoConfirm 0", select}));
    EXPECT_EQ(*(at + 5), "SelectItem " + hex(0x40000000u | (object & 0xFFFFu)));
  }
  EXPECT_EQ(std::count(t.begin(), t.end(), "SkelegonsToBones"), 2);
  for (const std::string &line : t) {
    EXPECT_NE(line, "ClearAllBones");
    EXPECT_EQ(line.rfind("AddBone", 0), std::string::npos) << line;
  }
  // The host's conversion adds to the bones there are.
  const standin::Scene &scene = r.host->scene();
  const Handle rigged = testkit::item(scene, "Rigged", standin::ItemType::Object);
  const auto names = testkit::boneNames(scene, rigged);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"Old1", "Old2", "Old3", "New1", "New2"}));
  EXPECT_EQ(testkit::parentName(scene, testkit::item(scene, "New2")), "New1");
}

} // namespace
