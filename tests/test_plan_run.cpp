// The plan is the run: on every example and fixture, under every host setting, and on random
// scenes with random options, what the plan says (bones with their names, parents, activity,
// goals and full-time IK; the goal bones and nulls made and where they hang and stand; the
// bones deleted; the commands issued) is what the module then does in the stand-in. The plan
// reads a dry run of its own, so this holds its reading of the record to a run of the scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "host/runtime/profiles.h"
#include "run_checks/random_scene.h"
#include "tests/shipped_inputs.h"
#include "tests/support/rig_run.h"
#include "tools/chains/run_names.h"
#include "tools/plan/plan.h"
#include "tools/plan/rig_picture.h"

namespace {

using standin::Handle;
using standin::kNoItem;

// What a run left of the selected objects, one line per item, items named by where they
// come from: "item 12" of the scene before the run, or "made 3", the fourth item the run made.
struct Outcome {
  std::string bones, nulls, deleted;
  std::size_t commands = 0;
};

// Where the plan puts an item the run keeps or makes, by the handle it then has.
struct Placed {
  Handle item = kNoItem;
  standin::Vec3 position;
  std::string name;
};

std::string identity(Handle h, std::size_t itemsBefore) {
  if (h == kNoItem)
    return "none";
  return static_cast<std::size_t>(h) < itemsBefore
             ? "item " + std::to_string(h)
             : "made " + std::to_string(h - static_cast<Handle>(itemsBefore));
}

std::string boneLine(const std::string &who, const std::string &name, const std::string &parent,
                     bool active, const std::string &goal, bool fullTimeIK) {
  return who + " '" + standin::escapeBytes(name, standin::Escape::NonPrintable) + "' under " +
         parent + (active ? " active" : " inactive") + " goal " + goal +
         (fullTimeIK ? " full-time IK" : "") + "\n";
}

Outcome runOutcome(const standin::Scene &before, const standin::Scene &after,
                   const std::vector<Handle> &objects, std::size_t commands) {
  Outcome out;
  out.commands = commands;
  const std::size_t n = before.items.size();
  for (const Handle o : objects) {
    for (const Handle b : after.items[static_cast<std::size_t>(o)].bones) {
      const standin::Item &bone = after.items[static_cast<std::size_t>(b)];
      if (!bone.alive)
        continue;
      out.bones += boneLine(identity(b, n), bone.name, identity(after.effectiveParent(b), n),
                            bone.active, identity(bone.goal, n), bone.fullTimeIK);
    }
  }
  for (std::size_t h = n; h < after.items.size(); ++h) {
    const standin::Item &item = after.items[h];
    if (item.type == standin::ItemType::Object)
      out.nulls += identity(static_cast<Handle>(h), n) + " '" +
                   standin::escapeBytes(item.name, standin::Escape::NonPrintable) + "' under " +
                   identity(after.effectiveParent(static_cast<Handle>(h)), n) + "\n";
  }
  for (std::size_t h = 0; h < n; ++h)
    if (before.items[h].alive && !after.items[h].alive)
      out.deleted += identity(static_cast<Handle>(h), n) + "\n";
  return out;
}

// The same lines from the plan: the items the run makes are numbered in the order it makes
// them (each object's converted bones, then its goal bones, then its goal nulls).
Outcome planOutcome(const standin::Scene &before, const plan::Plan &p,
                    std::vector<Placed> &placed) {
  Outcome out;
  out.commands = p.commands;
  const std::size_t n = before.items.size();
  std::size_t made = 0;
  std::vector<Handle> deletedOld;
  auto next = [&made] { return "made " + std::to_string(made++); };
  auto handleOf = [n](const std::string &id) {
    return static_cast<Handle>(id.starts_with("made ") ? n + std::stoul(id.substr(5))
                                                       : std::stoul(id.substr(5)));
  };
  for (const plan::ObjectPlan &object : p.objects) {
    const std::string objectId = identity(object.object, n);
    std::vector<std::string> boneId(object.bones.size()), goalBoneId(object.goals.size()),
        nullId(object.goals.size());
    for (std::size_t b = 0; b < object.bones.size(); ++b)
      boneId[b] = static_cast<std::size_t>(object.bones[b].handle) < n
                      ? identity(object.bones[b].handle, n)
                      : next();
    for (const plan::Bone &bone : object.bones)
      if (bone.goalIndex >= 0 &&
          object.goals[static_cast<std::size_t>(bone.goalIndex)].goalBoneMade)
        goalBoneId[static_cast<std::size_t>(bone.goalIndex)] = next();
    for (std::size_t g = 0; g < object.goals.size(); ++g)
      if (object.goals[g].nullMade)
        nullId[g] = next();

    std::vector<char> deleted(before.items.size(), 0);
    for (const Handle h : object.clearedBones)
      deleted[static_cast<std::size_t>(h)] = 1;
    for (const plan::Bone &bone : object.bones)
      if (bone.is(plan::Fate::FloatingDummy) && static_cast<std::size_t>(bone.handle) < n)
        deleted[static_cast<std::size_t>(bone.handle)] = 1;
    for (std::size_t h = 0; h < deleted.size(); ++h)
      if (deleted[h])
        deletedOld.push_back(static_cast<Handle>(h));
    auto bonesParent = [&](int parent) {
      return parent < 0 ? objectId : boneId[static_cast<std::size_t>(parent)];
    };
    std::string goalBones;
    for (std::size_t b = 0; b < object.bones.size(); ++b) {
      const plan::Bone &bone = object.bones[b];
      std::string goal = "none";
      if (static_cast<std::size_t>(bone.handle) < n) {
        const Handle old = before.items[static_cast<std::size_t>(bone.handle)].goal;
        if (old != kNoItem && !deleted[static_cast<std::size_t>(old)])
          goal = identity(old, n);
      }
      if (bone.goalIndex >= 0) {
        const plan::Goal &g = object.goals[static_cast<std::size_t>(bone.goalIndex)];
        // "GoalItem" goes to the holder once the null is made: the null, or none.
        const std::string null =
            g.nullMade && g.goalSet ? nullId[static_cast<std::size_t>(bone.goalIndex)] : "none";
        const bool onGoalBone = g.goalBoneMade && g.holderIsGoalBone;
        if (g.goalBoneMade)
          goalBones +=
              boneLine(goalBoneId[static_cast<std::size_t>(bone.goalIndex)], g.goalBoneName,
                       boneId[b], g.goalBoneActive, onGoalBone ? null : "none",
                       onGoalBone && g.nullMade && g.holderFullTimeIK);
        if (!onGoalBone && g.nullMade)
          goal = null;
      }
      if (!bone.is(plan::Fate::FloatingDummy)) {
        out.bones += boneLine(boneId[b], bone.finalName, bonesParent(bone.finalParent),
                              bone.activeAfter, goal, bone.fullTimeIKAfter);
        placed.push_back({handleOf(boneId[b]), bone.world.pos, bone.name});
      }
    }
    out.bones += goalBones;
    for (std::size_t g = 0; g < object.goals.size(); ++g) {
      const plan::Goal &goal = object.goals[g];
      if (goal.nullMade)
        out.nulls += nullId[g] + " '" +
                     standin::escapeBytes(goal.nullName, standin::Escape::NonPrintable) +
                     "' under " + bonesParent(goal.finalParent) + "\n";
      if (goal.nullMade && goal.positioned)
        placed.push_back({handleOf(nullId[g]), goal.position, goal.nullName});
    }
  }
  std::sort(deletedOld.begin(), deletedOld.end());
  for (const Handle h : deletedOld)
    out.deleted += identity(h, n) + "\n";
  return out;
}

std::map<std::string, bool> optionMap(const plan::Options &options) {
  std::map<std::string, bool> map;
  for (const plan::OptionField &field : plan::optionFields())
    map[field.name] = options.*field.field;
  return map;
}

// World positions of many items of one scene, each frame built once from its parent's, as
// Scene::world builds it: chains run as deep as the bone limit.
class Worlds {
public:
  explicit Worlds(const standin::Scene &scene)
      : scene_(scene), frames_(scene.items.size()), done_(scene.items.size(), 0) {}
  standin::Vec3 position(Handle h) {
    std::vector<Handle> chain;
    for (Handle a = h; a != kNoItem && !done_[static_cast<std::size_t>(a)];
         a = scene_.effectiveParent(a))
      chain.push_back(a);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const standin::Item &item = scene_.items[static_cast<std::size_t>(*it)];
      const Handle parent = scene_.effectiveParent(*it);
      frames_[static_cast<std::size_t>(*it)] = standin::composeFrame(
          parent == kNoItem ? standin::Frame{} : frames_[static_cast<std::size_t>(parent)],
          item.position, item.rotation);
      done_[static_cast<std::size_t>(*it)] = 1;
    }
    return frames_[static_cast<std::size_t>(h)].pos;
  }

private:
  const standin::Scene &scene_;
  std::vector<standin::Frame> frames_;
  std::vector<char> done_;
};

