// Each warning of the plan on a small scene that shows it, naming the bone, skelegon or
// object, and a scene (or options) that does not; and the facts behind a few of them.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/paths.h"
#include "tests/support/rig_run.h"
#include "tools/plan/plan.h"
#include "tools/plan/weight_maps.h"

namespace {

using standin::Scene;
using testkit::BoneSpec;

// Each spec is a name and the index of its parent bone, with -1 for a bone on the object itself.
// The cases expect the object to be called "Rig". It is items[0] and the bones follow in spec
// order, so items[2] is the second bone.
Scene bones(const std::vector<BoneSpec> &spec) {
  return testkit::chainScene(spec);
}

// base and tip are indices into the points given alongside. Two skelegons link up when one's base
// is the same index as the other's tip; equal coordinates do not count.
struct Stick {
  std::uint32_t base, tip;
  std::string part;
  std::string weightMap; // "" for none
};

// One selected object whose mesh holds the points and skelegons, and the bones given.
Scene skelegons(const std::vector<std::array<float, 3>> &points, const std::vector<Stick> &sticks,
                int oldBones = 0) {
  standin::Mesh mesh;
  mesh.points = points;
  for (const Stick &s : sticks) {
    standin::Polygon polygon;
    polygon.type = standin::kBoneType;
    polygon.points = {s.base, s.tip};
    // The part tag is set even when the name is "", which is how the unnamed cases get an empty
    // tag. The weight map tag is left out altogether when empty.
    polygon.tags[standin::kPartTag] = s.part;
    if (!s.weightMap.empty())
      polygon.tags[standin::kBnwtTag] = s.weightMap;
    mesh.polygons.push_back(polygon);
  }
  Scene scene;
  // The mesh object is added first, so it is items[0]; withBoneTag and the weight map test rely on
  // that.
  const standin::Handle o = scene.addObject("Mesh", mesh);
  for (int k = 0; k < oldBones; ++k)
    scene.addBone(o, "Old" + std::to_string(k));
  // Plans are made for the selection: with it cleared, as ParentInPlaceOffIsSwitchedForTheRun
  // does, there is nothing to work on.
  scene.selection = {o};
  return scene;
}

// The scene with a "BONE" tag (its code is the polygon type's) on a skelegon of its object.
Scene withBoneTag(Scene scene, std::size_t polygon, const std::string &name) {
  // The scene came in by value, so the tag goes on a copy. An out-of-range polygon throws from
  // at().
  scene.items[0].mesh->polygons.at(polygon).tags[standin::kBoneType] = name;
  return scene;
}

// A chain of three skelegons up +y.
Scene leg(const std::string &weightMap = "") {
  // Each tip index is the next base index, so the three form one chain. The weight map goes on the
  // first skelegon alone.
  return skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}},
                   {{0, 1, "Leg", weightMap}, {1, 2, "Leg (2)", ""}, {2, 3, "Leg_G (3)", ""}});
}

// A fan of many two-point skelegons, each with its own points.
Scene manySkelegons(int count, int oldBones = 0) {
  std::vector<std::array<float, 3>> points;
  std::vector<Stick> sticks;
  for (int k = 0; k < count; ++k) {
    // Skelegon k owns points 2k and 2k + 1, so k = 3 uses 6 and 7. No point is shared, so no
    // skelegon hangs on another, and the numbers keep the names distinct.
    points.push_back({static_cast<float>(k), 0, 0});
    points.push_back({static_cast<float>(k), 1, 0});
    sticks.push_back({static_cast<std::uint32_t>(2 * k), static_cast<std::uint32_t>(2 * k + 1),
                      "Bone (" + std::to_string(k) + ")", ""});
  }
  return skelegons(points, sticks, oldBones);
}

// Parent k - 1 gives -1 for the first bone and the bone before for the rest: one long chain with a
// single tip, hence a single goal bone to find room for.
Scene manyBones(int count) {
  std::vector<BoneSpec> spec;
  for (int k = 0; k < count; ++k)
    spec.push_back({"Chain", k - 1});
  return bones(spec);
}

