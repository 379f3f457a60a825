// Scene files: what is read, what is refused and where, and that written scenes read back.
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host/formats/input_file.h"
#include "host/formats/scene_json_fast.h"
#include "host/standin.h"
#include "tests/support/basics.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/locale.h"

namespace {

using standin::Handle;
using standin::InputError;
using standin::Item;
using standin::ItemType;
using standin::kNoItem;
using standin::parseScene;
using standin::Scene;
using standin::writeScene;

using testkit::kBnwt;
using testkit::kBone;
using testkit::kFace;
using testkit::kPart;
using testkit::kSurf;

const char *const kExample = R"({
  "objects": [
    {
      "name": "Leg",
      "position": [0, 0, 0], "rotation": [0, 0, 0], "parent": null,
      "mesh": {
        "points": [[0, 0, 0], [0, 1, 0], [0, 2, 0]],
        "polygons": [
          {"type": "BONE", "points": [0, 1], "tags": {"PART": "Thigh", "BNWT": "Thigh"}},
          {"type": "BONE", "points": [1, 2], "tags": {"PART": "Shin_G"}}
        ]
      },
      "bones": [
        {"name": "Hip", "parent": null, "position": [0, 1, 0], "rotation": [0, 0, 0],
         "restLength": 1.0, "active": true}
      ]
    },
    {"name": "Null"}
  ],
  "lights": [{"name": "Light"}],
  "cameras": [{"name": "Camera"}],
  "selection": [{"object": 0}],
  "parentInPlace": true
})";

const Item &object(const Scene &s, int k) {
  return s.items[s.objects[k]];
}
const Item &bone(const Scene &s, int k, int i) {
  return s.items[object(s, k).bones[i]];
}

TEST(SceneFile, ReadsTheDocumentedExample) {
  const Scene s = parseScene(kExample, "example.json");
  ASSERT_EQ(s.objects.size(), 2u);
  ASSERT_EQ(s.lights.size(), 1u);
  ASSERT_EQ(s.cameras.size(), 1u);
  const Item &leg = object(s, 0);
  EXPECT_EQ(leg.name, "Leg");
  EXPECT_EQ(leg.type, ItemType::Object);
  EXPECT_EQ(leg.parent, kNoItem);
  ASSERT_TRUE(leg.mesh.has_value());
  ASSERT_EQ(leg.mesh->points.size(), 3u);
  EXPECT_EQ(leg.mesh->points[2][1], 2.0f);
  ASSERT_EQ(leg.mesh->polygons.size(), 2u);
  const standin::Polygon &thigh = leg.mesh->polygons[0];
  EXPECT_EQ(thigh.type, kBone);
  EXPECT_EQ(thigh.points, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(thigh.tags.at(kPart), "Thigh");
  EXPECT_EQ(thigh.tags.at(kBnwt), "Thigh");
  EXPECT_EQ(leg.mesh->polygons[1].tags.size(), 1u);

  ASSERT_EQ(leg.bones.size(), 1u);
  const Item &hip = bone(s, 0, 0);
  EXPECT_EQ(hip.type, ItemType::Bone);
  EXPECT_EQ(hip.name, "Hip");
  EXPECT_EQ(hip.object, s.objects[0]);
  EXPECT_EQ(hip.index, 0);
  EXPECT_EQ(hip.parent, kNoItem);
  EXPECT_EQ(hip.position.y, 1.0);
  EXPECT_TRUE(hip.active);

  EXPECT_FALSE(object(s, 1).mesh.has_value()); // a null
  EXPECT_EQ(object(s, 1).index, 1);
  EXPECT_EQ(s.items[s.lights[0]].type, ItemType::Light);
  EXPECT_EQ(s.items[s.cameras[0]].name, "Camera");
  EXPECT_EQ(s.selection, (std::vector<Handle>{s.objects[0]}));
  EXPECT_EQ(standin::Host(s).state().current,
            s.objects[0]); // a host opening it makes the last current
  EXPECT_TRUE(s.parentInPlace);
}

TEST(SceneFile, LeftOutFieldsTakeTheDefaults) {
  const Scene s = parseScene(
      R"({"objects": [{"name": "O", "bones": [{"name": "B"}, {"name": "C", "active": false}]}]})",
      "defaults.json");
  const Item &b = bone(s, 0, 0);
  EXPECT_EQ(b.parent, kNoItem);
  EXPECT_EQ(b.position.x, 0.0);
  EXPECT_EQ(b.rotation.z, 0.0);
  EXPECT_EQ(b.restLength, 1.0);
  EXPECT_EQ(b.strength, 1.0);
  EXPECT_TRUE(b.active); // bones of a scene file start active
  EXPECT_FALSE(b.weightMap.has_value());
  EXPECT_EQ(b.controllers, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(b.goal, kNoItem);
  EXPECT_FALSE(b.fullTimeIK);
  EXPECT_TRUE(b.keys.empty());
  EXPECT_FALSE(bone(s, 0, 1).active);
  EXPECT_FALSE(object(s, 0).mesh.has_value());
  EXPECT_TRUE(s.selection.empty());
  EXPECT_EQ(standin::Host(s).state().current, kNoItem);
  EXPECT_TRUE(s.parentInPlace);
  EXPECT_TRUE(parseScene("{}", "empty.json").items.empty());
}

TEST(SceneFile, ResolvesEveryKindOfReference) {
  const Scene s = parseScene(R"({
    "objects": [
      {"name": "A", "bones": [{"name": "a0", "parent": 1}, {"name": "a1", "goal": {"object": 1}}]},
      {"name": "G", "parent": {"object": 0, "bone": 0}}
    ],
    "lights": [{"name": "L", "parent": {"camera": 0}}],
    "cameras": [{"name": "C"}],
    "selection": [{"light": 0}, {"object": 0, "bone": 1}, {"camera": 0}, {"object": 1}]
  })",
                             "refs.json");
  EXPECT_EQ(bone(s, 0, 0).parent, object(s, 0).bones[1]);
  EXPECT_EQ(bone(s, 0, 1).goal, s.objects[1]);
  EXPECT_EQ(object(s, 1).parent, object(s, 0).bones[0]);
  EXPECT_EQ(s.items[s.lights[0]].parent, s.cameras[0]);
  EXPECT_EQ(s.selection,
            (std::vector<Handle>{s.lights[0], object(s, 0).bones[1], s.cameras[0], s.objects[1]}));
  EXPECT_EQ(standin::Host(s).state().current, s.objects[1]);
}