// Plans, runs, and compares; the scene's name goes into every failure. Plan and run load the
// module of the host's profile, as the tool does.
void expectPlanIsRun(const standin::Scene &scene, const plan::Options &options,
                     const std::string &what, const plan::HostSetup &host = {},
                     const plan::Plan *given = nullptr) {
  const standin::Module &module = testkit::sharedModuleFor(host.profile);
  const plan::Plan p = given != nullptr ? *given : plan::makePlan(module, scene, options, {}, host);
  std::vector<Handle> objects;
  for (const plan::ObjectPlan &object : p.objects)
    objects.push_back(object.object);

  standin::Scene before = scene;
  standin::RunSetup setup;
  plan::applyHostSetup(host, setup, before);
  setup.panelScript = testkit::scriptFor(optionMap(options));
  setup.keepCallLog = false;
  standin::Host run{standin::Scene(before)};
  const standin::RunResult &record = run.activate(module, setup);
  ASSERT_EQ(record.result, 0) << what;

  std::vector<Placed> placed;
  const Outcome expected = planOutcome(before, p, placed);
  const Outcome actual = runOutcome(before, run.scene(), objects, record.transcript.size());
  EXPECT_EQ(expected.bones, actual.bones) << what;
  EXPECT_EQ(expected.nulls, actual.nulls) << what;
  EXPECT_EQ(expected.deleted, actual.deleted) << what;
  EXPECT_EQ(expected.commands, actual.commands) << what;
  std::size_t objectCommands = 0;
  for (const plan::ObjectPlan &object : p.objects)
    objectCommands += object.commands;
  // Beside the objects' own: "EditObjects", an "AddToSelection" each, Parent In Place twice.
  EXPECT_EQ(p.commands - objectCommands, 1 + p.objects.size() + (p.parentInPlaceSwitched ? 2 : 0))
      << what;
  EXPECT_EQ(p.parentInPlaceSwitched, !before.parentInPlace && !p.objects.empty()) << what;
  EXPECT_EQ(run.scene().parentInPlace, before.parentInPlace) << what;
  if (::testing::Test::HasFailure())
    return; // the items are not the plan's: their places say nothing more

  // Each bone and goal null stands where the plan puts it, Parent In Place on or off: the
  // bones at their skelegons or where they were, the nulls at their holders, kept in place
  // by every later parenting and clearing.
  Worlds worlds(run.scene());
  for (const Placed &item : placed) {
    const standin::Vec3 at = worlds.position(item.item);
    const double scale = std::max(
        {1.0, std::abs(item.position.x), std::abs(item.position.y), std::abs(item.position.z)});
    EXPECT_LT(testkit::distance(at, item.position), 1e-5 * scale)
        << what << ": " << standin::escapeBytes(item.name, standin::Escape::NonPrintable);
  }
}

