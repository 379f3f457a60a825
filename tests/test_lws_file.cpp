// Layout scene files: what is read and refused (with the line), that a scene read and
// written unchanged is the file read byte for byte, that a run's changes are written where
// Layout writes them with every link renumbered, and that written scenes read back.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host/formats/lws_fields.h"
#include "host/standin.h"
#include "run_checks/random_scene.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/rig_run.h"

namespace {

using standin::Handle;
using standin::InputError;
using standin::Item;
using standin::ItemType;
using standin::kNoItem;
using standin::LwsScene;
using standin::parseLws;
using standin::Scene;

namespace fs = std::filesystem;

std::string fixture(const std::string &name) {
  return testkit::sourceDir() + "/tests/fixtures/lws/" + name;
}

const Item &at(const Scene &scene, Handle h) {
  return scene.items[static_cast<std::size_t>(h)];
}

// The scene read without loading object files (they are not shipped with the fixtures).
LwsScene readFixture(const std::string &name) {
  return standin::loadLwsFile(fixture(name), {"", false});
}

// Every Layout scene the project ships: the fixtures and the examples; a folder without one
// fails.
std::vector<std::string> shippedScenes() {
  std::vector<std::string> paths;
  for (const std::string &dir :
       {testkit::sourceDir() + "/tests/fixtures/lws", testkit::sourceDir() + "/examples"}) {
    const std::size_t before = paths.size();
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".lws")
        paths.push_back(entry.path().string());
    if (paths.size() == before)
      ADD_FAILURE() << "no Layout scene in " << dir;
  }
  {
    const std::size_t before = paths.size();
    for (const fs::directory_entry &entry :
         fs::recursive_directory_iterator(testkit::sourceDir() + "/tests/fixtures/projects"))
      if (entry.path().extension() == ".lws")
        paths.push_back(entry.path().string());
    if (paths.size() == before)
      ADD_FAILURE() << "no Layout scene in tests/fixtures/projects";
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The shipped scenes the reader refuses, which other tests name: each must be refused, and
// no other.
const std::set<std::string> kRefusedScenes = {"move_x_oldformat_56.lws"};

// Those of version 3.
std::vector<std::string> version3Scenes() {
  std::vector<std::string> paths;
  for (const std::string &path : shippedScenes())
    if (testkit::readFile(path).substr(0, 7).find("\n3") != std::string::npos)
      paths.push_back(path);
  return paths;
}

// ---------------------------------------------------------------- round trips

TEST(LwsRoundTrip, EveryShippedVersion3SceneWritesBackByteForByte) {
  const std::vector<std::string> scenes = version3Scenes();
  ASSERT_GE(scenes.size(), 5u);
  for (const std::string &path : scenes) {
    const std::string text = testkit::readFile(path);
    const LwsScene read = standin::loadLwsFile(path);
    EXPECT_EQ(standin::writeLwsOver(read.document, read.scene), text) << path;
  }
}

const std::string kHead5Text = "LWSC\n5\n\nFirstFrame 1\n\n";

// Every scene of version 4 and later in the test data: real saves and scenes written from the
// format notes.
TEST(LwsRoundTrip, EveryVersion4AndLaterSceneWritesBackByteForByte) {
  for (const char *name : {"move_x.lws", "floor.lws", "rig_v5.lws", "legs_v5_crlf.lws"}) {
    const std::string text = testkit::readFile(fixture(name));
    const LwsScene read = readFixture(name);
    EXPECT_EQ(read.document.version, 5) << name;
    EXPECT_EQ(standin::writeLwsOver(read.document, read.scene), text) << name;
  }
  // A field given twice: the last line counts, also for a goal by ID.
  const std::string twice = kHead5Text + "AddNullObject 10000001 G\nAddBone 40000001\n" +
                            "GoalObject 10000001\nGoalObject 0\n";
  const LwsScene read = parseLws(twice, "twice.lws", {"", false});
  EXPECT_EQ(at(read.scene, at(read.scene, read.scene.objects[0]).bones[0]).goal, kNoItem);
  EXPECT_EQ(standin::writeLwsOver(read.document, read.scene), twice);
}

// ---------------------------------------------------------------- what is read

TEST(LwsRead, ItemsLinksAndValuesOfTheArmScene) {
  const LwsScene read = readFixture("arm_rig.lws");
  const Scene &s = read.scene;
  ASSERT_EQ(s.objects.size(), 3u);
  ASSERT_EQ(s.lights.size(), 1u);
  ASSERT_EQ(s.cameras.size(), 1u);
  const Item &arm = at(s, s.objects[0]);
  EXPECT_EQ(arm.name, "arm"); // the file's name, as Layout shows it
  ASSERT_TRUE(arm.source);
  EXPECT_EQ(arm.source->path, "Objects/arm.lwo");
  EXPECT_EQ(arm.source->layer, 0);
  EXPECT_FALSE(arm.mesh);
  EXPECT_EQ(arm.position.x, 0.0); // the first of eight keys, at time 0
  ASSERT_EQ(arm.bones.size(), 4u);

  struct Expected {
    const char *name;
    standin::ItemId id, parent;
    bool active;
    std::array<std::int32_t, 3> controllers;
    double restLength;
  };
  const Expected bones[] = {
      {"Upper Arm", 0x40000000, 0x10000000, true, {3, 0, 3}, 0.5},
      {"Lower Arm_G", 0x40010000, 0x40000000, true, {3, 3, 3}, 0.5},
      {"Hand\xE9_F", 0x40020000, 0x40010000, true, {0, 0, 0}, 0.2},
      {"Finger", 0x40030000, 0x40020000, false, {0, 0, 0}, 0.1},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Item &b = at(s, arm.bones[i]);
    EXPECT_EQ(b.name, bones[i].name);
    EXPECT_EQ(s.idOf(arm.bones[i]), bones[i].id);
    EXPECT_EQ(s.idOf(s.effectiveParent(arm.bones[i])), bones[i].parent) << b.name;
    EXPECT_EQ(b.active, bones[i].active) << b.name;
    EXPECT_EQ(b.controllers, bones[i].controllers) << b.name; // the glued line is not PController
    EXPECT_EQ(b.restLength, bones[i].restLength) << b.name;
  }
  const Item &upper = at(s, arm.bones[0]);
  EXPECT_EQ(upper.restPosition.y, 1.0);
  EXPECT_EQ(upper.restRotation.y, -90.0);      // degrees as written
  EXPECT_NEAR(upper.rotation.y, -90.0, 1e-12); // radians in the motion
  EXPECT_EQ(upper.weightMap, std::optional<std::string>("W_Upper"));
  EXPECT_EQ(at(s, arm.bones[2]).weightMap, std::optional<std::string>("W Hand"));
  const Item &lower = at(s, arm.bones[1]);
  EXPECT_EQ(lower.goal, s.objects[1]); // GoalObject 2 counts objects from 1
  EXPECT_TRUE(lower.fullTimeIK);
  EXPECT_FALSE(upper.fullTimeIK);

  const Item &goal = at(s, s.objects[1]);
  EXPECT_EQ(goal.name, "Arm Goal");
  EXPECT_FALSE(goal.mesh);
  EXPECT_EQ(goal.parent, arm.bones[1]); // a null on a bone
  EXPECT_EQ(goal.position.z, 1.0);
  const Item &target = at(s, s.objects[2]);
  EXPECT_EQ(target.name, "\x83n\x83\x93\x83h target");
  EXPECT_EQ(target.parent, arm.bones[3]);
  EXPECT_NEAR(target.rotation.x, 30.0, 1e-12);
  EXPECT_EQ(at(s, s.lights[0]).name, "Key Light");
  EXPECT_EQ(at(s, s.lights[0]).parent, s.objects[1]);
  EXPECT_EQ(at(s, s.cameras[0]).position.z, -5.0);
  EXPECT_TRUE(s.selection.empty());
  ASSERT_EQ(read.document.targets.size(), 1u);
  EXPECT_EQ(read.document.targets[0].second, arm.bones[3]);
}

// The line table against a plain byte-by-byte split, for either ending, with and without a
// last line feed, and with the lines shifted across every place in a block of sixteen bytes
// and a word of eight.
TEST(LwsRead, LineTableOfEveryEndingAndAlignment) {
  for (const std::string ending : {"\n", "\r\n"})
    for (std::size_t pad = 0; pad < 33; ++pad)
      for (const bool last : {true, false}) {
        const std::string text = "LWSC" + ending + "3" + ending + "// " + std::string(pad, 'x') +
                                 ending + ending + ending + "AddNullObject A\rB" +
                                 (last ? ending : "");
        SCOPED_TRACE(::testing::PrintToString(text));
        const LwsScene read = parseLws(text, "lines.lws", {"", false});
        std::vector<std::uint32_t> starts;
        for (std::size_t at = 0; at < text.size(); ++at)
          if (at == 0 || text[at - 1] == '\n')
            starts.push_back(static_cast<std::uint32_t>(at));
        starts.push_back(static_cast<std::uint32_t>(text.size()));
        EXPECT_EQ(read.document.lineStarts, starts);
        EXPECT_EQ(read.document.newline, ending);
        EXPECT_EQ(read.document.lineText(5), "AddNullObject A\rB");
        ASSERT_EQ(read.scene.objects.size(), 1u);
        EXPECT_EQ(at(read.scene, read.scene.objects[0]).name, "A\rB");
        EXPECT_EQ(standin::writeLwsOver(read.document, read.scene), text);
      }
}

// A line's keyword finds the table's first row of that keyword the item's kind carries, and
// nothing else does.
TEST(LwsRead, KeywordsFindTheirRowsByKind) {
  const auto rows = standin::lwsFields();
  for (std::size_t f = 0; f < rows.size(); ++f) {
    const std::string_view keyword = rows[f].keyword;
    if (keyword.empty())
      continue;
    SCOPED_TRACE(std::string(keyword));
    const auto first = [&](auto carried) -> std::optional<standin::LwsFieldId> {
      for (std::size_t g = 0; g < rows.size(); ++g)
        if (rows[g].keyword == keyword && carried(rows[g]))
          return static_cast<standin::LwsFieldId>(g);
      return std::nullopt;
    };
    EXPECT_EQ(standin::lwsField(keyword), first([](const auto &) { return true; }));
    for (std::size_t k = 0; k < standin::kLwsKinds; ++k) {
      const auto kind = static_cast<standin::LwsKind>(k);
      EXPECT_EQ(standin::lwsFieldOf(keyword, kind),
                first([&](const standin::LwsFieldRow &r) { return r.carriedBy(kind); }));
    }
  }
  for (const std::string_view other : {"", "Key", "BoneNam", "BoneNameX", "bonename", "}",
                                       "NumChannels", "EndPlugin", "Behaviors"})
    EXPECT_EQ(standin::lwsFieldOf(other, standin::LwsKind::Bone), std::nullopt) << other;
}

TEST(LwsRead, CrLfSceneWithForwardLinksAndTheOlderLoadForm) {
  const LwsScene read = standin::loadLwsFile(fixture("legs_crlf.lws"));
  const Scene &s = read.scene;
  ASSERT_EQ(s.objects.size(), 3u);
  EXPECT_EQ(read.document.newline, "\r\n");
  EXPECT_EQ(at(s, s.objects[0]).name, "legs");
  EXPECT_EQ(at(s, s.objects[0]).parent, s.objects[2]); // named before it is read
  EXPECT_EQ(at(s, s.objects[1]).source->layer, 1);     // LoadObjectLayer 2
  EXPECT_EQ(at(s, s.objects[2]).name, "Root Null");
  const Item &legs = at(s, s.objects[1]);
  ASSERT_EQ(legs.bones.size(), 4u);
  EXPECT_EQ(s.idOf(legs.bones[3]), 0x40030001u);
  EXPECT_EQ(at(s, legs.bones[3]).parent, legs.bones[2]);
  EXPECT_EQ(at(s, legs.bones[0]).parent, kNoItem); // on its object
  // Neither object file is here: one warning each, naming the line and the path.
  ASSERT_EQ(read.document.warnings.size(), 2u);
  EXPECT_NE(read.document.warnings[0].find("legs_crlf.lws:14: object file \"Objects/legs.lwo\""),
            std::string::npos)
      << read.document.warnings[0];
  // The path of another machine is looked for by its tails beside the scene and above it.
  EXPECT_NE(read.document.warnings[1].find("\"C:fra/3D/legs.lwo\" not found (looked for "
                                           "fra/3D/legs.lwo, 3D/legs.lwo and legs.lwo in "),
            std::string::npos)
      << read.document.warnings[1];
}

// Version 5: items by the IDs on their lines (out of file order, with gaps, named before they
// are read), the goal in hex, a layer using another's bones, a joint bone.
TEST(LwsRead, Version5ItemsAndLinksByTheirIds) {
  const LwsScene read = readFixture("rig_v5.lws");
  const Scene &s = read.scene;
  const standin::LwsDocument &doc = read.document;
  EXPECT_EQ(doc.newline, "\n");
  EXPECT_EQ(doc.form, standin::LwsForm::Version4);
  ASSERT_EQ(s.objects.size(), 4u);
  ASSERT_EQ(s.lights.size(), 1u);
  ASSERT_EQ(s.cameras.size(), 1u);
  const Item &body = at(s, s.objects[0]);
  EXPECT_EQ(body.name, "body");
  EXPECT_EQ(at(s, s.objects[1]).source->layer, 1);
  EXPECT_EQ(at(s, s.objects[2]).name, "Head Goal");
  EXPECT_EQ(at(s, s.objects[3]).name, "Root\xE9 Null");
  ASSERT_EQ(body.bones.size(), 3u);
  const Item &base = at(s, body.bones[0]), &top = at(s, body.bones[1]),
             &joint = at(s, body.bones[2]);
  EXPECT_EQ(base.name, "Spine Base");
  EXPECT_EQ(base.parent, kNoItem); // ParentItem 10000000: its object
  EXPECT_EQ(base.restRotation.y, -90.0);
  EXPECT_EQ(top.name, "Spine Top");
  EXPECT_EQ(top.parent, body.bones[0]); // ParentItem 40020000
  EXPECT_EQ(top.goal, s.objects[2]);    // GoalObject 10000007, later in the file
  EXPECT_TRUE(top.fullTimeIK);
  EXPECT_EQ(top.controllers, (std::array<std::int32_t, 3>{3, 3, 0}));
  EXPECT_EQ(top.weightMap, std::optional<std::string>("W Spine"));
  EXPECT_EQ(top.boneType, 0);
  EXPECT_EQ(joint.name, "T\xEAte Joint");
  EXPECT_EQ(joint.parent, body.bones[1]);
  EXPECT_EQ(joint.boneType, 1);
  EXPECT_EQ(at(s, s.objects[2]).parent, s.objects[3]); // 10000004, the next null
  EXPECT_EQ(at(s, s.objects[2]).position.y, 1.5);      // "0 keys" and one Key line
  EXPECT_EQ(at(s, s.lights[0]).name, "Key Light");
  EXPECT_EQ(at(s, s.lights[0]).parent, s.objects[3]);
  EXPECT_EQ(at(s, s.cameras[0]).name, "Cam One");
  ASSERT_EQ(doc.targets.size(), 1u);
  EXPECT_EQ(doc.targets[0].second, body.bones[1]); // TargetItem 40000000
  // The IDs read, in file order, and the layer that uses the first one's bones.
  std::vector<standin::ItemId> ids;
  for (const standin::LwsItem &item : doc.items)
    ids.push_back(item.id);
  EXPECT_EQ(
      ids, (std::vector<standin::ItemId>{0x10000000, 0x40020000, 0x40000000, 0x40050000, 0x10000002,
                                         0x10000007, 0x10000004, 0x20000003, 0x30000001}));
  EXPECT_EQ(doc.items[4].bonesFrom, s.objects[0]);
  EXPECT_TRUE(at(s, s.objects[1]).bones.empty());

  // CR LF, a parent with a lower ID later in the file, a light on a bone.
  const LwsScene legs = readFixture("legs_v5_crlf.lws");
  const Scene &l = legs.scene;
  EXPECT_EQ(legs.document.newline, "\r\n");
  ASSERT_EQ(l.objects.size(), 2u);
  EXPECT_EQ(at(l, l.objects[0]).parent, l.objects[1]);
  const Item &leg = at(l, l.objects[0]);
  ASSERT_EQ(leg.bones.size(), 2u);
  EXPECT_EQ(at(l, leg.bones[1]).goal, l.objects[1]);
  EXPECT_EQ(at(l, l.lights[0]).parent, leg.bones[1]);
  // The versions whose item lines have the form of version 5 are read alike.
  for (const char *version : {"4", "6", "7", "8"}) {
    std::string text = testkit::readFile(fixture("rig_v5.lws"));
    text.replace(5, 1, version);
    EXPECT_EQ(parseLws(text, "v.lws", {"", false}).scene.objects.size(), 4u) << version;
  }
}

// Objects are looked for in the content directory, else beside the scene and in its parent
// (Layout's Scenes/ and Objects/ folders); the mesh is the layer's, named after the layer.
TEST(LwsRead, ObjectFilesFromTheContentDirectory) {
  const testkit::TempDir dir;
  fs::create_directories(dir.file("content/Objects"));
  fs::create_directories(dir.file("content/Scenes"));
  fs::copy_file(testkit::sourceDir() + "/examples/character.lwo",
                dir.file("content/Objects/character.lwo"));
  const std::string text = "LWSC\n3\n\nLoadObjectLayer 1 Objects/character.lwo\n"
                           "ShadowOptions 7\n\nLoadObject Objects/none.lwo\n";
  const std::string inScenes = dir.write("content/Scenes/a.lws", text);
  const std::string elsewhere = dir.write("a.lws", text);
  for (const auto &[path, content] :
       {std::pair{inScenes, std::string()}, std::pair{elsewhere, dir.file("content")}}) {
    const LwsScene read = standin::loadLwsFile(path, {content, true});
    const Item &object = at(read.scene, read.scene.objects[0]);
    EXPECT_EQ(object.name, "Character") << path;
    ASSERT_TRUE(object.mesh) << path;
    EXPECT_EQ(object.mesh->points.size(), 42u);
    EXPECT_FALSE(at(read.scene, read.scene.objects[1]).mesh);
    ASSERT_EQ(read.document.warnings.size(), 1u) << path;
    EXPECT_NE(read.document.warnings[0].find(":7: object file \"Objects/none.lwo\" not found"),
              std::string::npos)
        << read.document.warnings[0];
  }
  // A layer the file does not have leaves the object out, as a file that cannot be read does.
  const LwsScene noLayer = standin::loadLwsFile(
      dir.write("content/Scenes/b.lws", "LWSC\n3\n\nLoadObjectLayer 2 Objects/character.lwo\n"));
  EXPECT_FALSE(at(noLayer.scene, noLayer.scene.objects[0]).mesh);
  ASSERT_EQ(noLayer.document.warnings.size(), 1u);
  EXPECT_EQ(
      noLayer.document.warnings[0],
      dir.file("content/Scenes/b.lws") +
          ":4: object file \"Objects/character.lwo\" found in the content directory but not "
          "readable: " +
          dir.file("content/Objects/character.lwo") +
          ": the LWO2 file has no layer 2 (LAYR number 1); the object is kept without a mesh");
  ASSERT_EQ(noLayer.document.objectFiles.size(), 1u);
  EXPECT_EQ(noLayer.document.objectFiles[0].outcome, standin::ObjectOutcome::Unreadable);
}

// ---------------------------------------------------------------- what is refused

struct Refusal {
  const char *what;
  std::string text;
  int line;
  const char *reason;
  friend void PrintTo(const Refusal &r, std::ostream *os) {
    *os << "line " << r.line << ": " << r.reason;
  }
};

const std::string kHead = "LWSC\n3\n\nFirstFrame 1\n\n";
const std::string kHead5 = "LWSC\n5\n\nFirstFrame 1\n\n";
const std::string kEnvelope =
    "Channel 0\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";

std::string many(const std::string &line, std::size_t n) {
  std::string text;
  text.reserve(line.size() * n);
  for (std::size_t i = 0; i < n; ++i)
    text += line;
  return text;
}

const std::vector<Refusal> &refusals() {
  static const std::vector<Refusal> list = {
      {"version 1", "LWSC\n1\n", 2, "scene version 1 is an older format"},
      {"version 2", "LWSC\n2\n", 2, "scene version 2 is an older format"},
      {"version 9", "LWSC\n9\n", 2, "unknown scene version 9; versions 3 (Layout 6 to 8) to 8"},
      {"version 5 item line without an ID", kHead5 + "AddNullObject Goal\n", 6,
       "AddNullObject: \"Goal\" is not an item ID (version 5 gives each item line an ID)"},
      {"version 5 ID of another kind", kHead5 + "AddLight 10000000\n", 6,
       "AddLight 10000000: not the ID of a light"},
      {"version 5 bone ID of another kind", kHead5 + "AddNullObject 10000000 N\nAddBone 30000000\n",
       7, "not the ID of a bone"},
      {"version 5 duplicate ID", kHead5 + "AddNullObject 10000003 A\n\nAddNullObject 10000003 B\n",
       8, "the ID 10000003 is already that of the item on line 6"},
      {"version 5 duplicate object ID",
       kHead5 + "LoadObjectLayer 1 10000000 a.lwo\nLoadObject 10000000 b.lwo\n", 7,
       "already that of the item on line 6"},
      {"version 5 parent missing", kHead5 + "AddNullObject 10000001 A\nParentItem 10000000\n", 7,
       "ParentItem 10000000: the scene has no such item"},
      {"version 5 goal missing",
       kHead5 + "AddNullObject 10000001 A\nAddBone 40000001\nGoalObject 1000000a\n", 8,
       "GoalObject 1000000a: the scene has no such item"},
      {"version 5 goal as a decimal number",
       kHead5 + "AddNullObject 10000001 A\nAddBone 40000001\nGoalObject 2\n", 8,
       "GoalObject 00000002: the scene has no such item"},
      {"version 5 bones of a missing object",
       kHead5 + "AddNullObject 10000001 A\nUseBonesFrom 10000002\n", 7,
       "UseBonesFrom 10000002: the scene has no such item"},
      {"version 5 target missing", kHead5 + "AddCamera 30000000\nTargetItem 40000000\n", 7,
       "TargetItem 40000000: the scene has no such item"},
      {"version 5 envelope of 0 keys with two",
       kHead5 + "AddNullObject 10000000 N\nChannel 0\n{ Envelope\n  0\n  Key 0 0\n  Key 1 1\n}\n",
       9, "key count is 0, but it holds 2 keys"},
      {"parent loop through a root bone",
       kHead5 + "AddNullObject 10000000 A\nParentItem 10000001\nAddNullObject 10000001 N\n"
                "ParentItem 40000001\nAddBone 40000001\n",
       9, "loop"},
      {"version 3 envelope of 0 keys with two",
       kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  0\n  Key 0 0\n  Key 1 1\n}\n", 9,
       "key count is 0, but it holds 2 keys"},
      {"version not a number", "LWSC\nthree\n", 2, "is not a number"},
      {"not a scene", "LWOB\n3\n", 1, "not a Layout scene file"},
      {"empty file", "", 1, "not a Layout scene file"},
      {"envelope not closed",
       kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  1\n  Key 0 0 0 0 0 0 0 0 0\n", 8,
       "not closed"},
      {"brace with nothing open", kHead + "AddNullObject N\n}\n", 7, "no block open"},
      {"key count lies", kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  2\n  Key 0 0\n}\n", 9,
       "key count is 2, but it holds 1 keys"},
      {"key value not a number",
       kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  1\n  Key x 0\n}\n", 10,
       "Key: \"x\" is not a number"},
      {"key's later word not a number",
       kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  1\n  Key 0 0 0 0 7x 0\n}\n", 10,
       "Key: \"7x\" is not a number"},
      {"key's last word not a number",
       kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  1\n  Key 0 0 0 0\t0 -\n}\n", 10,
       "Key: \"-\" is not a number"},
      {"key count not a number", kHead + "AddNullObject N\nChannel 0\n{ Envelope\n  one\n}\n", 9,
       "not a whole number"},
      {"rest length not a number", kHead + "AddNullObject N\nAddBone\nBoneRestLength long\n", 8,
       "BoneRestLength: \"long\" is not a number"},
      {"rest position of two numbers", kHead + "AddNullObject N\nAddBone\nBoneRestPosition 1 2\n",
       8, "takes 3 numbers"},
      {"number that is not finite", kHead + "AddNullObject N\nAddBone\nBoneStrength inf\n", 8,
       "is not a number"},
      {"controller out of range", kHead + "AddNullObject N\nAddBone\nHController 9\n", 8,
       "from 0 to 3"},
      {"parent item missing", kHead + "AddNullObject N\nParentItem 10000003\n", 7,
       "ParentItem 10000003: the scene has no such item"},
      {"parent item not hex", kHead + "AddNullObject N\nParentItem 1000000g\n", 7,
       "is not an item ID"},
      {"goal object missing", kHead + "AddNullObject N\nAddBone\nGoalObject 2\n", 8,
       "no object number 2"},
      {"target item missing", kHead + "AddNullObject N\nTargetItem 40000000\n", 7,
       "TargetItem 40000000: the scene has no such item"},
      {"bone before any object", kHead + "AddBone\n", 6, "a bone outside an object"},
      {"bone after a light", kHead + "AddNullObject N\nAddLight\nAddBone\n", 8,
       "a bone outside an object (AddBone after a light"},
      {"bone parent on another object",
       kHead + "AddNullObject A\nAddBone\nAddNullObject B\nAddBone\nParentItem 40000000\n", 10,
       "a bone's parent is its own object or one of its bones"},
      {"own parent", kHead + "AddNullObject A\nParentItem 10000000\n", 7, "its own parent"},
      {"parent loop",
       kHead + "AddNullObject A\nParentItem 10000001\nAddNullObject B\nParentItem 10000000\n", 7,
       "loop"},
      {"plug-in block not ended", kHead + "AddNullObject A\nPlugin X 1 Y\n{\n", 7, "no EndPlugin"},
      {"nested too deeply", kHead + many("{ A\n", 65), 70, "nested more than 64 levels"},
      {"too many bones", kHead + "AddNullObject A\n" + many("AddBone\n", 16385), 16391,
       "at most 16384 bones"},
      {"too many objects", kHead + many("AddNullObject\n", 65537), 65542, "at most 65536 objects"},
      {"object path missing", kHead + "LoadObjectLayer 1\n", 6, "path is missing"},
      {"layer not a number", kHead + "LoadObjectLayer one x.lwo\n", 6, "is not a number from 1"},
  };
  return list;
}