// Each kind of fault, with the place the message must name and a piece of the reason.
struct Refusal {
  const char *what;
  const char *json;
  const char *place;
  const char *reason;
  friend void PrintTo(const Refusal &r, std::ostream *os) { *os << r.what; }
};

const Refusal kRefusals[] = {
    {"not JSON", R"({"objects": [)", "not JSON (at byte", "parse error"},
    {"top level not an object", "[]", "(top level)", "expected an object"},
    {"unknown top-level field", R"({"objcts": []})", "(top level)", "unknown field \"objcts\""},
    {"unknown bone fields",
     R"({"objects": [{"name": "O", "bones": [{"name": "B", "lenght": 1, "colour": 2}]}]})",
     "/objects/0/bones/0", "unknown fields \"colour\", \"lenght\""},
    {"name of the wrong type", R"({"objects": [{"name": 7}]})", "/objects/0/name",
     "expected a string"},
    {"missing name", R"({"lights": [{"position": [0, 0, 0]}]})", "/lights/0",
     "missing field \"name\""},
    {"position of two numbers", R"({"objects": [{"name": "O", "position": [1, 2]}]})",
     "/objects/0/position", "three numbers"},
    {"rotation holding text", R"({"cameras": [{"name": "C", "rotation": [1, "2", 3]}]})",
     "/cameras/0/rotation/1", "expected a number"},
    {"number too large for a double", R"({"objects": [{"name": "O", "keys": [1e999]}]})",
     "not JSON", "overflow"},
    {"active not a boolean",
     R"({"objects": [{"name": "O", "bones": [{"name": "B", "active": 1}]}]})",
     "/objects/0/bones/0/active", "true or false"},
    {"controller mode 4",
     R"({"objects": [{"name": "O", "bones": [{"name": "B", "controllers": [0, 4, 0]}]}]})",
     "/objects/0/bones/0/controllers/1", "0 to 3"},
    {"parent object missing", R"({"objects": [{"name": "O", "parent": {"object": 5}}]})",
     "/objects/0/parent/object", "no object 5"},
    {"goal bone missing",
     R"({"objects": [{"name": "O", "bones": [{"name": "B", "goal": {"object": 0, "bone": 7}}]}]})",
     "/objects/0/bones/0/goal/bone", "no bone 7"},
    {"light missing", R"({"selection": [{"light": 0}]})", "/selection/0/light", "no light 0"},
    {"camera missing", R"({"lights": [{"name": "L", "parent": {"camera": 2}}]})",
     "/lights/0/parent/camera", "no camera 2"},
    {"reference of two kinds",
     R"({"objects": [{"name": "O"}], "lights": [{"name": "L", "parent": {"object": 0, "light": 0}}]})",
     "/lights/0/parent", "a reference is"},
    {"reference with an unknown key",
     R"({"objects": [{"name": "O"}], "selection": [{"objekt": 0}]})", "/selection/0",
     "unknown field \"objekt\""},
    {"negative index", R"({"objects": [{"name": "O"}], "selection": [{"object": -1}]})",
     "/selection/0/object", "non-negative"},
    {"bone parent out of range",
     R"({"objects": [{"name": "O", "bones": [{"name": "A"}, {"name": "B", "parent": 2}]}]})",
     "/objects/0/bones/1/parent", "no bone 2"},
    {"bone its own parent",
     R"({"objects": [{"name": "O", "bones": [{"name": "A", "parent": 0}]}]})",
     "/objects/0/bones/0/parent", "own ancestor"},
    {"bones on a loop",
     R"({"objects": [{"name": "O", "bones": [{"name": "A"}, {"name": "B", "parent": 3}, {"name": "C", "parent": 1}, {"name": "D", "parent": 2}]}]})",
     "/objects/0/bones/1/parent", "own ancestor"},
    {"object parent cycle",
     R"({"objects": [{"name": "A", "parent": {"object": 1}}, {"name": "B", "parent": {"object": 0}}]})",
     "/objects/0/parent", "parent cycle"},
    {"object parented to its own bone",
     R"({"objects": [{"name": "A", "parent": {"object": 0, "bone": 0}, "bones": [{"name": "B"}]}]})",
     "/objects/0/parent", "parent cycle"},
    {"point index out of range",
     R"({"objects": [{"name": "O", "mesh": {"points": [[0, 0, 0], [0, 1, 0]], "polygons": [{"type": "BONE", "points": [0, 2]}]}}]})",
     "/objects/0/mesh/polygons/0/points/1", "point index 2 is out of range"},
    {"point outside float range",
     R"({"objects": [{"name": "O", "mesh": {"points": [[0, 1e39, 0]]}}]})",
     "/objects/0/mesh/points/0/1", "32-bit float"},
    {"three-character type",
     R"({"objects": [{"name": "O", "mesh": {"polygons": [{"type": "BON"}]}}]})",
     "/objects/0/mesh/polygons/0/type", "four-character code"},
    {"five-character tag code",
     R"({"objects": [{"name": "O", "mesh": {"polygons": [{"type": "FACE", "tags": {"PARTS": "x"}}]}}]})",
     "/objects/0/mesh/polygons/0/tags/PARTS", "four-character code"},
    {"polygon without type",
     R"({"objects": [{"name": "O", "mesh": {"polygons": [{"points": []}]}}]})",
     "/objects/0/mesh/polygons/0", "missing field \"type\""},
    {"mesh and lwo", R"({"objects": [{"name": "O", "mesh": {}, "lwo": "o.lwo"}]})", "/objects/0",
     "not both"},
    {"layer without lwo", R"({"objects": [{"name": "O", "layer": 1}]})", "/objects/0/layer",
     "needs \"lwo\""},
    {"missing object file", R"({"objects": [{"name": "O", "lwo": "no-such-file.lwo"}]})",
     "/objects/0/lwo", "no-such-file.lwo: cannot open"},
    {"selection entry missing",
     R"({"objects": [{"name": "O"}], "selection": [{"object": 0, "bone": 0}]})",
     "/selection/0/bone", "no bone 0"},
    {"selection entry null", R"({"selection": [null]})", "/selection/0", "must name an item"},
    {"selection entry twice",
     R"({"objects": [{"name": "O"}], "selection": [{"object": 0}, {"object": 0}]})", "/selection/1",
     "already selected"},
    {"character above U+00FF", "{\"objects\": [{\"name\": \"\\u0100\"}]}", "/objects/0/name",
     "above U+00FF"},
    {"UTF-8 character above U+00FF", "{\"objects\": [{\"name\": \"\xE2\x82\xAC\"}]}",
     "/objects/0/name", "above U+00FF"},
    {"U+0000 in a name", "{\"objects\": [{\"name\": \"a\\u0000b\"}]}", "/objects/0/name", "U+0000"},
    {"weight map of the wrong type",
     R"({"objects": [{"name": "O", "bones": [{"name": "B", "weightMap": 3}]}]})",
     "/objects/0/bones/0/weightMap", "expected a string"},
};

class SceneFileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SceneFileRefusal, NamesTheFileThePlaceAndTheFault) {
  const Refusal &r = GetParam();
  const std::string path = "/data/scenes/broken.json";
  try {
    parseScene(r.json, path);
    FAIL() << r.what << ": accepted";
  } catch (const InputError &e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(r.place), std::string::npos) << r.what << ": " << message;
    EXPECT_NE(message.find(r.reason), std::string::npos) << r.what << ": " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SceneFileRefusal, ::testing::ValuesIn(kRefusals),
                         testkit::NamedByWhat{});

// A scene nests seven levels deep (an object's mesh's polygon's points). Input nested past
// 64 levels is refused while it is parsed, at the first bracket too deep, before any of it
// is built; 64 levels parse, and meet the ordinary checks.
TEST(SceneFile, RefusesNestingDeeperThan64Levels) {
  const auto times = [](std::size_t n, const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
      out += text;
    return out;
  };
  const std::string strings = R"({"objects": [{"name": "[{\"[", "keys": )";
  struct Case {
    std::string what, json, message;
  };
  const std::vector<Case> cases = {
      {"100,000 open arrays", times(100000, "["), "nested too deeply (at byte 65)"},
      {"100,000 closed arrays", times(100000, "[") + times(100000, "]"),
       "nested too deeply (at byte 65)"},
      {"65 arrays", times(65, "[") + times(65, "]"), "nested too deeply (at byte 65)"},
      {"65 objects", times(65, R"({"a":)") + "1" + times(65, "}"),
       "nested too deeply (at byte " + std::to_string(64 * 5 + 1) + ")"},
      {"brackets in strings do not count", strings + times(62, "["),
       "nested too deeply (at byte " + std::to_string(strings.size() + 62) + ")"},
      {"a syntax error before the depth", "[[1,,[" + times(100, "["), "not JSON (at byte 5)"},
      {"64 levels", R"({"objects": )" + times(63, "[") + times(63, "]") + "}",
       "/objects/0: expected an object, found array"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parseScene(c.json, "deep.json");
      ADD_FAILURE() << "accepted";
    } catch (const InputError &e) {
      EXPECT_EQ(std::string(e.what()).rfind("deep.json: " + c.message, 0), 0u) << e.what();
    }
  }
}

TEST(SceneFile, RefusesAFileThatCannotBeRead) {
  testkit::TempDir dir;
  for (const std::string &path : {dir.file("missing.json"), dir.file("")}) {
    try {
      standin::loadSceneFile(path);
      FAIL() << path << " accepted";
    } catch (const InputError &e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// A scene with every field set to values that are easy to lose: odd doubles, negative
// zero, floats that are not short decimals, 8-bit names, deleted items.
const char *const kRich = R"({
  "objects": [
    {"name": "\u0083\u0065\u0083\u0058\u0083\u0067 body", "position": [0.1, -0.0, 1e-300],
     "rotation": [0.3333333333333333, 123456789.125, -2.5e+20], "keys": [0, 0.5, 30],
     "mesh": {"points": [[0.1, 3.4028234663852886e38, 1e-45], [-0.0, 1.17549435e-38, 16777217],
                         [0.333333343, 2, 3]],
              "polygons": [{"type": "BONE", "points": [0, 1],
                            "tags": {"PART": "Thigh \u0001\u007f\"q\" \\", "BNWT": "\u00ff\u0080"}},
                           {"type": "FACE", "points": [0, 1, 2], "tags": {"SURF": "Skin"}},
                           {"type": "BONE", "points": [2, 2, 1]}]},
     "bones": [
       {"name": "Root", "restPosition": [1, 2, 3], "restRotation": [4, 5, 6], "restLength": 0.7,
        "strength": 2.25, "active": false, "weightMap": "Root\u0082", "controllers": [1, 2, 3],
        "goal": {"object": 1}, "fullTimeIK": true, "keys": [0]},
       {"name": "", "parent": 0, "position": [0, 0, 0.7], "goal": {"light": 0}},
       {"name": "Tail", "parent": 1, "weightMap": ""}
     ]},
    {"name": "Goal", "parent": {"object": 0, "bone": 2}},
    {"name": "Empty mesh", "mesh": {}}
  ],
  "lights": [{"name": "Light", "position": [1, 1, 1]}],
  "cameras": [{"name": "Camera", "parent": {"object": 0}, "keys": [1, 2]}],
  "selection": [{"camera": 0}, {"object": 0, "bone": 2}, {"object": 0}],
  "parentInPlace": false
})";

bool isAscii(const std::string &text) {
  for (unsigned char c : text)
    if (c >= 0x80 || (c < 0x20 && c != '\n'))
      return false;
  return true;
}

TEST(SceneFile, WrittenSceneReadsBackToTheSameText) {
  const Scene s = parseScene(kRich, "rich.json");
  const std::string first = writeScene(s);
  EXPECT_TRUE(isAscii(first));
  const Scene back = parseScene(first, "rich-again.json");
  EXPECT_EQ(writeScene(back), first);

  // The values themselves came through, bit for bit.
  const Item &body = object(back, 0);
  EXPECT_EQ(body.name, "\x83\x65\x83\x58\x83\x67 body");
  EXPECT_EQ(body.position.x, 0.1);
  EXPECT_TRUE(std::signbit(body.position.y));
  EXPECT_EQ(body.position.z, 1e-300);
  EXPECT_EQ(body.rotation.x, 1.0 / 3.0);
  EXPECT_EQ(body.rotation.z, -2.5e20);
  EXPECT_EQ(body.mesh->points[0][0], 0.1f);
  EXPECT_EQ(body.mesh->points[0][1], std::numeric_limits<float>::max());
  EXPECT_EQ(body.mesh->points[0][2], std::numeric_limits<float>::denorm_min());
  EXPECT_TRUE(std::signbit(body.mesh->points[1][0]));
  EXPECT_EQ(body.mesh->points[1][2], 16777216.0f); // the nearest float
  EXPECT_EQ(body.mesh->points[2][0], 1.0f / 3.0f);
  EXPECT_EQ(body.mesh->polygons[0].tags.at(kPart), "Thigh \x01\x7f\"q\" \\");
  EXPECT_EQ(body.mesh->polygons[0].tags.at(kBnwt), "\xff\x80");
  EXPECT_EQ(body.mesh->polygons[1].tags.at(kSurf), "Skin");
  EXPECT_EQ(body.mesh->polygons[2].points.size(), 3u);
  const Item &root = bone(back, 0, 0);
  EXPECT_EQ(root.restRotation.y, 5.0);
  EXPECT_EQ(root.restLength, 0.7);
  EXPECT_EQ(root.strength, 2.25);
  EXPECT_FALSE(root.active);
  EXPECT_EQ(root.weightMap, std::optional<std::string>("Root\x82"));
  EXPECT_EQ(root.controllers, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(root.goal, back.objects[1]);
  EXPECT_TRUE(root.fullTimeIK);
  EXPECT_EQ(root.keys, std::vector<double>{0});
  EXPECT_EQ(bone(back, 0, 1).name, "");
  EXPECT_EQ(bone(back, 0, 1).goal, back.lights[0]);
  EXPECT_EQ(bone(back, 0, 2).weightMap, std::optional<std::string>(""));
  EXPECT_EQ(object(back, 1).parent, body.bones[2]);
  EXPECT_TRUE(object(back, 2).mesh.has_value());
  EXPECT_FALSE(object(back, 1).mesh.has_value());
  EXPECT_EQ(back.items[back.cameras[0]].keys, (std::vector<double>{1, 2}));
  EXPECT_EQ(back.selection, (std::vector<Handle>{back.cameras[0], body.bones[2], back.objects[0]}));
  EXPECT_FALSE(back.parentInPlace);
}

TEST(SceneFile, WritingIgnoresTheLocale) {
  const Scene s = parseScene(kRich, "rich.json");
  const std::string plain = writeScene(s);
  std::string localised;
  Scene back;
  {
    const testkit::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active()) << testkit::CommaDecimalLocale::kMissing;
    localised = writeScene(s);
    back = parseScene(localised, "localised.json");
  }
  EXPECT_EQ(localised, plain);
  EXPECT_EQ(object(back, 0).position.x, 0.1);
}

TEST(SceneFile, DeletedItemsAreLeftOutAndReferencesRenumbered) {
  Scene s = parseScene(R"({
    "objects": [{"name": "O", "bones": [{"name": "A"}, {"name": "B", "parent": 0},
                                        {"name": "C", "parent": 0, "goal": {"object": 0, "bone": 3}},
                                        {"name": "D", "parent": 2}]}],
    "selection": [{"object": 0, "bone": 1}, {"object": 0, "bone": 3}]
  })",
                       "deleted.json");
  // B deleted the way the scene does it: dead, out of its object's list, the rest renumbered.
  Item &o = s.items[s.objects[0]];
  const Handle b = o.bones[1];
  s.items[b].alive = false;
  o.bones.erase(o.bones.begin() + 1);
  for (std::size_t i = 0; i < o.bones.size(); ++i)
    s.items[o.bones[i]].index = static_cast<std::int32_t>(i);
  const std::string withStaleSelection = writeScene(s);
  s.selection.erase(s.selection.begin());
  EXPECT_EQ(writeScene(s), withStaleSelection);

  const Scene back = parseScene(withStaleSelection, "deleted-again.json");
  const Item &obj = object(back, 0);
  ASSERT_EQ(obj.bones.size(), 3u);
  EXPECT_EQ(bone(back, 0, 1).name, "C");
  EXPECT_EQ(bone(back, 0, 1).goal, obj.bones[2]);
  EXPECT_EQ(bone(back, 0, 2).name, "D");
  EXPECT_EQ(bone(back, 0, 2).parent, obj.bones[1]);
  EXPECT_EQ(back.selection, std::vector<Handle>{obj.bones[2]});
}