// The tool's host and each of its settings alone, with their names.
std::vector<std::pair<std::string, plan::HostSetup>> hostKinds() {
  std::vector<std::pair<std::string, plan::HostSetup>> kinds{{"", {}}};
  for (const plan::HostSetting &setting : plan::hostSettings()) {
    plan::HostSetup host;
    host.*setting.field = true;
    kinds.emplace_back(std::string(" --host ") + setting.name, host);
  }
  return kinds;
}

// The host of every Layout after 7.5 (7.5's is the tool's default), with their names.
std::vector<std::pair<std::string, plan::HostSetup>> laterLayouts() {
  std::vector<std::pair<std::string, plan::HostSetup>> later;
  for (const standin::HostProfile &profile : standin::hostProfiles().subspan(1)) {
    plan::HostSetup host;
    host.profile = profile.name;
    later.emplace_back(" --host-profile " + host.profile, host);
  }
  return later;
}

std::string optionsText(const plan::Options &options) {
  std::string text;
  for (const plan::OptionField &field : plan::optionFields())
    if (!(options.*field.field))
      text += std::string(" ") + field.name + "=0";
  return text.empty() ? " (all on)" : text;
}

plan::Options randomOptions(standin::Choices &choose) {
  plan::Options options;
  for (const plan::OptionField &field : plan::optionFields())
    options.*field.field = choose.between(0, 3) != 0;
  return options;
}

