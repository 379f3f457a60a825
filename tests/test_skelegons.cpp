// The plug-in's own skelegon conversion, run through the built module in the stand-in:
// which skelegons become bones, in which order, with which commands, and the bones the
// scene ends with.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/rig_run.h"
#include "tests/support/skelegon_checks.h"

namespace {

using standin::Handle;
using standin::ItemId;
using testkit::addBoneCommands;
using testkit::hex;
using testkit::joined;

constexpr ItemId kFirstObject = 0x10000000;

ItemId boneId(ItemId object, int index) {
  return (object & 0xFFFFu) | 0x40000000u | (static_cast<ItemId>(index) << 16);
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto &part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The parenting pass: child index to parent index, in order.
std::vector<std::string> parenting(ItemId object,
                                   std::initializer_list<std::pair<int, int>> links) {
  std::vector<std::string> commands;
  for (const auto &[child, parent] : links) {
    commands.push_back("SelectItem " + hex(boneId(object, child)));
    commands.push_back("ParentItem " + hex(boneId(object, parent)));
  }
  return commands;
}

class Skelegons : public testkit::RigTest {
protected:
  // One activation on the scene with the conversion alone; the host stays for inspection.
  standin::RunResult convert(standin::Scene scene) {
    return runScene(std::move(scene), testkit::conversionOnly());
  }
  standin::RunResult convertFixture(const std::string &file) {
    return convert(testkit::fixtureScene(file));
  }
  Handle object(const std::string &name) const {
    return testkit::item(scene(), name, standin::ItemType::Object);
  }
  Handle bone(const std::string &name) const { return testkit::item(scene(), name); }
  std::string parentOf(const std::string &name) const {
    return testkit::parentName(scene(), bone(name));
  }

  // Every bone of the object stands on the skelegon of its name.
  void expectBonesOnSkelegons(const std::string &objectName) {
    const auto skelegons = testkit::skelegonsOf(scene(), object(objectName));
    for (Handle b : scene().items[static_cast<std::size_t>(object(objectName))].bones) {
      const std::string &name = scene().items[static_cast<std::size_t>(b)].name;
      testkit::expectBoneFromSkelegon(scene(), b, testkit::skelegonNamed(skelegons, name));
    }
  }
};

// Scan order A, B, C, D with C on A's tip and B on C's tip: bones A, C, B, D.
TEST_F(Skelegons, ParentsComeFirstWhateverTheScanOrder) {
  const auto run = convertFixture("skel_scan_order.json");
  testkit::expectCleanRun(run);
  const ItemId leg = kFirstObject + 1;
  const std::string zero = "0.000000 0.000000 0.000000";
  const auto expected = concat({
      {"EditBones"},
      addBoneCommands("A", zero, "1.000000", "0.000000 -90.000000 0.000000", "MapA"),
      addBoneCommands("C", "0.000000 1.000000 0.000000", "1.000000", zero),
      addBoneCommands("B", "0.000000 1.000000 1.000000", "1.000000", "0.000000 -90.000000 0.000000",
                      "MapB"),
      addBoneCommands("D", "2.000000 0.000000 0.000000", "1.000000", zero, "MapD"),
      parenting(leg, {{1, 0}, {2, 1}}),
  });
  EXPECT_EQ(joined(testkit::skelegonStage(run.transcript, leg)), joined(expected));

  const Handle legObject = object("Leg");
  EXPECT_EQ(testkit::boneNames(scene(), legObject), (std::vector<std::string>{"A", "C", "B", "D"}));
  EXPECT_EQ(scene().idOf(bone("B")), 0x40020001u);
  EXPECT_EQ(parentOf("A"), "Leg");
  EXPECT_EQ(parentOf("C"), "A");
  EXPECT_EQ(parentOf("B"), "C");
  EXPECT_EQ(parentOf("D"), "Leg");
  // The object is moved and turned: the bones follow it.
  expectBonesOnSkelegons("Leg");
}

// Two skelegons end where a third starts: the later one is its parent. A skelegon ending
// where three start has them all as children, each followed by its own children. Equal
// positions of distinct points link nothing.
TEST_F(Skelegons, SharedEndPoints) {
  const auto run = convertFixture("skel_shared_ends.json");
  testkit::expectCleanRun(run);
  EXPECT_EQ(testkit::boneNames(scene(), object("Arm")),
            (std::vector<std::string>{"X", "Y", "Z", "F1", "G", "F2", "F3", "W"}));
  const auto stage = testkit::skelegonStage(run.transcript, kFirstObject);
  const auto pass = parenting(kFirstObject, {{2, 1}, {3, 2}, {4, 3}, {5, 2}, {6, 2}});
  ASSERT_GE(stage.size(), pass.size());
  EXPECT_EQ(joined({stage.end() - static_cast<std::ptrdiff_t>(pass.size()), stage.end()}),
            joined(pass));

  EXPECT_EQ(parentOf("X"), "Arm");
  EXPECT_EQ(parentOf("Y"), "Arm");
  EXPECT_EQ(parentOf("Z"), "Y");
  EXPECT_EQ(parentOf("F1"), "Z");
  EXPECT_EQ(parentOf("F2"), "Z");
  EXPECT_EQ(parentOf("F3"), "Z");
  EXPECT_EQ(parentOf("G"), "F1");
  EXPECT_EQ(parentOf("W"), "Arm");
  expectBonesOnSkelegons("Arm");
}

// Only two-vertex "BONE" polygons are skelegons; a missing "PART" tag gives the name "Bone"
// (the host would ask for an empty one), a missing "BNWT" tag no weight map.
TEST_F(Skelegons, OtherPolygonsAndMissingTags) {
  const auto run = convertFixture("skel_polygons.json");
  testkit::expectCleanRun(run);
  const std::string zero = "0.000000 0.000000 0.000000";
  const auto expected = concat({
      {"EditBones"},
      addBoneCommands("Bone", zero, "1.000000", zero),
      addBoneCommands("Named", "0.000000 0.000000 1.000000", "1.000000", zero),
      addBoneCommands("Bone", "0.000000 0.000000 2.000000", "1.000000", zero, "OnlyMap"),
      addBoneCommands("Both", "0.000000 0.000000 3.000000", "1.000000", zero, "BothMap"),
      parenting(kFirstObject, {{1, 0}, {2, 1}, {3, 2}}),
  });
  const auto stage = testkit::skelegonStage(run.transcript, kFirstObject);
  EXPECT_EQ(joined(stage), joined(expected));

  const Handle tags = object("Tags");
  EXPECT_EQ(testkit::boneNames(scene(), tags),
            (std::vector<std::string>{"Bone", "Named", "Bone", "Both"}));
  const auto skelegons = testkit::skelegonsOf(scene(), tags);
  ASSERT_EQ(skelegons.size(), 4u);
  const auto &bones = scene().items[static_cast<std::size_t>(tags)].bones;
  for (std::size_t i = 0; i < bones.size() && i < skelegons.size(); ++i) {
    testkit::expectBoneFromSkelegon(scene(), bones[i], skelegons[i]);
  }
  EXPECT_EQ(testkit::parentName(scene(), bones[2]), "Named");
  EXPECT_EQ(testkit::parentName(scene(), bones[3]), "Bone");
}

TEST_F(Skelegons, RestRotationFromDirection) {
  const auto run = convertFixture("skel_rotations.json");
  testkit::expectCleanRun(run);
  const struct {
    const char *name, *position, *restLength, *rotation;
  } cases[] = {
      {"PlusZ", "0.000000 0.000000 0.000000", "2.000000", "0.000000 0.000000 0.000000"},
      {"PlusX", "1.000000 0.000000 0.000000", "2.000000", "90.000000 0.000000 0.000000"},
      {"MinusZ", "0.000000 1.000000 0.000000", "1.000000", "180.000000 0.000000 0.000000"},
      {"MinusX", "0.000000 2.000000 0.000000", "4.000000", "-90.000000 0.000000 0.000000"},
      {"Up", "0.000000 0.000000 5.000000", "3.000000", "0.000000 -90.000000 0.000000"},
      {"Down", "0.000000 0.000000 6.000000", "1.000000", "0.000000 90.000000 0.000000"},
      {"Diagonal", "0.000000 0.000000 0.000000", "1.414214", "90.000000 -45.000000 0.000000"},
      // Zero length: no direction, so no rotation; nothing prints nan.
      {"Zero", "4.000000 4.000000 4.000000", "0.000000", "0.000000 0.000000 0.000000"},
      // A negative zero prints unsigned, a tiny negative keeps its sign.
      {"Signs", "0.000000 -0.000000 7.000000", "1.000000", "0.000000 0.000000 0.000000"},
  };
  const auto stage = testkit::skelegonStage(run.transcript, kFirstObject);
  ASSERT_EQ(stage.size(), 1u + 7u * 10u); // EditBones, ten bones, no parents
  EXPECT_EQ(stage[0], "EditBones");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    const std::vector<std::string> got(stage.begin() + 1 + static_cast<std::ptrdiff_t>(7 * i),
                                       stage.begin() + 1 +
                                           static_cast<std::ptrdiff_t>(7 * (i + 1)));
    EXPECT_EQ(joined(got), joined(addBoneCommands(c.name, c.position, c.restLength, c.rotation)))
        << c.name;
  }
  for (const std::string &line : run.transcript) {
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_EQ(lower.find("nan"), std::string::npos) << line;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << line;
  }
  expectBonesOnSkelegons("Dirs"); // Oblique among them, a direction on no axis
}

// Bones but no skelegons: the bones go. Bones and skelegons: the old bones go and the new
// ones are numbered from 0.
TEST_F(Skelegons, ExistingBonesAreCleared) {
  const auto run = convertFixture("skel_bones_no_skelegons.json");
  testkit::expectCleanRun(run);
  EXPECT_EQ(joined(testkit::skelegonStage(run.transcript, kFirstObject)),
            "EditBones\nClearAllBones\n");
  EXPECT_TRUE(scene().items[static_cast<std::size_t>(object("Body"))].bones.empty());
  EXPECT_TRUE(testkit::items(scene(), "Hip").empty());
  EXPECT_TRUE(testkit::items(scene(), "Spine").empty());

  const ItemId rigged = kFirstObject + 1;
  const std::string zero = "0.000000 0.000000 0.000000";
  const auto expected = concat({
      {"EditBones", "ClearAllBones"},
      addBoneCommands("New1", zero, "1.000000", zero),
      addBoneCommands("New2", "0.000000 0.000000 1.000000", "2.000000", zero, "Weights"),
      parenting(rigged, {{1, 0}}),
  });
  EXPECT_EQ(joined(testkit::skelegonStage(run.transcript, rigged)), joined(expected));
  EXPECT_EQ(testkit::boneNames(scene(), object("Rigged")),
            (std::vector<std::string>{"New1", "New2"}));
  EXPECT_EQ(scene().idOf(bone("New1")), 0x40000001u);
  EXPECT_EQ(parentOf("New2"), "New1");
  expectBonesOnSkelegons("Rigged");
}

// A null has no mesh: nothing to convert, and its bones stay.
TEST_F(Skelegons, NullKeepsItsBones) {
  const auto run = convertFixture("skel_null.json");
  testkit::expectCleanRun(run);
  EXPECT_TRUE(testkit::skelegonStage(run.transcript, kFirstObject).empty());
  for (const std::string &line : run.transcript) {
    EXPECT_NE(line, "ClearAllBones");
    EXPECT_EQ(line.rfind("AddBone", 0), std::string::npos) << line;
  }
  EXPECT_EQ(testkit::boneNames(scene(), object("Empty")),
            (std::vector<std::string>{"Kept", "KeptChild"}));
  EXPECT_EQ(parentOf("KeptChild"), "Kept");
}

// Closed loops of links: a skelegon on a single point, two skelegons ending on each other's
// base, and a loop with a skelegon hanging below it. Each loop loses one link, at its
// member first in scan order; every skelegon becomes a bone.
TEST_F(Skelegons, LoopsAreBrokenOnce) {
  const auto run = convertFixture("skel_loops.json");
  testkit::expectCleanRun(run);
  EXPECT_EQ(testkit::boneNames(scene(), object("Loops")),
            (std::vector<std::string>{"Root", "Down", "Up", "Tail", "Self", "SelfChild", "Forth",
                                      "Back"}));
  const auto stage = testkit::skelegonStage(run.transcript, kFirstObject);
  const auto pass = parenting(kFirstObject, {{2, 1}, {3, 2}, {5, 4}, {7, 6}});
  ASSERT_GE(stage.size(), pass.size());
  EXPECT_EQ(joined({stage.end() - static_cast<std::ptrdiff_t>(pass.size()), stage.end()}),
            joined(pass));
  // The skelegon on one point has no length and no direction.
  const auto self = addBoneCommands("Self", "3.000000 0.000000 0.000000", "0.000000",
                                    "0.000000 0.000000 0.000000", "SelfMap");
  EXPECT_NE(std::search(stage.begin(), stage.end(), self.begin(), self.end()), stage.end())
      << joined(stage);

  EXPECT_EQ(parentOf("Root"), "Loops");
  EXPECT_EQ(parentOf("Down"), "Loops");
  EXPECT_EQ(parentOf("Up"), "Down");
  EXPECT_EQ(parentOf("Tail"), "Up");
  EXPECT_EQ(parentOf("Self"), "Loops");
  EXPECT_EQ(parentOf("SelfChild"), "Self");
  EXPECT_EQ(parentOf("Forth"), "Loops");
  EXPECT_EQ(parentOf("Back"), "Forth");
  expectBonesOnSkelegons("Loops");
}

// A name that cannot go into "AddBone %s" (a control byte, or too long) skips that bone:
// the numbering does not advance and its children stay on the object. A weight map name
// that cannot be sent is skipped alone.
TEST_F(Skelegons, NamesThatCannotBeSent) {
  const auto run = convertFixture("skel_refused.json");
  testkit::expectCleanRun(run);
  const std::string f247(247, 'F');
  const std::string v237(237, 'V');
  const std::string kana = "Kana\x83\x41 \x82\xa0";
  EXPECT_EQ(testkit::boneNames(scene(), object("Names")),
            (std::vector<std::string>{"Root", "Kid1", "Grand", "Kid2", f247, "MapLong", "MapFits",
                                      "MapCtl", kana, "Last"}));
  for (const std::string &line : run.transcript) {
    EXPECT_LE(line.size(), 255u) << line.substr(0, 40);
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    })) << line;
  }
  const auto stage = testkit::skelegonStage(run.transcript, kFirstObject);
  EXPECT_NE(std::find(stage.begin(), stage.end(), "AddBone " + f247), stage.end());
  EXPECT_NE(std::find(stage.begin(), stage.end(), "BoneWeightMapName " + v237), stage.end());
  const auto pass = parenting(kFirstObject, {{2, 1}});
  ASSERT_GE(stage.size(), pass.size());
  EXPECT_EQ(joined({stage.end() - static_cast<std::ptrdiff_t>(pass.size()), stage.end()}),
            joined(pass));
  // MapLong's bone is whole but for its weight map.
  const auto mapLong = addBoneCommands("MapLong", "5.000000 0.000000 0.000000", "1.000000",
                                       "0.000000 0.000000 0.000000");
  const auto at = std::search(stage.begin(), stage.end(), mapLong.begin(), mapLong.end());
  ASSERT_NE(at, stage.end());
  ASSERT_NE(at + static_cast<std::ptrdiff_t>(mapLong.size()), stage.end());
  EXPECT_EQ(*(at + static_cast<std::ptrdiff_t>(mapLong.size())), "AddBone MapFits");

  EXPECT_EQ(parentOf("Kid1"), "Names");
  EXPECT_EQ(parentOf("Grand"), "Kid1");
  EXPECT_EQ(parentOf("Kid2"), "Names");
  const auto skelegons = testkit::skelegonsOf(scene(), object("Names"));
  for (const std::string name : {"Root", "Kid1", "Grand", "Kid2", "MapFits", "Last"}) {
    testkit::expectBoneFromSkelegon(scene(), bone(name), testkit::skelegonNamed(skelegons, name));
  }
  testkit::expectBoneFromSkelegon(scene(), bone(kana), testkit::skelegonNamed(skelegons, kana));
  for (const std::string name : {"MapLong", "MapCtl"}) {
    auto s = testkit::skelegonNamed(skelegons, name);
    s.weightMap.reset();
    testkit::expectBoneFromSkelegon(scene(), bone(name), s);
  }
}