TEST(SceneFile, SavesAndLoadsFiles) {
  testkit::TempDir dir;
  const Scene s = parseScene(kRich, "rich.json");
  const std::string path = dir.file("saved scene.json");
  standin::saveSceneFile(s, path);
  EXPECT_EQ(testkit::readFile(path), writeScene(s));
  EXPECT_EQ(writeScene(standin::loadSceneFile(path)), writeScene(s));
  try {
    standin::saveSceneFile(s, dir.file("no-such-dir/out.json"));
    FAIL() << "saved into a missing directory";
  } catch (const InputError &e) {
    EXPECT_NE(std::string(e.what()).find("no-such-dir/out.json"), std::string::npos);
  }
}

TEST(SceneFile, ReadsMeshesFromObjectFilesBesideTheScene) {
  testkit::TempDir dir;
  std::vector<standin::ObjectLayer> layers(2);
  layers[0].number = 4;
  layers[0].mesh.points = {{0, 0, 0}, {0, 1, 0}};
  layers[0].mesh.polygons.push_back({kBone, {0, 1}, {{kPart, "Upper"}}});
  layers[1].number = 1;
  layers[1].mesh.points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  layers[1].mesh.polygons.push_back({kFace, {0, 1, 2}, {{kSurf, "Skin"}}});
  dir.write("two layers.lwo", standin::writeObjectFile(layers));
  const std::string scene = dir.write("scene.json", R"({"objects": [
      {"name": "First", "lwo": "two layers.lwo"},
      {"name": "Second", "lwo": "two layers.lwo", "layer": 1}]})");
  const Scene s = standin::loadSceneFile(scene);
  EXPECT_EQ(object(s, 0).mesh->points, layers[0].mesh.points);
  EXPECT_EQ(object(s, 0).mesh->polygons[0].tags.at(kPart), "Upper");
  EXPECT_EQ(object(s, 1).mesh->points, layers[1].mesh.points);
  EXPECT_EQ(object(s, 1).mesh->polygons[0].type, kFace);

  // Written back, the mesh stands inline.
  const std::string text = writeScene(s);
  EXPECT_EQ(text.find("lwo"), std::string::npos);
  EXPECT_EQ(object(parseScene(text, "inline.json"), 1).mesh->points, layers[1].mesh.points);

  dir.write("bad layer.json",
            R"({"objects": [{"name": "O", "lwo": "two layers.lwo", "layer": 2}]})");
  try {
    standin::loadSceneFile(dir.file("bad layer.json"));
    FAIL() << "missing layer accepted";
  } catch (const InputError &e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("bad layer.json: /objects/0/layer"), std::string::npos) << m;
    EXPECT_NE(m.find("no layer 2"), std::string::npos) << m;
  }
  dir.write("broken.lwo", "FORM\0\0\0\4LWOB");
  dir.write("broken.json", R"({"objects": [{"name": "O", "lwo": "broken.lwo"}]})");
  try {
    standin::loadSceneFile(dir.file("broken.json"));
    FAIL() << "broken object file accepted";
  } catch (const InputError &e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("/objects/0/lwo"), std::string::npos) << m;
    EXPECT_NE(m.find("broken.lwo"), std::string::npos) << m;
  }
}