// Every shipped input with every option on, each option off alone, random sets and the
// option sets of tests/fixtures/scenes/runs.txt; with every option on also under each host
// setting, and with the host's conversion under Parent In Place off; and under the host of
// every later Layout with every option on and with the host's conversion.
TEST(PlanIsRun, ExamplesAndFixtures) {
  const std::vector<std::string> files = testkit::shippedInputs();
  ASSERT_GT(files.size(), 40u);
  std::multimap<std::string, plan::Options> runs;
  std::ifstream list(testkit::sceneFixturePath("runs.txt"));
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line);
    std::string file, setting;
    if (!(words >> file) || file.starts_with("#"))
      continue;
    plan::Options options;
    while (words >> setting)
      ASSERT_TRUE(plan::setOption(options, setting.substr(0, setting.find('=')),
                                  setting.substr(setting.find('=') + 1) == "1"))
          << line;
    runs.emplace(testkit::sceneFixturePath(file), options);
  }
  ASSERT_GT(runs.size(), 10u);
  const auto kinds = hostKinds();
  ASSERT_EQ(kinds.size(), 1 + plan::hostSettings().size());
  const auto later = laterLayouts();
  ASSERT_EQ(later.size() + 1, standin::hostProfiles().size());
  ASSERT_FALSE(later.empty());

  standin::Choices choose = standin::seededChoices(13);
  std::size_t planned = 0, refused = 0;
  for (const std::string &file : files) {
    const std::string relative = file.substr(testkit::sourceDir().size() + 1);
    if (testkit::isRefusedInput(relative)) {
      EXPECT_THROW(testkit::loadInput(file), standin::InputError) << relative;
      ++refused;
      continue;
    }
    standin::Scene scene;
    ASSERT_NO_THROW(scene = testkit::loadInput(file)) << relative;
    std::vector<plan::Options> sets(1);
    for (const plan::OptionField &field : plan::optionFields()) {
      plan::Options one;
      one.*field.field = false;
      sets.push_back(one);
    }
    for (int k = 0; k < 4; ++k)
      sets.push_back(randomOptions(choose));
    for (auto [at, end] = runs.equal_range(file); at != end; ++at)
      sets.push_back(at->second);
    for (const plan::Options &options : sets)
      expectPlanIsRun(scene, options, relative + optionsText(options));
    for (const auto &[name, host] : kinds)
      expectPlanIsRun(scene, plan::Options{}, relative + name, host);
    plan::Options hostConversion;
    hostConversion.convertSkelegonsInPlugin = false;
    expectPlanIsRun(scene, hostConversion,
                    relative + optionsText(hostConversion) + " --host parent-in-place-off",
                    {.parentInPlaceOff = true});
    for (const auto &[name, host] : later)
      for (const plan::Options &options : {plan::Options{}, hostConversion})
        expectPlanIsRun(scene, options, relative + optionsText(options) + name, host);
    ++planned;
  }
  EXPECT_EQ(refused, testkit::refusedInputs().size());
  EXPECT_GT(planned, 40u);
}