// The predicted numbering holds 16,384 bones: the skelegons after those in skelegon order
// get no commands, and the host rejects nothing.
TEST_F(Skelegons, AtMost16384Bones) {
  // Scan order: B1..B10, a chain on R; A0..A16379, lone skelegons; R last. Skelegon order:
  // A0..A16379, R, B1..B10, of which the numbering reaches B3.
  constexpr int kLone = 16380;
  constexpr int kChain = 10;
  standin::Mesh mesh;
  auto point = [&](float x, float y, float z) {
    mesh.points.push_back({x, y, z});
    return static_cast<std::uint32_t>(mesh.points.size() - 1);
  };
  auto skelegon = [&](std::uint32_t base, std::uint32_t tip, const std::string &name) {
    standin::Polygon p;
    p.type = standin::fourCC("BONE");
    p.points = {base, tip};
    p.tags[standin::fourCC("PART")] = name;
    mesh.polygons.push_back(p);
  };
  const std::uint32_t rBase = point(0, -1, 0);
  std::uint32_t previous = point(0, 0, 0);
  for (int i = 1; i <= kChain; ++i) {
    const std::uint32_t tip = point(0, static_cast<float>(i), 0);
    skelegon(previous, tip, "B" + std::to_string(i));
    previous = tip;
  }
  for (int i = 0; i < kLone; ++i) {
    const float x = static_cast<float>(i % 128);
    const float z = static_cast<float>(i / 128);
    skelegon(point(x, 0, z), point(x, 0, z + 0.5f), "A" + std::to_string(i));
  }
  skelegon(rBase, 1, "R");
  standin::Scene scene;
  const Handle many = scene.addObject("Many", mesh);
  scene.selection = {many};

  const auto run = convert(std::move(scene));
  testkit::expectCleanRun(run);
  const auto names = testkit::boneNames(this->scene(), many);
  ASSERT_EQ(names.size(), 16384u);
  EXPECT_EQ(names[0], "A0");
  EXPECT_EQ(names[kLone - 1], "A" + std::to_string(kLone - 1));
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"R", "B1", "B2", "B3"}));
  EXPECT_TRUE(testkit::items(this->scene(), "B4").empty());
  EXPECT_EQ(parentOf("B1"), "R");
  EXPECT_EQ(parentOf("B3"), "B2");
  EXPECT_EQ(this->scene().idOf(bone("B3")), 0x7FFF0000u);
  for (const std::string &line : run.transcript) {
    ASSERT_NE(line, "AddBone B4");
  }
  const auto skelegons = testkit::skelegonsOf(this->scene(), many);
  for (const std::string name : {"A0", "A16379", "R", "B3"}) {
    testkit::expectBoneFromSkelegon(this->scene(), bone(name),
                                    testkit::skelegonNamed(skelegons, name));
  }
}

} // namespace