class LwsRefusal : public ::testing::TestWithParam<Refusal> {};

// In one piece and in parts alike: a fault that a part cannot see alone (too many bones of
// an object whose bones fall in several parts) is found once they are joined.
TEST_P(LwsRefusal, NamesTheFileTheLineAndTheProblem) {
  const Refusal &r = GetParam();
  const std::string path = "/data/Scenes/broken.lws";
  for (const std::size_t parts : {1, 4}) {
    standin::LwsReadOptions options{"", false};
    options.parts = parts;
    try {
      parseLws(r.text, path, options);
      ADD_FAILURE() << r.what << ": accepted in " << parts << " parts";
    } catch (const InputError &e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(path + ":" + std::to_string(r.line) + ": ", 0), 0u)
          << r.what << ": " << message;
      EXPECT_NE(message.find(r.reason), std::string::npos) << r.what << ": " << message;
    }
  }
}

std::string refusalName(const ::testing::TestParamInfo<Refusal> &info) {
  std::string name;
  for (const char c : std::string(info.param.what))
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, LwsRefusal, ::testing::ValuesIn(refusals()), refusalName);

void expectSameScene(const Scene &a, const Scene &b, const std::string &label,
                     bool compareLights = true);

// ---------------------------------------------------------------- writing changes back

// What a reading leaves: the scene, and every record of the document the writer works from.
std::string readingOf(const std::string &text, bool quickEnvelopes, std::size_t parts = 1) {
  standin::LwsReadOptions options{"", false};
  options.quickEnvelopes = quickEnvelopes;
  options.parts = parts;
  LwsScene read;
  try {
    read = parseLws(text, "envelopes.lws", options);
  } catch (const InputError &e) {
    return std::string("refused: ") + e.what();
  }
  std::string out = standin::writeScene(read.scene);
  const standin::LwsDocument &doc = read.document;
  for (const standin::LwsItem &item : doc.items) {
    out += "\nitem " + std::to_string(static_cast<int>(item.kind)) + " " + standin::hexId(item.id) +
           " from " + std::to_string(item.bonesFrom) + " " + std::to_string(item.first) + "-" +
           std::to_string(item.end) + " " + std::to_string(item.bonesAt) + " " +
           std::to_string(item.tailAt) + " motion to " + std::to_string(item.motionEnd) + ":";
    for (const standin::LwsChannel &c : item.channels)
      out += " [" + std::to_string(c.countLine) + " " + std::to_string(c.firstKey) + " " +
             std::to_string(c.keys) + (c.firstAtZero ? " at 0]" : "]");
    for (const auto &[field, line] : doc.fieldsOf(item))
      out += " " + std::to_string(field) + "@" + std::to_string(line);
  }
  for (const auto &[line, target] : doc.targets)
    out += "\ntarget " + std::to_string(line) + " " + std::to_string(target);
  for (const std::string &warning : doc.warnings)
    out += "\nwarning " + warning;
  return out;
}