// By shape: the plan is the run on the chains' names, as run --chains shape gives them, under
// every host setting and in a later Layout's host, with each conversion; beside it the goals
// of the names alone are the plan's without chains, and each bone's own name is its own.
TEST(PlanIsRun, ByShapeIsTheRunOnTheChainsNames) {
  auto hosts = hostKinds();
  hosts.emplace_back(" --host-profile 2025", plan::HostSetup{.profile = "2025"});
  plan::Options hostConversion, bonesAlone;
  hostConversion.convertSkelegonsInPlugin = false;
  bonesAlone.processSkelegons = false;
  for (const char *file :
       {"examples/figure.lwo", "examples/figure.lws", "tests/fixtures/scenes/figure_skelegons.json",
        "examples/character.json"}) {
    const standin::Scene scene = testkit::loadInput(testkit::sourceDir() + "/" + file);
    std::vector<Handle> objects;
    for (const Handle h : scene.selection)
      if (scene.items[static_cast<std::size_t>(h)].type == standin::ItemType::Object)
        objects.push_back(h);
    for (const plan::Options &options : {plan::Options{}, hostConversion, bonesAlone}) {
      for (const auto &[name, host] : hosts) {
        const std::string what =
            std::string(file) + " --chains shape" + optionsText(options) + name;
        const standin::Module &module = testkit::sharedModuleFor(host.profile);
        const plan::Plan p = plan::makePlanByShape(module, scene, options, {}, host);
        ASSERT_TRUE(p.byShape) << what;
        standin::Scene named = scene;
        chains::nameChainsForRun(named, objects, options.processSkelegons,
                                 options.convertSkelegonsInPlugin);
        expectPlanIsRun(named, options, what, host, &p);
        const plan::Plan byNames = plan::makePlan(module, scene, options, {}, host);
        ASSERT_EQ(p.objects.size(), byNames.objects.size()) << what;
        for (std::size_t k = 0; k < p.objects.size(); ++k) {
          const plan::ObjectPlan &object = p.objects[k];
          EXPECT_EQ(object.goalsByNames, byNames.objects[k].goalNulls) << what;
          ASSERT_TRUE(object.shape) << what;
          // Its own name: a bone's of the scene, or its skelegon's "PART" as the conversion
          // names it from the scene as it was.
          for (const plan::Bone &bone : object.bones) {
            ASSERT_GE(bone.member, 0) << what << ": " << bone.name;
            const std::string own =
                bone.skelegon < 0
                    ? scene.items[static_cast<std::size_t>(bone.handle)].name
                    : byNames.objects[k].skelegons.at(static_cast<std::size_t>(bone.skelegon)).name;
            EXPECT_EQ(bone.ownName, own) << what << ": " << bone.name;
          }
        }
      }
    }
  }
}