// Starts from the default options and applies the changes. A name that setOption refuses fails the
// test instead of silently leaving the default. It is an EXPECT because gtest's ASSERT macros need
// a function returning void.
plan::Options with(const std::map<std::string, bool> &changes) {
  plan::Options options;
  for (const auto &[name, value] : changes)
    EXPECT_TRUE(plan::setOption(options, name, value)) << name;
  return options;
}

// Warnings sit at two levels, the plan's own and each object's. They are joined here so that a
// case need not know at which level its warning is raised.
std::vector<plan::Warning> warningsOf(const plan::Plan &p) {
  std::vector<plan::Warning> all = p.warnings;
  for (const plan::ObjectPlan &object : p.objects)
    all.insert(all.end(), object.warnings.begin(), object.warnings.end());
  return all;
}

// One line per warning for failure messages. No warnings give "", which lets a test compare with
// "" and still print whatever turned up.
std::string listed(const std::vector<plan::Warning> &warnings) {
  std::string text;
  for (const plan::Warning &w : warnings)
    text += "  [" + w.code + "] " + w.subject + ": " + w.text + "\n";
  return text;
}

// The table fills these fields by position, so their order matters: a case that sets a late field
// writes {} for the ones before it, and a case that needs none of them stops after clean.
struct WarningCase {
  const char *name;
  const char *code;
  // A std::string and not a const char *, since one subject holds a zero byte that would cut a C
  // string short.
  std::string subject; // the bone, skelegon, object or option the warning names
  std::function<Scene()> shows;
  std::function<Scene()> clean;
  std::map<std::string, bool> options = {};
  std::map<std::string, bool> cleanOptions = {};           // for the clean scene; else options
  // Three states: unset means the maps are unknown, an empty list means the object is known to
  // have none, and a filled list names them.
  std::optional<std::vector<std::string>> weightMaps = {}; // the object's, when known
  plan::HostSetup host = {};                               // the host the run meets
  std::optional<plan::HostSetup> cleanHost = {};           // for the clean scene; else host
};

// A host that gives no "LW Bone Info 3": the run cannot read before it toggles.
constexpr plan::HostSetup kNoBoneRecord{.noBoneInfo = true};

// A bone of this name draws the warning, while its first 200 characters do not. It must stay
// defined above the test instantiation, so that it is initialised before cases() can copy it into
// the table.
const std::string kLong(245, 'x');