// The common envelopes, read by their bytes, leave the same scene, document or refusal as
// reading every line word by word: on every scene shipped, and on envelopes of other shapes
// (each with either ending, in version 3 and 5) that the quick reading must leave alone.
TEST(LwsRead, QuickEnvelopesReadAsWordByWord) {
  std::vector<std::string> texts;
  for (const std::string &path : shippedScenes())
    texts.push_back(testkit::readFile(path));
  const std::string key = "  Key 4 0 0 0 0 0 0 0 0\n", settings = "  Behaviors 1 1\n";
  const std::vector<std::string> envelopes = {
      "Channel 0\n{ Envelope\n  1\n" + key + settings + "}\n",
      "Channel 1\n{ Envelope\n  2\n" + key + "  Key 5 1 0 0 0 0 0 0 0\n" + settings + "}\n",
      "Channel 2\n{ Envelope\n  0\n" + settings + "}\n",
      "Channel 5\n{ Envelope\n  1\n  Key 4 1 0 0 0 0 0 0 0\n" + settings + "}\n",
      "Channel 3\n{ Envelope\n  0\n" + key + settings + "}\n", // as Layout saves it
      "Channel 3\n{ Envelope\n  0\n" + key + key + settings + "}\n",
      "Channel 0\n{ Envelope\n  1  \n" + key + settings + "}\n",
      "Channel  1\n{ Envelope\n  1\n" + key + settings + "}\n",
      "Channel 4\n{ Envelope\n  2\n" + key + settings + "}\n",
      "Channel 0\n{ Envelope\n  1\n  Key 4 x 0 0 0 0 0 0 0\n}\n",
      "Channel 0\n{ Envelope\n  1\n  Key 4\n}\n",
      "Channel 0\n{ Envelope\n  1\n\n" + key + "}\n",
      "Channel 0\n{Envelope\n  1\n" + key + "}\n",
      "Channel 0\n{ Envelope\n\t1\n\tKey 4 0 0 0 0 0 0 0 0\n}\n",
      "Channel 0\n{ Envelope\n  1\n" + key + "  { Nested\n  }\n}\n",
      "Channel 0\n{ Envelope\n  1\n" + key + "  Plugin X\n  EndPlugin\n}\n",
      "Channel 0\n{ Envelope\n  1\n" + key + "  }\n}\n",
      "Channel 0\n{ Envelope\n  1\n" + key + "  KeyX 1\n}\n",
      "Channel 0\n{ Envelope\n  +1\n" + key + "}\n",
      "Channel 0\n\n{ Envelope\n  1\n" + key + "}\n",
      "Channel 8\n{ Envelope\n  1\n" + key + "}\n",
      "Channel 0\n{ Envelope\n  1\n" + key,
  };
  for (const std::string &head : {kHead, kHead5})
    for (const std::string &envelope : envelopes)
      texts.push_back(head + "AddNullObject " + (head == kHead ? "" : "10000000 ") +
                      "N\nObjectMotion\nNumChannels 9\n" + envelope + "\nShadowOptions 7\n");
  const std::size_t plain = texts.size();
  for (std::size_t t = 0; t < plain; ++t) {
    std::string crlf;
    for (const char c : texts[t])
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    texts.push_back(crlf);
  }
  for (const std::string &text : texts) {
    SCOPED_TRACE(text.substr(0, 400));
    EXPECT_EQ(readingOf(text, true), readingOf(text, false));
  }
}