// The record the plan reads, kept without the call log: an effect per command, what each made
// with its parent, and every position the plug-in asked for with the answer, which the goal
// null is then given (to the six decimals the command carries).
TEST(PlanIsRun, TheRecordKeepsEffectsAndPositionsWithoutTheCallLog) {
  standin::RunSetup setup;
  setup.keepCallLog = false;
  setup.keepEffects = true;
  const standin::RunResult run =
      testkit::runWith(standin::loadSceneFile(testkit::examplePath("leg.json")), setup, {});
  ASSERT_EQ(run.result, 0);
  EXPECT_TRUE(run.callLog.empty());
  ASSERT_EQ(run.effects.size(), run.transcript.size());
  std::size_t goalBones = 0, nulls = 0;
  for (std::size_t i = 0; i < run.effects.size(); ++i) {
    const standin::CommandEffect &effect = run.effects[i];
    EXPECT_EQ(effect.subjectIdentity, "") << run.transcript[i]; // kept with the call log
    if (run.transcript[i].starts_with("AddChildBone ")) {
      ASSERT_EQ(effect.made.size(), 1u);
      EXPECT_EQ(effect.made[0].parent, effect.subject); // under the bone current
      ++goalBones;
    }
    if (run.transcript[i].starts_with("AddNull "))
      ++nulls;
  }
  EXPECT_EQ(goalBones, 4u);
  ASSERT_EQ(run.positionsAsked.size(), nulls);
  for (const standin::PositionAsked &asked : run.positionsAsked) {
    // "EditObjects", "AddNull", then the position asked for.
    ASSERT_LT(asked.commandsBefore + 2, run.transcript.size());
    const std::string &position = run.transcript[asked.commandsBefore + 2];
    char expected[128];
    std::snprintf(expected, sizeof expected, "Position %.6f %.6f %.6f", asked.position.x + 0.0,
                  asked.position.y + 0.0, asked.position.z + 0.0);
    EXPECT_EQ(position, expected);
  }
}

TEST(PlanIsRun, RandomScenes) {
  const char *more = std::getenv("PELLION2_PLAN_SEEDS"); // for longer runs by hand
  const std::uint64_t seeds = more != nullptr ? std::strtoull(more, nullptr, 10) : 1000;
  for (std::uint64_t seed = 0; seed < seeds; ++seed) {
    standin::Choices choose = standin::seededChoices(seed);
    const standin::Scene scene = standin::randomScene(choose);
    const plan::Options options = randomOptions(choose);
    // The tool's host every time, and one other host setting in turn under the host of one
    // Layout in turn (the counts share no factor, so that every pair meets): cheap enough for
    // the sanitizer build, and each setting and each Layout meets over a hundred scenes.
    const std::string what = "random scene " + std::to_string(seed) + optionsText(options);
    static const auto kinds = hostKinds();
    const auto profiles = standin::hostProfiles();
    ASSERT_EQ(std::gcd(kinds.size() - 1, profiles.size()), 1u);
    auto [otherName, other] = kinds[1 + seed % (kinds.size() - 1)];
    other.profile = profiles[seed % profiles.size()].name;
    expectPlanIsRun(scene, options, what);
    expectPlanIsRun(scene, options, what + otherName + " --host-profile " + other.profile, other);
    // Every output of any plan can be made: names of any bytes, in text, JSON and pictures.
    const plan::Plan p = plan::makePlan(testkit::sharedModule(), scene, options);
    EXPECT_FALSE(plan::planText(p).empty());
    EXPECT_NO_THROW(static_cast<void>(plan::planJson(p))) << seed;
    EXPECT_FALSE(plan::pictureSvg(plan::pictureOfPlan(p)).empty());
    if (::testing::Test::HasFailure())
      break; // one seed is enough to go on
  }
}