// The scenes are stored as functions, so the ones with over 16000 bones are built when their test
// runs and not when the table is filled. The list is static because the function returns a
// reference to it.
const std::vector<WarningCase> &cases() {
  static const std::vector<WarningCase> list = {
      {"UniqueBaseNames", "unique-base-names", "Rig",
       [] {
         // Three bones with three different base names draw the warning. In the clean scene the
         // number is not part of the base, so "Leg", "Leg (2)" and "Leg (3)" all count as "Leg".
         return bones({{"Hip", -1}, {"Thigh", 0}, {"Shin", 1}});
       },
       [] {
         return bones({{"Leg", -1}, {"Leg (2)", 0}, {"Leg (3)", 1}});
       }},
      {"RootDummy", "flag-does-nothing", "Root_F",
       [] {
         return bones({{"Root_F", -1}, {"Neck", 0}});
       },
       [] {
         // The flag sits on a middle bone: it needs a parent, which "Root_F" lacks, and a child,
         // which is why "Head" is here. The next case takes the child away.
         return bones({{"Root", -1}, {"Neck_F", 0}, {"Head", 1}});
       }},
      {"DummyWithoutChildren", "flag-does-nothing", "Arm_F",
       [] {
         return bones({{"Body", -1}, {"Arm_F", 0}});
       },
       [] {
         return bones({{"Body", -1}, {"Arm_F", 0}, {"Hand", 1}});
       }},
      {"GoalFlagWithoutGoals",
       "flag-does-nothing",
       "Leg_G (2)",
       [] {
         return bones({{"Leg", -1}, {"Leg_G (2)", 0}, {"Leg (3)", 1}});
       },
       [] {
         // The same scene as above on purpose: only goalAtEachTip differs between the two runs, so
         // the warning must come from the option.
         return bones({{"Leg", -1}, {"Leg_G (2)", 0}, {"Leg (3)", 1}});
       },
       {{"goalAtEachTip", false}},
       {{"goalAtEachTip", true}}},
      {"LowerCaseFlag", "not-a-flag", "Leg_g",
       [] {
         return bones({{"Leg", -1}, {"Leg_g", 0}});
       },
       [] {
         return bones({{"Leg", -1}, {"Leg_G", 0}});
       }},
      {"FlagWithDigit", "not-a-flag", "Hand_F2",
       [] {
         return bones({{"Arm", -1}, {"Hand_F2", 0}});
       },
       [] {
         // The number is set apart by a space and brackets, so "_F" still counts as the flag.
         // "Nail" gives the bone a child, or the flag would have nothing to do.
         return bones({{"Arm", -1}, {"Hand_F (2)", 0}, {"Nail", 1}});
       }},
      {"FlagAfterNumber", "not-a-flag", "Arm (2)_G",
       [] {
         return bones({{"Arm", -1}, {"Arm (2)_G", 0}});
       },
       [] {
         // The flag must stand before the number; behind it, as in "Arm (2)_G", it is not read as
         // one.
         return bones({{"Arm", -1}, {"Arm_G (2)", 0}});
       }},
      {"TwoFlags", "not-a-flag", "Arm_F_G",
       [] {
         return bones({{"Body", -1}, {"Arm_F_G", 0}});
       },
       [] {
         return bones({{"Body", -1}, {"Arm_G", 0}});
       }},
      {"SameGoalNull", "same-goal-null", "Arm",
       [] {
         // Two sibling tips with the same base name would end up with the same goal null. "ArmL"
         // and "ArmR" keep them apart.
         return bones({{"Body", -1}, {"Arm", 0}, {"Arm", 0}});
       },
       [] {
         return bones({{"Body", -1}, {"ArmL", 0}, {"ArmR", 0}});
       }},
      {"ControlByte", "unsendable-name", "Arm\x01_G",
       [] {
         // The hex escape ends at the underscore, which is no hex digit, so the name is "Arm", one
         // control byte and "_G".
         return bones({{"Body", -1}, {"Arm\x01_G", 0}});
       },
       [] {
         return bones({{"Body", -1}, {"Arm_G", 0}});
       }},
      {"LongName", "unsendable-name", kLong,
       [] {
         return bones({{"Body", -1}, {kLong, 0}});
       },
       [] {
         return bones({{"Body", -1}, {kLong.substr(0, 200), 0}});
       }},
      {"ZeroByte", "unsendable-name", std::string("Arm\0x", 5),
       [] {
         // The length is given because a plain literal would stop at the zero byte and leave
         // "Arm". The five characters are A, r, m, the zero and x.
         return bones({{"Body", -1}, {std::string("Arm\0x", 5), 0}});
       },
       [] {
         return bones({{"Body", -1}, {"Armx", 0}});
       }},
      {"UnsendableSkelegon", "unsendable-name", "Shin\x7f",
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
                          {{0, 1, "Thigh", ""}, {1, 2, "Shin\x7f", ""}});
       },
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
                          {{0, 1, "Thigh", ""}, {1, 2, "Shin", ""}});
       }},
      {"EmptyBaseName", "empty-name", "_N",
       [] {
         // Taking the flag off "_N" leaves nothing for a base name.
         return bones({{"Leg", -1}, {"_N", 0}});
       },
       [] {
         return bones({{"Leg", -1}, {"Toe_N", 0}});
       }},
      {"UnnamedSkelegon", "empty-name", "Bone",
       [] {
         // With both the part tag and the "BONE" tag empty the name falls back to "Bone", which is
         // the subject expected. The clean scene fills the "BONE" tag and so gets "Shin".
         return withBoneTag(
             skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{0, 1, "Thigh", ""}, {1, 2, "", ""}}), 1,
             "");
       },
       [] {
         return withBoneTag(
             skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{0, 1, "Thigh", ""}, {1, 2, "", ""}}), 1,
             "Shin");
       }},
      {"UnnamedSkelegonForLayout",
       "empty-name",
       "",
       [] {
         // With the plugin's own conversion off, the "BONE" tag does not help: the empty part tag
         // still draws the warning, with an empty subject.
         return withBoneTag(skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "", ""}}), 0, "Shin");
       },
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "Shin", ""}});
       },
       {{"convertSkelegonsInPlugin", false}}},
      {"SkelegonLoop", "skelegon-loop", "A",
       [] {
         // Every base here is another skelegon's tip (0 to 1, 1 to 2, 2 to 0), so none can be the
         // root. The warning names the first in scan order. Dropping "C" leaves "A" as root.
         return skelegons({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                          {{0, 1, "A", ""}, {1, 2, "B", ""}, {2, 0, "C", ""}});
       },
       [] {
         return skelegons({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, "A", ""}, {1, 2, "B", ""}});
       }},
      {"SharedPoints", "shared-points", "Twin",
       [] {
         // Both skelegons use the same two points, and the later one is named. Sharing just the
         // base, as in the clean scene, is an ordinary fork.
         return skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "Bone", ""}, {0, 1, "Twin", ""}});
       },
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
                          {{0, 1, "Bone", ""}, {0, 2, "Twin", ""}});
       }},
      {"ZeroLength", "zero-length", "Dot",
       [] {
         // Points 1 and 2 are different indices at the same place, so the length is zero although
         // base and tip differ.
         return skelegons({{0, 0, 0}, {0, 1, 0}, {0, 1, 0}},
                          {{0, 1, "Leg", ""}, {1, 2, "Dot", ""}});
       },
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
                          {{0, 1, "Leg", ""}, {1, 2, "Dot", ""}});
       }},
      {"MissingWeightMap",
       "missing-weight-map",
       "Leg",
       [] { return leg("Shin"); },
       [] { return leg("Thigh"); },
       {},
       {},
       std::vector<std::string>{"Thigh"}},
      {"NoWeightMapsAtAll",
       "missing-weight-map",
       "Mesh",
       [] { return leg("Shin"); },
       [] { return leg(); },
       {},
       {},
       std::vector<std::string>{}},
      {"TooManySkelegons",
       "bone-limit",
       "Mesh",
       [] { return manySkelegons(16385); },
       [] { return manySkelegons(16384); },
       {{"goalAtEachTip", false}}},
      {"HostConversionRefused",
       "bone-limit",
       "Mesh",
       [] { return manySkelegons(16384, 1); },
       [] { return manySkelegons(16384, 0); },
       {{"convertSkelegonsInPlugin", false}, {"goalAtEachTip", false}}},
      {"NoRoomForGoalBones", "bone-limit", "Rig", [] { return manyBones(16384); },
       [] { return manyBones(16383); }},
      {"AlreadyRigged", "already-rigged", "Rig",
       [] {
         // "LegGoalBone" is the base name "Leg" with "GoalBone" added, the name a goal bone gets,
         // so it counts as a sign of an earlier run.
         return bones({{"Leg", -1}, {"Leg (2)", 0}, {"LegGoalBone", 1}});
       },
       [] {
         return bones({{"Leg", -1}, {"Leg (2)", 0}});
       }},
      {"JointBones", "joint-bones", "Leg (2)",
       [] {
         Scene s = bones({{"Leg", -1}, {"Leg (2)", 0}});
         // Handles are used as indices into items: objects[0] gives the object, and its bones[1]
         // gives the second bone.
         const standin::Handle shin = s.items[static_cast<std::size_t>(s.objects[0])].bones[1];
         s.items[static_cast<std::size_t>(shin)].boneType = 1; // a joint, as read from a scene file
         return s;
       },
       [] {
         return bones({{"Leg", -1}, {"Leg (2)", 0}});
       }},
      {"BonesCleared",
       "bones-cleared",
       "Mesh",
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "Leg", ""}}, 2);
       },
       [] {
         // The two old bones are still there, but with the skelegons left alone nothing clears
         // them.
         return skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "Leg", ""}}, 2);
       },
       {},
       {{"processSkelegons", false}}},
      {"BonesDoubled",
       "bones-doubled",
       "Mesh",
       [] {
         // The same scene as in BonesCleared: when the plugin does not convert the skelegons
         // itself, the old bones stay beside the new ones.
         return skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "Leg", ""}}, 2);
       },
       [] {
         return skelegons({{0, 0, 0}, {0, 1, 0}}, {{0, 1, "Leg", ""}}, 0);
       },
       {{"convertSkelegonsInPlugin", false}}},
      // Only a host without the bone record reverses a state: the run reads first otherwise.
      {"InactiveAlready",
       "toggle-reverses",
       "Tail_I",
       [] {
         Scene s = bones({{"Tail", -1}, {"Tail_I", 0}});
         // items[0] is the object and items[1] "Tail", so this is "Tail_I", switched off before
         // the run.
         s.items[2].active = false;
         return s;
       },
       [] {
         Scene s = bones({{"Tail", -1}, {"Tail_I", 0}});
         s.items[2].active = false;
         return s;
       },
       {},
       {},
       {},
       kNoBoneRecord,
       plan::HostSetup{}},
      {"ConvertedBonesSwitchedOff",
       "toggle-reverses",
       "Mesh",
       [] { return leg(); },
       [] { return leg(); },
       {},
       {},
       {},
       plan::HostSetup{.addsActive = true, .noBoneInfo = true},
       plan::HostSetup{.addsActive = true}},
      {"GoalsOff",
       "idle-option",
       "goalAtEachTip",
       [] {
         return bones({{"Leg", -1}});
       },
       [] {
         return bones({{"Leg", -1}});
       },
       {{"goalAtEachTip", false}},
       {{"goalAtEachTip", true}}},
      {"SkelegonsLeftAlone",
       "idle-option",
       "Mesh",
       [] { return leg(); },
       [] { return leg(); },
       {{"processSkelegons", false}},
       {{"processSkelegons", true}}},
      {"DummiesOff",
       "idle-option",
       "Arm_F",
       [] {
         // "Arm_F" has both a parent and a child, so the flag would work and the option alone
         // makes it idle.
         return bones({{"Body", -1}, {"Arm_F", 0}, {"Hand", 1}});
       },
       [] {
         return bones({{"Body", -1}, {"Arm_F", 0}, {"Hand", 1}});
       },
       {{"floatingDummies", false}},
       {{"floatingDummies", true}}},
  };
  return list;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of WarningCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const WarningCase &c, std::ostream *out) {
  *out << c.name;
}

class PlanWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(PlanWarning, ShownAndNotShown) {
  const WarningCase &c = GetParam();
  auto planOf = [&c](const Scene &scene, const std::map<std::string, bool> &options,
                     const plan::HostSetup &host) {
    std::vector<plan::KnownWeightMaps> maps;
    // An entry is added even for an empty list, which says "known to have none". No entry at all
    // leaves the maps unknown.
    if (c.weightMaps && !scene.objects.empty())
      maps.push_back({scene.objects.front(), *c.weightMaps});
    return plan::makePlan(testkit::sharedModule(), scene, with(options), maps, host);
  };
  const std::vector<plan::Warning> shown = warningsOf(planOf(c.shows(), c.options, c.host));
  bool found = false;
  // Code and subject must match on the same warning. Other warnings may appear beside it.
  for (const plan::Warning &w : shown)
    found = found || (w.code == c.code && w.subject == c.subject);
  EXPECT_TRUE(found) << "no [" << c.code << "] about \"" << c.subject << "\" in:\n"
                     << listed(shown);

  // Empty cleanOptions mean "same as options", not "defaults". A case that sets an option for the
  // first scene must therefore spell out the opposite value for the clean one, as GoalsOff does.
  const std::vector<plan::Warning> clean =
      warningsOf(planOf(c.clean(), c.cleanOptions.empty() ? c.options : c.cleanOptions,
                        c.cleanHost.value_or(c.host)));
  // Stricter than the check above: the code may not turn up about any subject, though other codes
  // may.
  for (const plan::Warning &w : clean)
    EXPECT_NE(w.code, c.code) << listed(clean);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, PlanWarning, ::testing::ValuesIn(cases()),
                         [](const auto &param) { return std::string(param.param.name); });