// What Layout writes and opens, read as the plainer form it stands for (the decisions in
// docs/scene-files.md): the same scene, in one piece and in parts, and written back unchanged
// as the bytes read. An envelope that says it holds 0 keys over one Key line is read as that
// key, in every version; runs of blanks after a keyword, around a number or before a path
// are read past.
TEST(LwsRead, WhatLayoutWritesIsReadAsItsPlainForm) {
  const std::string key = "  Key 0.5 0 0 0 0 0 0 0 0\n  Behaviors 1 5\n}\n";
  const std::string motion = "ObjectMotion\nNumChannels 9\nChannel 1\n{ Envelope\n";
  const struct {
    const char *what;
    std::string text, plain;
  } cases[] = {
      {"version 3 envelope of 0 keys over one",
       kHead + "AddNullObject N\n" + motion + "  0\n" + key,
       kHead + "AddNullObject N\n" + motion + "  1\n" + key},
      {"version 5 envelope of 0 keys over one",
       kHead5 + "AddNullObject 10000000 N\n" + motion + "  0\n" + key,
       kHead5 + "AddNullObject 10000000 N\n" + motion + "  1\n" + key},
      {"bone envelopes of 0 keys over one",
       kHead + "AddNullObject N\nAddBone\nBoneMotion\nNumChannels 9\nChannel 2\n{ Envelope\n  0\n" +
           key + "Channel 4\n{ Envelope\n  0\n" + key,
       kHead + "AddNullObject N\nAddBone\nBoneMotion\nNumChannels 9\nChannel 2\n{ Envelope\n  1\n" +
           key + "Channel 4\n{ Envelope\n  1\n" + key},
      {"blanks around whole numbers",
       kHead + "AddNullObject N\nAddBone\nBoneActive  0\nHController 3 \nFullTimeIK  1\n" +
           "GoalObject  1\nBoneType 0  \nChannel  1\n{ Envelope\n  1 \n" + key,
       kHead + "AddNullObject N\nAddBone\nBoneActive 0\nHController 3\nFullTimeIK 1\n" +
           "GoalObject 1\nBoneType 0\nChannel 1\n{ Envelope\n  1\n" + key},
      {"blanks around numbers",
       kHead + "AddNullObject N\nAddBone\nBoneRestPosition  1   2 3 \nBoneRestLength 0.5  \n",
       kHead + "AddNullObject N\nAddBone\nBoneRestPosition 1 2 3\nBoneRestLength 0.5\n"},
      {"blanks before a path",
       kHead + "LoadObject" + std::string(35, ' ') + "Objects/a.lwo\nLoadObjectLayer  2   b.lwo\n",
       kHead + "LoadObject Objects/a.lwo\nLoadObjectLayer 2 b.lwo\n"},
      {"version 5 blanks before an ID and a path",
       kHead5 + "LoadObjectLayer 1  10000000   a.lwo\nAddBone  40000000\nParentItem  10000000 \n",
       kHead5 + "LoadObjectLayer 1 10000000 a.lwo\nAddBone 40000000\nParentItem 10000000\n"},
      {"blanks after the version", "LWSC\n3 \n\nAddNullObject N\n", "LWSC\n3\n\nAddNullObject N\n"},
  };
  const auto sceneOf = [](const std::string &text, const standin::LwsReadOptions &options) {
    const LwsScene read = parseLws(text, "layout.lws", options);
    std::string out = standin::writeScene(read.scene);
    for (const Handle o : read.scene.objects)
      if (at(read.scene, o).source)
        out += "\nloads " + at(read.scene, o).source->path;
    return out;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t parts : {1, 2}) {
      for (const bool quick : {true, false}) {
        standin::LwsReadOptions options{"", false};
        options.parts = parts;
        options.quickEnvelopes = quick;
        EXPECT_EQ(sceneOf(c.text, options), sceneOf(c.plain, options));
        const LwsScene read = parseLws(c.text, "layout.lws", options);
        EXPECT_EQ(standin::writeLwsOver(read.document, read.scene), c.text);
      }
    }
  }
}