// From Layout 2023 the host hands names over in UTF-8, and the plug-in sends them back so, a
// byte above 0x7F as two: a name that fits the channel in 7.5's bytes may not fit there. Under
// the host of every Layout the plan is the run, and says why a name was not sent in the
// channel's own terms, as long as it is in UTF-8 where the host takes texts so.
TEST(PlanIsRun, NamesInTheEncodingOfEachLayout) {
  const std::string accents(120, '\xE9');
  // The goal bone of "Arm..." and the goal bone and null of "Hand..." pass 255 bytes in UTF-8.
  const standin::Scene bones = testkit::chainScene(
      {{"Hip", -1}, {"Arm" + accents + "_G", 0}, {"Hand" + accents, 1}}, "Accents");
  // A skelegon whose "AddBone" passes 255 bytes in UTF-8, with a child skelegon whose name,
  // sent in UTF-8 there, fits.
  standin::Mesh mesh;
  mesh.points = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
  for (std::uint32_t k = 0; k < 2; ++k) {
    standin::Polygon polygon;
    polygon.type = standin::kBoneType;
    polygon.points = {k, k + 1};
    polygon.tags[standin::kPartTag] =
        k == 0 ? "Tail" + accents + "\xE9\xE9\xE9\xE9\xE9" : "Tip\xE9";
    mesh.polygons.push_back(polygon);
  }
  standin::Scene skelegons;
  skelegons.selection = {skelegons.addObject("Tail", mesh)};

  std::size_t utf8Hosts = 0;
  for (const standin::HostProfile &profile : standin::hostProfiles()) {
    plan::HostSetup host;
    host.profile = profile.name;
    const bool utf8 = standin::textsInUtf8(profile);
    utf8Hosts += utf8 ? 1 : 0;
    for (const standin::Scene *scene : {&bones, static_cast<const standin::Scene *>(&skelegons)}) {
      const std::string what =
          (scene == &bones ? std::string("accented bones") : "an accented skelegon") +
          " --host-profile " + host.profile;
      expectPlanIsRun(*scene, plan::Options{}, what, host);
      const plan::Plan p =
          plan::makePlan(testkit::sharedModuleFor(host.profile), *scene, plan::Options{}, {}, host);
      std::vector<std::string> unsent;
      for (const plan::ObjectPlan &object : p.objects)
        for (const plan::Warning &warning : object.warnings)
          if (warning.code == "unsendable-name")
            unsent.push_back(warning.text);
      EXPECT_EQ(unsent.size(), utf8 ? (scene == &bones ? 2u : 1u) : 0u) << what;
      for (const std::string &text : unsent)
        EXPECT_NE(text.find(" bytes long in UTF-8; the channel carries 255"), std::string::npos)
            << what << ": " << text;
      // Each skelegon with the bone its "AddBone" made, as sent in the host's encoding.
      if (scene != &bones) {
        const std::vector<plan::Skelegon> &read = p.objects.at(0).skelegons;
        ASSERT_EQ(read.size(), 2u) << what;
        EXPECT_EQ(read[0].bone >= 0, !utf8) << what;
        EXPECT_GE(read[1].bone, 0) << what;
      }
    }
  }
  EXPECT_GT(utf8Hosts, 0u);
}

standin::Scene fanOfSkelegons(int count, int oldBones) {
  standin::Mesh mesh;
  for (int k = 0; k < count; ++k) {
    mesh.points.push_back({static_cast<float>(k), 0.0f, 0.0f});
    mesh.points.push_back({static_cast<float>(k), 1.0f, 0.0f});
    standin::Polygon polygon;
    polygon.type = standin::kBoneType;
    polygon.points = {static_cast<std::uint32_t>(2 * k), static_cast<std::uint32_t>(2 * k + 1)};
    polygon.tags[standin::kPartTag] = "Bone (" + std::to_string(k) + ")";
    mesh.polygons.push_back(polygon);
  }
  standin::Scene scene;
  const Handle o = scene.addObject("Fan", mesh);
  for (int k = 0; k < oldBones; ++k)
    scene.addBone(o, "Old");
  scene.selection = {o};
  return scene;
}