// The shipped examples read, and the object file made from the skelegon character holds
// the same mesh as the scene it was made from.
TEST(SceneFile, ExamplesRead) {
  for (const char *name : {"leg.json", "two_objects.json", "character.json",
                           "character_skelegons.json", "character_lwo.json"}) {
    SCOPED_TRACE(name);
    const Scene s = standin::loadSceneFile(testkit::examplePath(name));
    EXPECT_FALSE(s.objects.empty());
    EXPECT_FALSE(s.selection.empty());
    EXPECT_EQ(writeScene(parseScene(writeScene(s), name)), writeScene(s));
  }
  const Scene fromJson = standin::loadSceneFile(testkit::examplePath("character_skelegons.json"));
  const Scene fromLwo = standin::loadSceneFile(testkit::examplePath("character_lwo.json"));
  const standin::Mesh &a = *object(fromJson, 0).mesh;
  const standin::Mesh &b = *object(fromLwo, 0).mesh;
  EXPECT_EQ(a.points, b.points);
  ASSERT_FALSE(a.polygons.empty());
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  for (std::size_t i = 0; i < a.polygons.size(); ++i) {
    EXPECT_EQ(a.polygons[i].type, b.polygons[i].type) << i;
    EXPECT_EQ(a.polygons[i].points, b.polygons[i].points) << i;
    EXPECT_EQ(a.polygons[i].tags, b.polygons[i].tags) << i;
  }
}

} // namespace