// A file read in parts side by side leaves the same scene, document or refusal as read in one
// piece: on every scene shipped, cut in two to seven parts, and where a part's first line is
// not what it takes it for (an item line inside a plug-in's block or a block of braces, a
// bone after a light) or where only the whole breaks a rule (an ID given twice, in two parts).
TEST(LwsRead, InPartsAsInOnePiece) {
  std::vector<std::string> texts;
  for (const std::string &path : shippedScenes())
    texts.push_back(testkit::readFile(path));
  const std::string bones = "AddBone\nBoneName A\nAddBone\nBoneName B\nParentItem 40000000\n";
  texts.push_back(kHead + "AddNullObject N\n" + bones + "Plugin X 1 Y\n" + bones + "EndPlugin\n" +
                  bones + "ShadowOptions 7\n");
  texts.push_back(kHead + "AddNullObject N\n" + bones + "{ Block\n" + bones + "}\n" + bones);
  texts.push_back(kHead + "AddNullObject N\n" + bones + "AddLight\n" + bones);
  texts.push_back(kHead + "AddNullObject N\n" + bones + "ShadowOptions 7\n" + bones +
                  "ShadowOptions 7\nAddNullObject M\nShadowOptions 7\nAddLight\nAddCamera\n");
  texts.push_back(kHead5 + "AddNullObject 10000000 N\nAddBone 40000000\nAddBone 40010000\n" +
                  "AddBone 40020000\nAddNullObject 10000001 M\nAddBone 40000000\n");
  texts.push_back(kHead5 + "AddNullObject 10000000 N\nAddBone 40000000\nAddBone 40010000\n" +
                  "AddNullObject 10000001 M\nAddBone 40000001\nAddBone 40010001\n" +
                  "ParentItem 40000001\nGoalObject 10000000\nTargetItem 40000000\n");
  for (const std::string &text : texts) {
    SCOPED_TRACE(text.substr(0, 400));
    const std::string whole = readingOf(text, true);
    for (std::size_t parts = 2; parts <= 7; ++parts)
      EXPECT_EQ(readingOf(text, true, parts), whole) << parts << " parts";
  }
  // With their object files loaded (parts load theirs side by side): the same meshes, names
  // and warnings of files not found.
  for (const std::string &path : shippedScenes()) {
    const auto loaded = [&](std::size_t parts) {
      standin::LwsReadOptions options;
      options.parts = parts;
      try {
        const LwsScene read = standin::loadLwsFile(path, options);
        std::string out = standin::writeScene(read.scene);
        for (const std::string &warning : read.document.warnings)
          out += "\nwarning " + warning;
        return out;
      } catch (const InputError &e) {
        return std::string("refused: ") + e.what();
      }
    };
    EXPECT_EQ(loaded(4), loaded(1)) << path;
  }
  // The parts are kept where every guess holds, and given up where one does not.
  const auto partsRead = [](const std::string &text) {
    standin::LwsReadOptions options{"", false};
    options.parts = 3;
    return parseLws(text, "parts.lws", options).document.parts;
  };
  EXPECT_EQ(partsRead(texts[texts.size() - 3]), 3u);
  EXPECT_EQ(partsRead(texts[texts.size() - 1]), 3u);
  EXPECT_EQ(partsRead(kHead + "AddNullObject N\n" + bones + "Plugin X 1 Y\n" + bones + bones +
                      bones + bones + "EndPlugin\n"),
            1u);
}

TEST(LwsWriteBack, ChangedValuesRewrittenMissingLinesAddedWhereLayoutPutsThem) {
  LwsScene read = readFixture("arm_rig.lws");
  Scene &s = read.scene;
  const Item &arm = at(s, s.objects[0]);
  Item &upper = s.items[static_cast<std::size_t>(arm.bones[0])];
  upper.name = "Shoulder";
  upper.restLength = 0.75;
  upper.controllers = {3, 3, 3}; // PController was missing (the glued line is not one)
  upper.fullTimeIK = true;       // FullTimeIK was missing
  upper.position.y = 1.5;
  s.items[static_cast<std::size_t>(arm.bones[3])].active = true;
  s.items[static_cast<std::size_t>(arm.bones[2])].weightMap.reset();
  s.items[static_cast<std::size_t>(s.objects[0])].position.x = 2.0; // first key at time 0
  s.items[static_cast<std::size_t>(s.objects[1])].parent = kNoItem;
  s.items[static_cast<std::size_t>(s.objects[2])].name = "Renamed";
  const std::string out = standin::writeLwsOver(read.document, s);

  const std::string original = testkit::readFile(fixture("arm_rig.lws"));
  EXPECT_NE(out.find("BoneName Shoulder\nShowBone 1 8\nBoneActive 1\n"), std::string::npos);
  EXPECT_NE(out.find("BoneRestLength 0.75\n"), std::string::npos);
  EXPECT_NE(out.find("HController 3\nHLimits 0 0\nPController 3\nHJointStiffness 50PController "
                     "3\nPLimits 0 0\nBController 3\nBLimits -45 45\nParentItem 10000000\n"
                     "FullTimeIK 1\nIKAnchor 1\n"),
            std::string::npos);
  EXPECT_NE(out.find("BoneName Finger\nShowBone 1 8\nBoneActive 1\n"), std::string::npos);
  EXPECT_NE(out.find("\nAddNullObject Renamed\n"), std::string::npos);
  EXPECT_EQ(out.find("ParentItem 40010000\n// the goal"), std::string::npos);
  // The object's first key took the new value and kept the rest of its line; the other
  // seven keys are as they were.
  EXPECT_NE(out.find("{ Envelope\n  8\n  Key 2 0 0 0 0 0 0 0 0\n  Key 0.25 0.5 "),
            std::string::npos);
  // A bone's motion at frame 0.
  EXPECT_NE(out.find("  Key 1.5 0 0 0 0 0 0 0 0\n"), std::string::npos);
  EXPECT_EQ(out.find("BoneWeightMapName W Hand"), std::string::npos);
  // Nothing else was added or taken out: two lines more (PController, FullTimeIK), two less
  // (the null's ParentItem, the weight-map name).
  const auto count = [](const std::string &t) { return std::count(t.begin(), t.end(), '\n'); };
  EXPECT_EQ(count(out), count(original));
  // Read back, the changes are there.
  const LwsScene back = parseLws(out, "back.lws", {"", false});
  const Item &shoulder = at(back.scene, at(back.scene, back.scene.objects[0]).bones[0]);
  EXPECT_EQ(shoulder.name, "Shoulder");
  EXPECT_EQ(shoulder.controllers, (std::array<std::int32_t, 3>{3, 3, 3}));
  EXPECT_TRUE(shoulder.fullTimeIK);
  EXPECT_EQ(shoulder.position.y, 1.5);
  EXPECT_EQ(at(back.scene, back.scene.objects[1]).parent, kNoItem);
  EXPECT_EQ(at(back.scene, back.scene.objects[0]).position.x, 2.0);
}

TEST(LwsWriteBack, AKeyAtFrameZeroIsAddedWhenTheFirstKeyIsLater) {
  const std::string text = kHead + "AddNullObject N\nObjectMotion\nNumChannels 9\n" +
                           "Channel 0\n{ Envelope\n  2\n  Key 4 1 0 0 0 0 0 0 0\n  Key 5 2 0 0 "
                           "0 0 0 0 0\n  Behaviors 1 1\n}\n\nShadowOptions 7\n";
  LwsScene read = parseLws(text, "n.lws");
  EXPECT_EQ(at(read.scene, read.scene.objects[0]).position.x, 4.0); // held before its first key
  read.scene.items[static_cast<std::size_t>(read.scene.objects[0])].position.x = -1;
  const std::string out = standin::writeLwsOver(read.document, read.scene);
  EXPECT_NE(out.find("{ Envelope\n  3\n  Key -1 0 0 0 0 0 0 0 0\n  Key 4 1 "), std::string::npos)
      << out;
}