// Where the host says no: goal bones past 16384 bones are rejected (their bones hold their
// own goals), SkelegonsToBones past the limit converts nothing, and the plug-in's conversion
// stops at 16384 bones.
TEST(PlanIsRun, LimitsOfTheHost) {
  std::vector<testkit::BoneSpec> spec;
  for (int k = 0; k < 16370; ++k)
    spec.push_back({"Chain", k - 1});
  for (int k = 0; k < 10; ++k)
    spec.push_back({"Tip" + std::to_string(k), -1});
  const standin::Scene full = testkit::chainScene(spec);
  plan::Options bonesOnly;
  bonesOnly.processSkelegons = false;
  const plan::Plan p = plan::makePlan(testkit::sharedModule(), full, bonesOnly);
  EXPECT_EQ(p.objects.at(0).goalBones, 4u);
  EXPECT_EQ(p.objects[0].goalNulls, 11u);
  expectPlanIsRun(full, bonesOnly, "16380 bones and 11 goals");

  plan::Options host;
  host.convertSkelegonsInPlugin = false;
  host.goalAtEachTip = false;
  const standin::Scene refused = fanOfSkelegons(16384, 1);
  EXPECT_EQ(plan::makePlan(testkit::sharedModule(), refused, host).objects.at(0).conversion,
            plan::Conversion::HostRejected);
  expectPlanIsRun(refused, host, "SkelegonsToBones past the limit");

  plan::Options plugin;
  plugin.goalAtEachTip = false;
  const standin::Scene many = fanOfSkelegons(16385, 0);
  EXPECT_EQ(plan::makePlan(testkit::sharedModule(), many, plugin).objects.at(0).bones.size(),
            16384u);
  expectPlanIsRun(many, plugin, "16385 skelegons in the plug-in's conversion");
}

// A character as a modeller hands it over: 115 skelegons in five chains from the hips, named
// "Bone", "Bone.001", ... so that no two share a base name. Every bone is a chain end and gets
// a goal of its own; the plan says so bone by bone, advises on the naming, and is the run.
TEST(PlanIsRun, CharacterFromAModeller) {
  standin::Mesh mesh;
  mesh.points.push_back({0.0f, 1.0f, 0.0f});
  int made = 0;
  for (int chain = 0; chain < 5; ++chain) {
    std::uint32_t from = 0;
    for (int k = 0; k < 23; ++k, ++made) {
      const float step = static_cast<float>(k + 1) * 0.1f;
      mesh.points.push_back(
          {static_cast<float>(chain - 2) * step, 1.0f + (chain == 2 ? step : -step), 0.0f});
      standin::Polygon polygon;
      polygon.type = standin::kBoneType;
      polygon.points = {from, static_cast<std::uint32_t>(mesh.points.size() - 1)};
      char name[16];
      std::snprintf(name, sizeof name, made == 0 ? "Bone" : "Bone.%03d", made);
      polygon.tags[standin::kPartTag] = name;
      mesh.polygons.push_back(polygon);
      from = polygon.points[1];
    }
  }
  standin::Scene scene;
  const Handle o = scene.addObject("Character", mesh);
  scene.selection = {o};

  const plan::Plan p = plan::makePlan(testkit::sharedModule(), scene, plan::Options{});
  const plan::ObjectPlan &object = p.objects.at(0);
  ASSERT_EQ(object.bones.size(), 115u);
  for (const plan::Bone &bone : object.bones)
    EXPECT_EQ(bone.goal, plan::GoalReason::ChainEnd) << bone.name;
  EXPECT_EQ(object.goalNulls, 115u);
  EXPECT_EQ(object.goalBones, 115u);
  ASSERT_EQ(object.warnings.size(), 1u);
  EXPECT_EQ(object.warnings[0].code, "unique-base-names");
  EXPECT_NE(object.warnings[0].text.find("115 goals for 115 bones"), std::string::npos);
  EXPECT_NE(object.warnings[0].text.find("\"Leg\", \"Leg (2)\", \"Leg (3)\""), std::string::npos);

  const std::string text = plan::planText(p);
  std::size_t said = 0;
  for (std::size_t at = text.find("goal: chain end (no child is named"); at != std::string::npos;
       at = text.find("goal: chain end (no child is named", at + 1))
    ++said;
  EXPECT_EQ(said, 110u); // the five chain tips have no children at all
  EXPECT_NE(text.find("\"Bone.022\" [\"Bone.022\"] goal: chain end (no children)"),
            std::string::npos);
  expectPlanIsRun(scene, plan::Options{}, "the modeller's character");
}

} // namespace