// The facts behind some warnings: what the run then does.
TEST(PlanFacts, NamesTheChannelCannotCarry) {
  const plan::Plan p =
      plan::makePlan(testkit::sharedModule(),
                     bones({{"Body", -1}, {kLong + "_N", 0}, {"Arm\x01_G", 0}}), plan::Options{});
  const std::vector<plan::Bone> &b = p.objects.at(0).bones;
  // The flag goes first, so what is sent is 7 + 245 = 252 characters.
  EXPECT_TRUE(b[1].is(plan::Fate::Renamed)); // "Rename " and 245 characters fit
  EXPECT_TRUE(b[2].is(plan::Fate::RenameRefused));
  EXPECT_EQ(b[2].finalName, "Arm\x01_G");
  // goalIndex is signed; if the bone had no goal entry, a negative index would become a huge one
  // and at() would throw.
  const plan::Goal &goal = p.objects[0].goals.at(static_cast<std::size_t>(b[2].goalIndex));
  EXPECT_FALSE(goal.goalBoneMade);
  EXPECT_FALSE(goal.nullMade); // so it gets no goal at all
}

// The run reads a bone's state before it toggles it: an "_I" bone inactive already and a
// holder in full-time IK already are left as they are, which the plan says without a warning.
// A host without the bone record sends the "BoneActive" toggle, and the plan warns of it;
// full-time IK is read from the item record, which every host gives.
TEST(PlanFacts, StatesAlreadyAsWantedAreLeftAlone) {
  Scene scene = bones({{"Leg", -1}, {"Tail_I", 0}});
  // items[1] is "Leg", the holder of the one goal, since "Tail_I" gets none. With goal bones off
  // the holder is a bone already in the scene, so its state can be set beforehand.
  scene.items[1].fullTimeIK = true;
  scene.items[2].active = false;
  const plan::Options options = with({{"insertGoalBones", false}});
  const plan::Plan p = plan::makePlan(testkit::sharedModule(), scene, options);
  EXPECT_EQ(listed(warningsOf(p)), "");
  const plan::Bone &tail = p.objects.at(0).bones.at(1);
  EXPECT_TRUE(tail.is(plan::Fate::InactiveAlready));
  EXPECT_FALSE(tail.is(plan::Fate::Deactivated) || tail.is(plan::Fate::Reactivated));
  EXPECT_FALSE(tail.activeAfter);
  const plan::Goal &goal = p.objects[0].goals.at(0);
  EXPECT_TRUE(goal.fullTimeIKBefore);
  EXPECT_FALSE(goal.fullTimeIKSent);
  EXPECT_TRUE(goal.holderFullTimeIK);
  const std::string text = plan::planText(p);
  EXPECT_NE(text.find("\"Tail_I\" [\"Tail\" _I] no goal: \"_I\"; inactive already: left as it is; "
                      "renamed to \"Tail\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(the bone hangs on the object); in full-time IK already: left as it is"),
            std::string::npos)
      << text;
  const nlohmann::json doc = nlohmann::json::parse(plan::planJson(p));
  EXPECT_EQ(doc["objects"][0]["bones"][1]["inactiveAlready"], true);
  EXPECT_EQ(doc["objects"][0]["bones"][1]["deactivated"], false);
  EXPECT_EQ(doc["objects"][0]["goals"][0]["fullTimeIKAlready"], true);
  EXPECT_EQ(doc["objects"][0]["totals"]["deactivations"], 0);

  // Same scene and options, so any difference comes from the host giving no bone record.
  const plan::Plan blind =
      plan::makePlan(testkit::sharedModule(), scene, options, {}, kNoBoneRecord);
  EXPECT_EQ(blind.commands, p.commands + 2); // SelectItem and BoneActive
  // The toggle was sent blind to a bone that was already off, so it ends up on, the reverse of
  // what "_I" asks for.
  EXPECT_TRUE(blind.objects.at(0).bones.at(1).activeAfter);
  EXPECT_TRUE(blind.objects[0].goals.at(0).holderFullTimeIK);
  EXPECT_EQ(warningsOf(blind).size(), 1u) << listed(warningsOf(blind));
}