// A channel whose envelope holds no key gets a key of its own, whatever the envelope before
// it held: the other channel's key at frame 0 stays as it was.
TEST(LwsWriteBack, AChannelWithoutKeysGetsAKeyOfItsOwn) {
  const std::string text =
      kHead + "AddNullObject N\nObjectMotion\nNumChannels 9\n" +
      "Channel 0\n{ Envelope\n  1\n  Key 4 0 0 0 0 0 0 0 0\n  Behaviors 1 " +
      "1\n}\nChannel 1\n{ Envelope\n  0\n  Behaviors 1 1\n}\n\nShadowOptions 7\n";
  LwsScene read = parseLws(text, "n.lws");
  read.scene.items[static_cast<std::size_t>(read.scene.objects[0])].position.y = 0.25;
  const std::string out = standin::writeLwsOver(read.document, read.scene);
  EXPECT_NE(out.find("Channel 0\n{ Envelope\n  1\n  Key 4 0 0 0 0 0 0 0 0\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Channel 1\n{ Envelope\n  1\n  Key 0.25 0 0 0 0 0 0 0 0\n  Behaviors"),
            std::string::npos)
      << out;
  const LwsScene back = parseLws(out, "n.lws");
  EXPECT_EQ(at(back.scene, back.scene.objects[0]).position.x, 4.0);
  EXPECT_EQ(at(back.scene, back.scene.objects[0]).position.y, 0.25);
}

// New nulls in a file without objects go before its first light or camera, or at its end
// (after a last line without an ending), alike whole and piece by piece.
TEST(LwsWriteBack, NullsAddedToAFileWithoutObjectsWholeOrInPieces) {
  const struct {
    const char *name;
    std::string text;
    const char *after; // what follows the new blocks; empty: they end the file
  } cases[] = {
      {"before a light", kHead + "AddLight\nLightName Sun\n", "AddLight\nLightName Sun\n"},
      {"at the end", kHead + "FramesPerSecond 30", ""},
  };
  for (const auto &c : cases) {
    LwsScene read = parseLws(c.text, "n.lws", {"", false});
    standin::Host host(std::move(read.scene));
    for (const char *name : {"GoalA", "GoalB"}) {
      ASSERT_EQ(host.evaluate(std::string("AddNull ") + name), 1) << c.name;
      ASSERT_EQ(host.evaluate("Position 1 2 3"), 1) << c.name;
    }
    const Scene &s = host.scene();
    std::string pieces;
    standin::writeLwsOver(read.document, s, [&](std::string_view piece) { pieces += piece; });
    const std::string whole = standin::writeLwsOver(read.document, s);
    EXPECT_EQ(pieces, whole) << c.name;
    const std::size_t first = whole.find("AddNullObject GoalA\n");
    ASSERT_NE(first, std::string::npos) << c.name << whole;
    EXPECT_LT(first, whole.find("AddNullObject GoalB\n")) << c.name;
    EXPECT_TRUE(whole.ends_with(std::string("\n\n") + c.after)) << c.name << whole;
    const LwsScene back = parseLws(whole, "back.lws", {"", false});
    expectSameScene(s, back.scene, c.name);
  }
}

// Deleting bones renumbers every link after them; a target that is gone is dropped; new
// bones and nulls go where Layout writes them.
TEST(LwsWriteBack, DeletionsRenumberEveryLinkAndAdditionsGoInPlace) {
  LwsScene read = readFixture("arm_rig.lws");
  standin::Host host(std::move(read.scene));
  Scene &s = host.scene();
  const Handle arm = s.objects[0];
  const Handle hand = s.items[static_cast<std::size_t>(arm)].bones[2];
  const Handle finger = s.items[static_cast<std::size_t>(arm)].bones[3];
  s.selection = {hand};
  ASSERT_EQ(host.evaluate("AutoConfirm 1"), 1);
  ASSERT_EQ(host.evaluate("ClearSelected"), 1);
  ASSERT_EQ(host.evaluate("SelectItem 40020000"), 1); // Finger, renumbered
  ASSERT_EQ(host.evaluate("AddChildBone Nail"), 1);
  ASSERT_EQ(host.evaluate("AddNull Extra"), 1);
  ASSERT_EQ(host.evaluate("ParentItem 40030000"), 1); // the extra null on Nail
  const std::string out = standin::writeLwsOver(read.document, s);

  EXPECT_EQ(out.find("Hand\xE9_F"), std::string::npos);
  EXPECT_EQ(out.find("UnknownBoneSetting"), std::string::npos); // it stood in the dummy's block
  EXPECT_EQ(s.idOf(finger), 0x40020000u);
  // Finger and the null and the camera that hung on it or aimed at it follow its new ID.
  EXPECT_NE(out.find("\nParentItem 40010000\nAddBone\nBoneName Nail\n"), std::string::npos);
  EXPECT_NE(out.find("target\nShowObject 5 3\n"), std::string::npos);
  EXPECT_NE(out.find("}\n\nParentItem 40020000\nShadowOptions 7\n\nAddNullObject Extra\n"),
            std::string::npos);
  EXPECT_NE(out.find("\nTargetItem 40020000\n"), std::string::npos);
  EXPECT_NE(out.find("\nParentItem 40030000\nShadowOptions 7\n\nAmbientColor 1 1 1\n"),
            std::string::npos);

  const LwsScene back = parseLws(out, "back.lws", {"", false});
  const Item &object = at(back.scene, back.scene.objects[0]);
  ASSERT_EQ(object.bones.size(), 4u);
  EXPECT_EQ(at(back.scene, object.bones[3]).name, "Nail");
  EXPECT_EQ(at(back.scene, object.bones[3]).parent, object.bones[2]);
  EXPECT_EQ(at(back.scene, object.bones[2]).parent, object.bones[1]);
  EXPECT_EQ(at(back.scene, back.scene.objects[2]).parent, object.bones[2]);
  EXPECT_EQ(at(back.scene, back.scene.objects[3]).name, "Extra");
  EXPECT_EQ(at(back.scene, back.scene.objects[3]).parent, object.bones[3]);
  EXPECT_EQ(back.document.targets[0].second, object.bones[2]);

  // With the camera's target deleted, its TargetItem line goes too.
  ASSERT_EQ(host.evaluate("SelectItem 40020000"), 1);
  ASSERT_EQ(host.evaluate("ClearSelected"), 1);
  EXPECT_EQ(standin::writeLwsOver(read.document, s).find("TargetItem"), std::string::npos);
}

// Version 5: every ID read is kept; a deleted dummy's block goes, and of the other lines only
// those that named it change; new items get IDs no item had, in blocks of the version's form.
TEST(LwsWriteBack, Version5KeepsEveryIdAndChangesOnlyTheLinksOfADeletedItem) {
  LwsScene read = readFixture("rig_v5.lws");
  standin::Host host(std::move(read.scene));
  Scene &s = host.scene();
  const Handle top = s.items[static_cast<std::size_t>(s.objects[0])].bones[1];
  s.selection = {top};
  host.state().current = top;
  ASSERT_EQ(host.evaluate("AutoConfirm 1"), 1);
  ASSERT_EQ(host.evaluate("ClearSelected"), 1);       // Spine Top: its child moves to Spine Base
  ASSERT_EQ(host.evaluate("SelectItem 40010000"), 1); // the joint, renumbered in the stand-in
  ASSERT_EQ(host.evaluate("AddChildBone Nail"), 1);
  ASSERT_EQ(host.evaluate("AddNull Extra"), 1);
  ASSERT_EQ(host.evaluate("ParentItem 40020000"), 1); // the extra null on Nail
  const std::string out = standin::writeLwsOver(read.document, s);

  // The new blocks, with IDs that no item read had (the deleted bone's included).
  const std::size_t nail = out.find("AddBone 40010000\nBoneName Nail\nShowBone 1 3\n");
  ASSERT_NE(nail, std::string::npos) << out;
  const std::size_t nailEnd = out.find("UseIKChainValues 1\n", nail) + 19;
  EXPECT_NE(out.substr(nail, nailEnd - nail).find("\nBoneType 0\nBoneMotion\n"), std::string::npos);
  EXPECT_NE(out.substr(nail, nailEnd - nail).find("\nParentItem 40050000\n"), std::string::npos);
  const std::size_t extra = out.find("\nAddNullObject 10000001 Extra\nChangeObject 0\n");
  ASSERT_NE(extra, std::string::npos) << out;
  const std::size_t extraEnd = out.find("ShadowOptions 7\n", extra) + 16;
  EXPECT_NE(out.substr(extra, extraEnd - extra).find("\nParentItem 40010000\n"), std::string::npos);
  // Without them, the file is the one read, less the dummy's block and the camera's target,
  // with the joint's parent now the dummy's parent
  std::string rest = out;
  rest.erase(extra, extraEnd - extra);
  rest.erase(nail, nailEnd - nail);
  std::string expected = testkit::readFile(fixture("rig_v5.lws"));
  const std::size_t dummy = expected.find("AddBone 40000000\n");
  expected.erase(dummy, expected.find("AddBone 40050000\n") - dummy);
  // (it keeps its place in the world: 0.5 along its new parent)
  const std::size_t jointZ = expected.find("Key 0.5 ", expected.find("AddBone 40050000"));
  expected.replace(jointZ, 7, "Key 1");
  const std::size_t jointParent = expected.find("ParentItem 40000000\n");
  expected.replace(jointParent, 20, "ParentItem 40020000\n");
  expected.erase(expected.find("TargetItem 40000000\n"), 20);
  EXPECT_EQ(rest, expected);

  // Read back, it is the scene the run left; its IDs are unique (a duplicate is refused).
  const LwsScene back = parseLws(out, "back.lws", {"", false});
  expectSameScene(s, back.scene, "version 5 written back");
  const Item &object = at(back.scene, back.scene.objects[0]);
  ASSERT_EQ(object.bones.size(), 3u);
  EXPECT_EQ(at(back.scene, object.bones[2]).name, "Nail");
  EXPECT_EQ(at(back.scene, back.scene.objects[4]).parent, object.bones[2]);
}