// The quick reader reads what the careful one reads, or gives the text up to it: never a
// different scene, and never a scene the careful reader refuses.
TEST(SceneFile, QuickReaderReadsWhatTheCarefulReaderReads) {
  const auto sameAsCareful = [](const std::string &text, const std::string &path) {
    const std::optional<Scene> quick = standin::readSceneQuickly(text, path);
    Scene careful;
    try {
      careful = standin::parseSceneCarefully(text, path);
    } catch (const InputError &e) {
      EXPECT_FALSE(quick) << "the careful reader refuses it: " << e.what();
      return false;
    }
    if (!quick)
      return false;
    EXPECT_EQ(writeScene(*quick), writeScene(careful));
    EXPECT_EQ(quick->selection, careful.selection);
    for (std::size_t k = 0; k < careful.objects.size(); ++k) {
      const Item &a = object(*quick, static_cast<int>(k)),
                 &b = object(careful, static_cast<int>(k));
      EXPECT_EQ(a.source.has_value(), b.source.has_value());
      if (a.source && b.source) {
        EXPECT_EQ(a.source->path + "#" + std::to_string(a.source->layer),
                  b.source->path + "#" + std::to_string(b.source->layer));
      }
    }
    return true;
  };
  struct Case {
    const char *what;
    std::string text;
    bool quick; // the quick reader reads it itself
  };
  const std::string bones = R"("bones": [{"name": "A", "keys": [0, 1.5e-310, 12345678901234567890]},
    {"restLength": 2, "strength": -0, "rotation": [-0.0, 1e2, 0.1], "name": "B\u00e9\u00C9é\/",
     "parent": 0.0, "controllers": [3, 2.0, 0], "goal": {"object": 1}, "active": false,
     "weightMap": null, "fullTimeIK": true, "restPosition": [1, 2, 3]}])";
  const Case cases[] = {
      {"the example", kExample, true},
      {"fields in any order, numbers in every form",
       R"({"selection": [{"object": 0, "bone": 1}, {"light": 0}], "objects": [{)" + bones +
           R"(, "name": "O", "parent": {"camera": 0}}, {"name": "Goal", "mesh": null}],
          "cameras": [{"name": "C", "parent": {"light": 0}}], "lights": [{"name": "L"}],
          "parentInPlace": false})",
       true},
      {"a key given twice (the last counts)", R"({"objects": [{"name": "A", "name": "B"}]})",
       false},
      {"a tag given twice",
       R"({"objects": [{"name": "A", "mesh": {"points": [[0, 0, 0], [0, 1, 0]], "polygons":
          [{"type": "BONE", "points": [0, 1], "tags": {"PART": 5, "PART": "P"}}]}}]})",
       false},
      {"a control byte in a name", R"({"objects": [{"name": "a\nb"}]})", false},
      {"an unknown field", R"({"objects": [{"name": "A", "colour": 1}]})", false},
      {"text after the scene", R"({"objects": []} [])", false},
      {"a parent loop",
       R"({"objects": [{"name": "A", "parent": {"object": 1}}, {"name": "B", "parent": {"object": 0}}]})",
       false},
      {"numbers at the edges of exact reading",
       R"({"objects": [{"name": "A", "keys": [1e22, 1e23, 9007199254740993, 0.30000000000000004,
          3.14159265358979323846264338, 123456789012345678901234567890, -9223372036854775809,
          5e-324, 1.7976931348623157e308, 1E+2, 2.5e-3, -0, -0.0, 0e7, 0.000001e-300]}]})",
       true},
      {"indexes written as floats and as minus zero",
       R"({"objects": [{"name": "O", "bones": [{"name": "A"}, {"name": "B", "parent": -0,
          "controllers": [1.0, 2e0, -0.0], "goal": {"object": 0.0, "bone": 0}}]}]})",
       true},
      {"names with every escape it reads",
       R"({"objects": [{"name": "q\"b\\s\/\u00FF\u007f\u0020~\u00c3", "bones": [{"name": "\u00e9"}]}],
          "lights": [{"name": "\u0041\u00a0"}]})",
       true},
      {"whitespace of every kind", "\t{\r\n\"objects\"\t:\n[ {\"name\" : \"A\" } ]\r}\n\n", true},
      {"a key written with an escape", R"({"objects": [{"n\u0061me": "A"}]})", false},
      {"bones given twice, first before the name",
       R"({"objects": [{"bones": [{"name": "B"}], "name": "A", "bones": []}]})", false},
      {"a number too small for a double", R"({"objects": [{"name": "A", "keys": [1e-400]}]})",
       false},
      {"a polygon before the points it names",
       R"({"objects": [{"name": "A", "mesh": {"polygons": [{"type": "BONE", "points": [0, 1]}],
          "points": [[0, 0, 0], [0, 1, 0]]}}]})",
       false},
      {"a byte order mark", "\xEF\xBB\xBF{\"objects\": []}", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sameAsCareful(c.text, "scene.json"), c.quick);
  }
  // Texts the careful reader refuses: the quick reader gives each up.
  const char *const refused[] = {
      R"({"objects": [{"name": "A", "keys": [01]}]})",
      R"({"objects": [{"name": "A", "keys": [1.]}]})",
      R"({"objects": [{"name": "A", "keys": [.5]}]})",
      R"({"objects": [{"name": "A", "keys": [+1]}]})",
      R"({"objects": [{"name": "A", "keys": [1e]}]})",
      R"({"objects": [{"name": "A", "keys": [-]}]})",
      R"({"objects": [{"name": "A", "keys": [NaN]}]})",
      R"({"objects": [{"name": "A", "keys": [1e400]}]})",
      R"({"objects": [{"name": "A", "keys": [1,]}]})",
      R"({"objects": [{"name": "A"},]})",
      R"({"objects": [], })",
      R"({"objects": [{"name": "A\u0000"}]})",
      R"({"objects": [{"name": "A\ud800"}]})",
      R"({"objects": [{"name": "A\x"}]})",
      "{\"objects\": [{\"name\": \"a\tb\"}]}",
      "{\"objects\": [{\"name\": \"\xE9\"}]}",
      R"({"objects": [{"name": "A", "bones": [{"name": "B", "active": tru}]}]})",
      R"({"lights": [{"name": "L"},], "objects": []})",
      R"({"objects": [{"bones": [{"name": "B"}]x, "name": "A"}]})",
      R"({"parentInPlace": truex, "objects": []})",
      R"({"selection": [{"object": 1}], "objects": [{"name": "A"}]})",
      R"({"objects": [{"name": "A", "bones": [{"name": "B", "parent": 1}]}]})",
      R"({"objects": [{"name": "A", "bones": [{"name": "B", "controllers": [0, 4, 0]}]}]})",
      R"({"objects": [{"name": "A", "bones": [{"name": "B", "controllers": [0, 0]}]}]})",
      R"({"objects": [{"name": "A", "position": [0, 0]}]})",
      R"({"objects": [{"name": "A", "mesh": {"points": [[0, 0, 1e39]]}}]})",
      R"({"objects": [{"name": "A", "layer": 1}]})",
      R"({"objects": [{"name": "A"}]} x)",
      R"({"objects": [{"name": "A"}])",
      R"({"objects": [{"name": "A})",
      R"([])",
      "",
  };
  for (const char *text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(standin::parseSceneCarefully(text, "scene.json"), InputError);
    EXPECT_FALSE(standin::readSceneQuickly(text, "scene.json"));
  }
  for (const char *name : {"leg.json", "two_objects.json", "character.json",
                           "character_skelegons.json", "character_lwo.json"}) {
    SCOPED_TRACE(name);
    const std::string path = testkit::examplePath(name);
    EXPECT_TRUE(sameAsCareful(standin::readInputFile(path, "scene file"), path));
  }
  // The test scenes, some with control bytes in names, which it leaves to the careful reader.
  for (const auto &entry : std::filesystem::directory_iterator(testkit::sceneFixturePath(""))) {
    if (entry.path().extension() != ".json")
      continue;
    SCOPED_TRACE(entry.path().string());
    sameAsCareful(standin::readInputFile(entry.path().string(), "scene file"),
                  entry.path().string());
  }
  // A scene cut short, and one byte of it changed, all through it: the two readers agree on
  // each text (sameAsCareful checks), whichever reads it.
  const std::string leg = standin::readInputFile(testkit::examplePath("leg.json"), "scene file");
  for (std::size_t n = 0; n < leg.size(); n += 7) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    sameAsCareful(leg.substr(0, n), "leg.json");
    for (const char c : std::string_view("0-.e\"\\ }]\x01\xC3\0", 12)) {
      std::string changed = leg;
      changed[n] = c;
      sameAsCareful(changed, "leg.json");
    }
  }
}