// Names the host can take: a skelegon is named by its "PART" tag, else its "BONE" tag, else
// "Bone"; a bone whose name is only a flag keeps it; an empty "BNWT" tag names no map.
TEST(PlanFacts, NamesTheHostCanTake) {
  const plan::Plan p =
      plan::makePlan(testkit::sharedModule(),
                     standin::loadSceneFile(testkit::sceneFixturePath("skel_names.json")), {});
  ASSERT_EQ(p.objects.size(), 2u);
  std::vector<std::string> names;
  for (const plan::Bone &bone : p.objects[0].bones)
    names.push_back(bone.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Hip", "Thigh", "Shin", "Foot", "Bone", "Bone"}));
  EXPECT_FALSE(p.objects[0].skelegons.at(5).weightMap);

  const std::vector<plan::Bone> &flags = p.objects[1].bones;
  ASSERT_EQ(flags.size(), 4u);
  // These are "_G" and "_I (2)": without flag and number no name is left, so the rename is skipped
  // and the old name stays.
  for (const std::size_t b : {1u, 2u}) {
    EXPECT_TRUE(flags[b].is(plan::Fate::RenameSkipped)) << flags[b].name;
    EXPECT_FALSE(flags[b].is(plan::Fate::Renamed)) << flags[b].name;
    EXPECT_EQ(flags[b].finalName, flags[b].name);
  }
  EXPECT_TRUE(flags[2].is(plan::Fate::Deactivated)); // "_I (2)": deactivated all the same
  EXPECT_EQ(flags[3].finalName, "Leg");
  const plan::Goal &goal = p.objects[1].goals.at(static_cast<std::size_t>(flags[1].goalIndex));
  // The goal names are the base name with an ending added, so an empty base leaves just the
  // endings.
  EXPECT_EQ(goal.goalBoneName, "GoalBone");
  EXPECT_EQ(goal.nullName, "Goal");

  // A multiset, because two skelegons are both called "Bone" and each must have its own warning.
  std::multiset<std::string> emptyNames;
  for (const plan::Warning &w : warningsOf(p)) {
    EXPECT_NE(w.code, "unsendable-name") << w.text;
    if (w.code == "empty-name")
      emptyNames.insert(w.subject);
  }
  EXPECT_EQ(emptyNames, (std::multiset<std::string>{"Bone", "Bone", "_G", "_I (2)"}));
}

// Parent In Place off: the run switches it on first and off again last, and everything
// stands where it would with it on.
TEST(PlanFacts, ParentInPlaceOffIsSwitchedForTheRun) {
  Scene on = standin::loadSceneFile(testkit::examplePath("character_skelegons.json"));
  Scene off = on;
  off.parentInPlace = false;
  const plan::Plan withOn = plan::makePlan(testkit::sharedModule(), on, {});
  const plan::Plan withOff = plan::makePlan(testkit::sharedModule(), off, {});
  EXPECT_FALSE(withOn.parentInPlaceSwitched);
  EXPECT_TRUE(withOff.parentInPlaceSwitched);
  // One command to switch the setting on and one to switch it off again.
  EXPECT_EQ(withOff.commands, withOn.commands + 2);
  // Stops here on a mismatch, since the loop below indexes both lists with the same counter.
  ASSERT_EQ(withOff.objects.at(0).bones.size(), withOn.objects.at(0).bones.size());
  for (std::size_t b = 0; b < withOn.objects[0].bones.size(); ++b)
    EXPECT_LT(testkit::distance(withOff.objects[0].bones[b].world.pos,
                                withOn.objects[0].bones[b].world.pos),
              1e-9);
  ASSERT_EQ(withOff.objects[0].goals.size(), withOn.objects[0].goals.size());
  for (std::size_t g = 0; g < withOn.objects[0].goals.size(); ++g)
    EXPECT_LT(testkit::distance(withOff.objects[0].goals[g].position,
                                withOn.objects[0].goals[g].position),
              1e-9);
  EXPECT_NE(plan::planText(withOff).find("Parent In Place is off: the run switches it on"),
            std::string::npos);
  EXPECT_EQ(plan::planText(withOn).find("Parent In Place"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(plan::planJson(withOff))["parentInPlaceSwitched"], true);

  off.selection.clear(); // nothing to work on: nothing is switched
  EXPECT_FALSE(plan::makePlan(testkit::sharedModule(), off, {}).parentInPlaceSwitched);
}

TEST(PlanFacts, LoopBrokenAtItsFirstSkelegon) {
  // In scan order B, C, A form a loop (each starts at another's tip), and D starts at B's
  // tip: the loop is broken at B, first in scan order.
  const plan::Plan p = plan::makePlan(
      testkit::sharedModule(),
      skelegons({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}},
                {{1, 2, "B", ""}, {2, 0, "C", ""}, {0, 1, "A", ""}, {2, 3, "D", ""}}),
      plan::Options{});
  const plan::ObjectPlan &object = p.objects.at(0);
  ASSERT_EQ(object.loops.size(), 1u);
  // Indices in scan order: 0 is B (1 to 2), 1 is C (2 to 0) and 2 is A (0 to 1). D hangs off the
  // loop and is not part of it.
  EXPECT_EQ(object.loops[0], (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(object.skelegons[0].loopBroken);
  std::vector<std::string> order;
  // Writes each bone as its name, "<" and its parent's name, so a root ends in "<" and one
  // comparison checks both order and parents.
  for (const plan::Bone &bone : object.bones)
    order.push_back(
        bone.name + "<" +
        (bone.parent < 0 ? "" : object.bones[static_cast<std::size_t>(bone.parent)].name));
  // B becomes a root; C hangs on B, A on C, D on B (D starts at B's tip).
  EXPECT_EQ(order, (std::vector<std::string>{"B<", "C<B", "A<C", "D<B"}));
}

// An LWO2 file's weight maps per layer, from its VMAP chunks.
TEST(PlanFacts, WeightMapsOfAnObjectFile) {
  standin::ObjectLayer layer;
  // The mesh carries a weight map tag "Shin" on a skelegon, yet the result below lists "Thigh"
  // alone: the names come from the VMAP chunks and not from the tags.
  layer.mesh = leg("Shin").items[0].mesh.value();
  std::string bytes = standin::writeObjectFile({layer});
  // A VMAP chunk of type WGHT, dimension 1, named "Thigh", after the points.
  const std::size_t points = bytes.find("PNTS");
  ASSERT_NE(points, std::string::npos);
  // Reads a big-endian 32-bit number. The cast to unsigned char keeps bytes of 0x80 and above from
  // being sign-extended.
  auto u4 = [&bytes](std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
  };
  // Skips the 4-byte id, the 4-byte size and the data: four points of 12 bytes are 48, so the new
  // chunk goes in 56 bytes after "PNTS".
  const std::size_t after = points + 8 + u4(points + 4);
  // Lengths are given because the literals contain zero bytes. The chunk size 0x0c is 12: 4 for
  // "WGHT", 2 for the dimension and 6 for "Thigh" with its zero. With the 8-byte header, 20 bytes
  // are added.
  const std::string vmap = std::string("VMAP\0\0\0\x0c", 8) + "WGHT" + std::string("\0\1", 2) +
                           std::string("Thigh\0", 6);
  bytes.insert(after, vmap);
  // The outer FORM size must grow by the same 20 bytes, or the file would claim to end before its
  // last data. It sits at offset 4, ahead of the insertion, so it has not moved.
  const std::uint32_t form = u4(4) + static_cast<std::uint32_t>(vmap.size());
  for (int k = 0; k < 4; ++k)
    bytes[static_cast<std::size_t>(4 + k)] = static_cast<char>((form >> (24 - 8 * k)) & 0xFF);
  EXPECT_EQ(plan::weightMapsOfLayers(bytes), (std::vector<std::vector<std::string>>{{"Thigh"}}));
}

} // namespace