// Many new blocks (a chain of bones, a goal null for each) and a change in every bone come out
// alike whole and piece by piece, and read back as the scene; a refusal found only in the last
// new block comes before any piece reaches the sink, in the same words as when written whole.
TEST(LwsWriteBack, ManyAdditionsWholeOrInPiecesAndRefusedBeforeAnyPiece) {
  constexpr int kAdded = 40;
  for (const char *name : {"arm_rig.lws", "rig_v5.lws"}) {
    LwsScene read = readFixture(name);
    standin::Host host(std::move(read.scene));
    Scene &s = host.scene();
    const Handle object = s.objects[0];
    host.state().current = at(s, object).bones.back();
    for (int k = 0; k < kAdded; ++k) {
      ASSERT_EQ(host.evaluate("AddChildBone Link" + std::to_string(k)), 1) << name;
      ASSERT_EQ(host.evaluate("BoneRestLength 0.125"), 1) << name;
    }
    std::vector<Handle> nulls;
    for (int k = 0; k < kAdded; ++k) {
      ASSERT_EQ(host.evaluate("AddNull Goal" + std::to_string(k)), 1) << name;
      ASSERT_EQ(host.evaluate("Position " + std::to_string(k) + " 0.5 -1"), 1) << name;
      nulls.push_back(s.objects.back());
    }
    const std::vector<Handle> bones = at(s, object).bones;
    for (std::size_t b = 0; b < bones.size(); ++b) {
      Item &bone = s.items[static_cast<std::size_t>(bones[b])];
      bone.controllers = {3, 3, 3};
      bone.fullTimeIK = true;
      if (b + kAdded >= bones.size())
        bone.goal = nulls[b + kAdded - bones.size()];
    }
    std::string pieces;
    std::size_t calls = 0;
    const standin::LwsSink sink = [&](std::string_view piece) {
      pieces += piece;
      ++calls;
    };
    standin::writeLwsOver(read.document, s, sink, 1);
    const std::string whole = standin::writeLwsOver(read.document, s, 1);
    EXPECT_EQ(pieces, whole) << name;
    // Made in parts side by side, whole or in pieces, the text is the same.
    for (const std::size_t parts : {2, 3, 7}) {
      pieces.clear();
      standin::writeLwsOver(read.document, s, sink, parts);
      EXPECT_EQ(pieces, whole) << name << " in " << parts << " parts";
      EXPECT_EQ(standin::writeLwsOver(read.document, s, parts), whole) << name << " " << parts;
    }
    std::size_t last = 0;
    for (int k = 0; k < kAdded; ++k) {
      const std::size_t block = whole.find(" Goal" + std::to_string(k) + "\n");
      ASSERT_NE(block, std::string::npos) << name << k;
      EXPECT_GT(block, last) << name << k;
      last = block;
    }
    const LwsScene back = parseLws(whole, "back.lws", {"", false});
    expectSameScene(s, back.scene, name);

    // Each way the last new null's block is refused: a name with a line break, a number that
    // is not finite, a goal that was deleted, a mesh with no file to load it from.
    const std::function<void(Item &)> breaks[] = {
        [](Item &goal) { goal.name = "two\nlines"; },
        [](Item &goal) { goal.position.z = std::nan(""); },
        [&](Item &goal) {
          goal.goal = bones.back();
          s.items[static_cast<std::size_t>(bones.back())].alive = false;
        },
        [](Item &goal) { goal.mesh = standin::Mesh{}; },
    };
    for (const auto &breakIt : breaks) {
      const Scene kept = s;
      breakIt(s.items[static_cast<std::size_t>(nulls.back())]);
      calls = 0;
      EXPECT_THROW(standin::writeLwsOver(read.document, s, sink), standin::LwsWriteError) << name;
      EXPECT_EQ(calls, 0u) << name;
      // Refused alike whole and piece by piece (where new nulls' blocks are made as given).
      const auto refusal = [&](const auto &write) {
        try {
          write();
        } catch (const standin::LwsWriteError &e) {
          return std::string(e.what());
        }
        return std::string();
      };
      const std::string inPieces = refusal([&] { standin::writeLwsOver(read.document, s, sink); });
      EXPECT_FALSE(inPieces.empty()) << name;
      EXPECT_EQ(inPieces, refusal([&] { standin::writeLwsOver(read.document, s); })) << name;
      EXPECT_EQ(inPieces, refusal([&] { standin::writeLwsOver(read.document, s, sink, 3); }));
      s = kept;
    }
  }
}

// Every shipped scene with every item changed where its block has a place for it, written in
// parts side by side (the items' edits, the new nulls' blocks and the lines cut in two to
// seven parts) and in one piece: the same text, or the same refusal, the first in item order.
TEST(LwsWriteBack, InPartsAsInOnePiece) {
  const auto written = [](const LwsScene &read, const Scene &s, std::size_t parts) {
    try {
      std::string pieces;
      standin::writeLwsOver(
          read.document, s, [&](std::string_view p) { pieces += p; }, parts);
      const std::string whole = standin::writeLwsOver(read.document, s, parts);
      return pieces == whole ? whole : "pieces and whole differ";
    } catch (const standin::LwsWriteError &e) {
      return std::string("refused: ") + e.what();
    }
  };
  std::size_t refusalsTried = 0;
  for (const std::string &path : shippedScenes()) {
    SCOPED_TRACE(path);
    const bool refusedScene = kRefusedScenes.count(fs::path(path).filename().string()) != 0;
    LwsScene read;
    try {
      read = standin::loadLwsFile(path, {"", false});
    } catch (const InputError &e) {
      EXPECT_TRUE(refusedScene) << e.what();
      continue;
    }
    EXPECT_FALSE(refusedScene) << "read, where it should be refused";
    Scene s = read.scene;
    std::vector<Handle> bones; // those read
    for (std::size_t h = 0; h < s.items.size(); ++h) {
      Item &item = s.items[h];
      if (item.type == standin::ItemType::Bone) {
        bones.push_back(static_cast<Handle>(h));
        item.name += "+";
        item.active = !item.active;
        item.fullTimeIK = !item.fullTimeIK;
        item.controllers = {3, 0, 3};
        item.position.x += 0.5;
        item.weightMap = item.weightMap ? std::nullopt : std::optional<std::string>("W");
      }
    }
    for (const Handle o : std::vector<Handle>(s.objects)) {
      const Handle null = s.addObject(at(s, o).name + " goal");
      s.items[static_cast<std::size_t>(null)].position = {1, 2, 3};
      if (!at(s, o).bones.empty())
        s.items[static_cast<std::size_t>(at(s, o).bones.back())].goal = null;
      s.addBone(o, "Added");
    }
    const std::string whole = written(read, s, 1);
    for (std::size_t parts = 2; parts <= 7; ++parts)
      EXPECT_EQ(written(read, s, parts), whole) << parts << " parts";
    // Two names a line cannot carry: the first bone's is the one refused.
    if (bones.size() < 2)
      continue;
    ++refusalsTried;
    s.items[static_cast<std::size_t>(bones.front())].name = "first\nbreak";
    s.items[static_cast<std::size_t>(bones.back())].name = "last\nbreak";
    const std::string refused = written(read, s, 1);
    EXPECT_NE(refused.find("first"), std::string::npos) << refused;
    for (std::size_t parts = 2; parts <= 7; ++parts)
      EXPECT_EQ(written(read, s, parts), refused) << parts << " parts";
  }
  EXPECT_GT(refusalsTried, 0u);
}

TEST(LwsWrite, WhatALineCannotCarryIsRefused) {
  LwsScene read = readFixture("arm_rig.lws");
  Scene &s = read.scene;
  const Handle upper = at(s, s.objects[0]).bones[0];
  for (const char *name : {"two\nlines", "carriage\rreturn"}) {
    s.items[static_cast<std::size_t>(upper)].name = name;
    EXPECT_THROW(standin::writeLwsOver(read.document, s), standin::LwsWriteError) << name;
    EXPECT_THROW(standin::writeNewLws(s, ""), standin::LwsWriteError) << name;
  }
  s.items[static_cast<std::size_t>(upper)].name = "Upper Arm";
  s.items[static_cast<std::size_t>(upper)].goal = s.lights[0];
  try {
    standin::writeLwsOver(read.document, s);
    FAIL() << "a light as a goal was written";
  } catch (const standin::LwsWriteError &e) {
    EXPECT_NE(std::string(e.what()).find("is not an object"), std::string::npos) << e.what();
  }
  s.items[static_cast<std::size_t>(upper)].goal = kNoItem;
  s.items[static_cast<std::size_t>(upper)].position.x = std::nan("");
  EXPECT_THROW(standin::writeLwsOver(read.document, s), standin::LwsWriteError);
}

TEST(LwsWrite, NumbersInTheShortestFormThatReadsBack) {
  EXPECT_EQ(standin::lwsNumber(0.5), "0.5");
  EXPECT_EQ(standin::lwsNumber(-0.0), "0");
  EXPECT_EQ(standin::lwsNumber(90), "90");
  EXPECT_EQ(standin::lwsNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(standin::lwsNumber(1e-7), "1e-07");
}

// ---------------------------------------------------------------- random scenes

// The items of both scenes by their IDs: names, kinds, hierarchy, values, goals and flags.
void expectSameScene(const Scene &a, const Scene &b, const std::string &label, bool compareLights) {
  constexpr double kClose = 1e-9;
  const auto near = [&](const standin::Vec3 &x, const standin::Vec3 &y, const std::string &what) {
    EXPECT_NEAR(x.x, y.x, kClose) << label << what;
    EXPECT_NEAR(x.y, y.y, kClose) << label << what;
    EXPECT_NEAR(x.z, y.z, kClose) << label << what;
  };
  const auto parentId = [](const Scene &s, Handle h) { return s.idOf(s.effectiveParent(h)); };
  ASSERT_EQ(a.objects.size(), b.objects.size()) << label;
  for (std::size_t k = 0; k < a.objects.size(); ++k) {
    const Item &x = at(a, a.objects[k]), &y = at(b, b.objects[k]);
    const std::string where = " object " + std::to_string(k);
    EXPECT_EQ(x.name, y.name) << label << where;
    EXPECT_EQ(x.mesh.has_value(), y.mesh.has_value()) << label << where;
    if (x.mesh && y.mesh) {
      EXPECT_EQ(x.mesh->points.size(), y.mesh->points.size()) << label << where;
    }
    EXPECT_EQ(parentId(a, a.objects[k]), parentId(b, b.objects[k])) << label << where;
    near(x.position, y.position, where + " position");
    near(x.rotation, y.rotation, where + " rotation");
    std::vector<Handle> xb, yb;
    for (const Handle h : x.bones)
      if (at(a, h).alive)
        xb.push_back(h);
    for (const Handle h : y.bones)
      if (at(b, h).alive)
        yb.push_back(h);
    ASSERT_EQ(xb.size(), yb.size()) << label << where;
    for (std::size_t i = 0; i < xb.size(); ++i) {
      const Item &p = at(a, xb[i]), &q = at(b, yb[i]);
      const std::string bone = where + " bone " + std::to_string(i);
      EXPECT_EQ(p.name, q.name) << label << bone;
      EXPECT_EQ(parentId(a, xb[i]), parentId(b, yb[i])) << label << bone;
      near(p.position, q.position, bone + " position");
      near(p.rotation, q.rotation, bone + " rotation");
      near(p.restPosition, q.restPosition, bone + " rest position");
      near(p.restRotation, q.restRotation, bone + " rest direction");
      EXPECT_EQ(p.restLength, q.restLength) << label << bone;
      EXPECT_EQ(p.strength, q.strength) << label << bone;
      EXPECT_EQ(p.active, q.active) << label << bone;
      EXPECT_EQ(p.weightMap, q.weightMap) << label << bone;
      EXPECT_EQ(p.controllers, q.controllers) << label << bone;
      EXPECT_EQ(a.idOf(p.goal), b.idOf(q.goal)) << label << bone;
      EXPECT_EQ(p.fullTimeIK, q.fullTimeIK) << label << bone;
    }
  }
  if (!compareLights)
    return;
  for (const auto &[x, y] : {std::pair{&a.lights, &b.lights}, std::pair{&a.cameras, &b.cameras}}) {
    ASSERT_EQ(x->size(), y->size()) << label;
    for (std::size_t k = 0; k < x->size(); ++k)
      EXPECT_EQ(at(a, (*x)[k]).name, at(b, (*y)[k]).name) << label;
  }
}

// Bytes that a file cannot carry in a name (a zero byte in an object file's texts, line
// breaks in a scene file's lines) replaced by '_'.
void replaceBytes(std::string &text, const char *bytes) {
  for (char &c : text)
    if (std::string_view(bytes, std::strlen(bytes) + 1).find(c) != std::string_view::npos)
      c = '_';
}

bool holdsLineBreak(const Scene &scene) {
  for (const Item &item : scene.items)
    if (item.name.find_first_of("\r\n") != std::string::npos ||
        (item.weightMap && item.weightMap->find_first_of("\r\n") != std::string::npos))
      return true;
  return false;
}

// Gives every object with a mesh an object file in dir, its layer named as the object.
void writeObjectFiles(Scene &scene, const testkit::TempDir &dir) {
  for (std::size_t k = 0; k < scene.objects.size(); ++k) {
    Item &object = scene.items[static_cast<std::size_t>(scene.objects[k])];
    if (!object.mesh)
      continue;
    replaceBytes(object.name, "\r\n"); // and the zero byte
    for (standin::Polygon &polygon : object.mesh->polygons)
      for (auto &[code, text] : polygon.tags)
        replaceBytes(text, "");
    const std::string file = "object" + std::to_string(k) + ".lwo";
    object.source = Item::Source{
        dir.write(file, standin::writeObjectFile({{0, object.name, *object.mesh}})), 0};
    if (object.name.empty())
      object.name = "object" + std::to_string(k); // an unnamed layer is named by its file
  }
}

// A random scene written as a new scene (version 3 or 5) reads back as itself; written back
// unchanged it is the same text; rigged, written over and read again it is the rigged scene.
TEST(LwsRandomScenes, WrittenReadBackAndRiggedAgreeWithTheScene) {
  int rigged = 0;
  for (std::uint64_t seed = 0; seed < 120; ++seed) {
    standin::Choices choices = standin::seededChoices(seed);
    Scene scene = standin::randomScene(choices);
    const int version = seed % 2 == 0 ? 3 : 5;
    const std::string label =
        "seed " + std::to_string(seed) + ", version " + std::to_string(version);
    const testkit::TempDir dir;
    writeObjectFiles(scene, dir);
    if (holdsLineBreak(scene)) {
      EXPECT_THROW(standin::writeNewLws(scene, dir.file(""), version), standin::LwsWriteError)
          << label;
      for (Item &item : scene.items) {
        replaceBytes(item.name, "\r\n");
        if (item.weightMap)
          replaceBytes(*item.weightMap, "\r\n");
      }
    }
    const std::string text = standin::writeNewLws(scene, dir.file(""), version);
    const std::string path = dir.write("scene.lws", text);
    LwsScene read = standin::loadLwsFile(path);
    EXPECT_EQ(read.document.version, version) << label;
    EXPECT_TRUE(read.document.warnings.empty()) << label;
    expectSameScene(scene, read.scene, label, !scene.lights.empty() && !scene.cameras.empty());
    EXPECT_EQ(standin::writeLwsOver(read.document, read.scene), text) << label;

    for (const Handle o : read.scene.objects)
      if (!at(read.scene, o).bones.empty())
        read.scene.selection.push_back(o);
    if (read.scene.selection.empty())
      continue;
    standin::Host host(std::move(read.scene));
    testkit::runRig(host, testkit::sharedModule());
    std::string after;
    try {
      after = standin::writeLwsOver(read.document, host.scene());
    } catch (const standin::LwsWriteError &) {
      ADD_FAILURE() << label << ": the rig could not be written";
      continue;
    }
    ++rigged;
    const LwsScene back = parseLws(after, path);
    expectSameScene(host.scene(), back.scene, label + " rigged");
  }
  EXPECT_GT(rigged, 80);
}

} // namespace
