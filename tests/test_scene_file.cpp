// Scene files: what is read, what is refused and where, and that written scenes read back.
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/formats/input_file.h"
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

// ReadsTheDocumentedExample checks its expected values against this text, so an edit here needs
// the matching edit there. The second object has just a name and the second polygon one tag where
// the first has two, which gives the test sparse entries beside full ones.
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

// A scene keeps its items in one flat list, and objects holds handles into that list, so a lookup
// takes two steps. k is the object's place in the file's "objects" array, not a handle. Nothing
// checks the range, so a test that doubts the count must assert it first.
const Item &object(const Scene &s, int k) {
  return s.items[s.objects[k]];
}
// i counts within the one object's bone list, so it matches the bone numbers used in the scene
// text. Once a bone is erased from that list, the same i names the bone after it.
const Item &bone(const Scene &s, int k, int i) {
  return s.items[object(s, k).bones[i]];
}

TEST(SceneFile, ReadsTheDocumentedExample) {
  const Scene s = parseScene(kExample, "example.json");
  // The sizes are asserted rather than expected: a wrong count ends the test here, where EXPECT
  // would carry on and index past the end of the vectors below.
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
  // tags.at throws for a tag that is absent, so a lost tag fails the test by an exception and does
  // not insert an empty entry.
  const standin::Polygon &thigh = leg.mesh->polygons[0];
  EXPECT_EQ(thigh.type, kBone);
  EXPECT_EQ(thigh.points, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(thigh.tags.at(kPart), "Thigh");
  EXPECT_EQ(thigh.tags.at(kBnwt), "Thigh");
  // Shin_G's polygon gives PART and no BNWT. A size of 1 shows that the reader does not add an
  // entry for the tag left out.
  EXPECT_EQ(leg.mesh->polygons[1].tags.size(), 1u);

  ASSERT_EQ(leg.bones.size(), 1u);
  const Item &hip = bone(s, 0, 0);
  EXPECT_EQ(hip.type, ItemType::Bone);
  EXPECT_EQ(hip.name, "Hip");
  // The owning object and the parent are separate links. Hip belongs to Leg through object and
  // index, yet its parent is kNoItem, because "parent": null means that no other bone stands above
  // it.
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
  // True is also what a scene gets when the field is left out. The reading of an explicit false is
  // covered by the kRich scene and by the first case of ReadsEveryWayOfWritingTheSameScene.
  EXPECT_TRUE(s.parentInPlace);
}

// Bone B gives nothing but its name, so the values checked on it are defaults. Bone C differs by
// one field, which shows that the default for active gives way to a value in the text.
TEST(SceneFile, LeftOutFieldsTakeTheDefaults) {
  const Scene s = parseScene(
      R"({"objects": [{"name": "O", "bones": [{"name": "B"}, {"name": "C", "active": false}]}]})",
      "defaults.json");
  const Item &b = bone(s, 0, 0);
  EXPECT_EQ(b.parent, kNoItem);
  EXPECT_EQ(b.position.x, 0.0);
  EXPECT_EQ(b.rotation.z, 0.0);
  // Rest length and strength default to 1, unlike position and rotation, which default to 0. A
  // reader that merely zeroed a new item would fail here.
  EXPECT_EQ(b.restLength, 1.0);
  EXPECT_EQ(b.strength, 1.0);
  EXPECT_TRUE(b.active); // bones of a scene file start active
  // A weight map left out is an empty optional, which differs from a weight map whose name is the
  // empty string. The bone Tail in kRich has the latter, and the two must stay apart when a scene
  // is written.
  EXPECT_FALSE(b.weightMap.has_value());
  EXPECT_EQ(b.controllers, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(b.goal, kNoItem);
  EXPECT_FALSE(b.fullTimeIK);
  EXPECT_TRUE(b.keys.empty());
  EXPECT_FALSE(bone(s, 0, 1).active);
  EXPECT_FALSE(object(s, 0).mesh.has_value());
  EXPECT_TRUE(s.selection.empty());
  // With an empty selection there is no last entry to make current, so the host starts with no
  // current item.
  EXPECT_EQ(standin::Host(s).state().current, kNoItem);
  EXPECT_TRUE(s.parentInPlace);
  // Even the top-level lists may be left out: an empty JSON object is a valid scene with no items.
  EXPECT_TRUE(parseScene("{}", "empty.json").items.empty());
}

// Several links point forward: a0 names the bone after it, a1 names an object not yet read, and
// the light names a camera from a later list. They can be resolved only once the items they name
// exist. A bone's parent is a bare number within its own object; the other links name the kind of
// item.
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
  // The text gives a0 the parent 1, which is a1, the bone listed after it.
  EXPECT_EQ(bone(s, 0, 0).parent, object(s, 0).bones[1]);
  EXPECT_EQ(bone(s, 0, 1).goal, s.objects[1]);
  EXPECT_EQ(object(s, 1).parent, object(s, 0).bones[0]);
  EXPECT_EQ(s.items[s.lights[0]].parent, s.cameras[0]);
  // The selection keeps the order of the file, mixing kinds freely. The order carries meaning: its
  // last entry, object 1 here, is the one the host makes current in the check below.
  EXPECT_EQ(s.selection,
            (std::vector<Handle>{s.lights[0], object(s, 0).bones[1], s.cameras[0], s.objects[1]}));
  EXPECT_EQ(standin::Host(s).state().current, s.objects[1]);
}

// Each kind of fault, with the place the message must name and a piece of the reason.
struct Refusal {
  // Appears in failure messages and as the printed form of the parameter.
  const char *what;
  const char *json;
  // A JSON pointer to the faulty value, "(top level)" for the scene itself, or the words that
  // stand in its place when the text does not parse.
  const char *place;
  // Matched as a substring, so it can be the telling part of the message instead of the whole
  // sentence.
  const char *reason;
  // googletest finds this by argument-dependent lookup when it prints a parameter. Without it, the
  // struct would be shown as raw bytes.
  friend void PrintTo(const Refusal &r, std::ostream *os) { *os << r.what; }
};

// Where several fields are unknown, the message lists them sorted: "colour" comes before "lenght"
// although the text has them the other way round. In "bones on a loop", B's parent is D, D's is C
// and C's is B, while A stands outside, so the fault is placed at bone 1, the first on the loop in
// file order. An object parented to its own bone is a cycle too, since the bone leads back to the
// object.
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
    {"a key given twice", R"({"objects": [{"name": "A", "name": "B"}]})", "/objects/0",
     "the field \"name\" is given twice"},
    {"a tag given twice",
     R"({"objects": [{"name": "A", "mesh": {"points": [[0, 0, 0], [0, 1, 0]], "polygons":
        [{"type": "BONE", "points": [0, 1], "tags": {"PART": "A", "PART": "P"}}]}}]})",
     "/objects/0/mesh/polygons/0/tags", "the tag \"PART\" is given twice"},
    {"bones given twice", R"({"objects": [{"bones": [{"name": "B"}], "name": "A", "bones": []}]})",
     "/objects/0", "the field \"bones\" is given twice"},
    {"a top-level key given twice", R"({"objects": [], "objects": []})", "(top level)",
     "the field \"objects\" is given twice"},
    {"a key written with escapes given twice", R"({"objects": [{"name": "A", "n\u0061me": "B"}]})",
     "/objects/0", "the field \"name\" is given twice"},
    {"weight map of the wrong type",
     R"({"objects": [{"name": "O", "bones": [{"name": "B", "weightMap": 3}]}]})",
     "/objects/0/bones/0/weightMap", "expected a string"},
};

class SceneFileRefusal : public ::testing::TestWithParam<Refusal> {};

// Searches for the place and the reason separately, so the wording between them may change without
// touching the table. The exact form of whole messages is fixed by RefusalsSayTheLineAndColumn.
TEST_P(SceneFileRefusal, NamesTheFileThePlaceAndTheFault) {
  const Refusal &r = GetParam();
  // The scene text comes from r.json, so no scene needs to exist at this path. It is what the
  // message must begin with.
  const std::string path = "/data/scenes/broken.json";
  try {
    parseScene(r.json, path);
    FAIL() << r.what << ": accepted";
  } catch (const InputError &e) {
    const std::string message = e.what();
    // rfind with start position 0 can match only at the very beginning, which makes it a test for
    // a prefix. The same idiom is used in the tests below.
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(r.place), std::string::npos) << r.what << ": " << message;
    EXPECT_NE(message.find(r.reason), std::string::npos) << r.what << ": " << message;
    EXPECT_NE(message.find(" (line "), std::string::npos) << r.what << ": " << message;
  }
}

// The last argument supplies the test names. googletest refuses names that repeat within a suite
// or hold characters other than letters, digits and underscores, so a new row needs a description
// that gives a name of its own.
INSTANTIATE_TEST_SUITE_P(Faults, SceneFileRefusal, ::testing::ValuesIn(kRefusals),
                         testkit::NamedByWhat{});

// A scene nests seven levels deep (an object's mesh's polygon's points). Input nested past
// 64 levels is refused while it is parsed, at the first bracket too deep, before any of it
// is built; 64 levels parse, and meet the ordinary checks.
TEST(SceneFile, RefusesNestingDeeperThan64Levels) {
  // Joins n copies of text, with nothing between them.
  const auto times = [](std::size_t n, const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
      out += text;
    return out;
  };
  // Three brackets are open at the end of this text: the scene, the objects list and one object.
  // The name holds three more, and an escaped quote that must not end the string. After 62 further
  // arrays the depth is 3 + 62 = 65, so the last of them is the one refused. If the brackets in
  // the name counted, the refusal would come three bytes earlier.
  const std::string strings = R"({"objects": [{"name": "[{\"[", "keys": )";
  // message is the start of the expected text after the file name; the line and column that follow
  // it are not compared.
  struct Case {
    std::string what, json, message;
  };
  // Bytes are counted from 1. With 65 objects, each opening is the five characters {"a": and 64 of
  // them fill 320 bytes, so the brace too deep is byte 321. In the syntax case, the second comma
  // is byte 5 and is met before the depth is exceeded, so it is what gets reported. The last case
  // has one object and 63 arrays, exactly 64 levels, and fails only because an array stands where
  // an object belongs.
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
      // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL would
      // leave the test.
      ADD_FAILURE() << "accepted";
    } catch (const InputError &e) {
      EXPECT_EQ(std::string(e.what()).rfind("deep.json: " + c.message, 0), 0u) << e.what();
    }
  }
}

TEST(SceneFile, RefusesAFileThatCannotBeRead) {
  testkit::TempDir dir;
  // The list holds temporary strings that live until the loop ends, so path can be a reference.
  for (const std::string &path : {dir.file("missing.json"), dir.file("")}) {
    try {
      // The returned scene is dropped, as the test is about the exception and the path it names.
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

// Newline is the one control character below 0x20 that passes; a tab or a carriage return fails.
// Byte 0x7F passes as well, and kRich has one in a tag.
bool isAscii(const std::string &text) {
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
  // would slip past the first comparison.
  for (unsigned char c : text)
    if (c >= 0x80 || (c < 0x20 && c != '\n'))
      return false;
  return true;
}

// Equal text from two writes shows that writing is stable, but a value lost in the first write
// would be missing from both. That is why the fields are then checked one by one on the scene that
// was read back.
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
  // Negative zero compares equal to zero, so an equality check would not notice a lost sign.
  EXPECT_TRUE(std::signbit(body.position.y));
  EXPECT_EQ(body.position.z, 1e-300);
  EXPECT_EQ(body.rotation.x, 1.0 / 3.0);
  EXPECT_EQ(body.rotation.z, -2.5e20);
  EXPECT_EQ(body.mesh->points[0][0], 0.1f);
  // The text gives the largest float in full double precision. It must pass the range check that
  // refuses 1e39, and must not be rounded up to infinity.
  EXPECT_EQ(body.mesh->points[0][1], std::numeric_limits<float>::max());
  // 1e-45 lies closer to the smallest subnormal float, about 1.4e-45, than to zero, so it must
  // round up to that value and not vanish.
  EXPECT_EQ(body.mesh->points[0][2], std::numeric_limits<float>::denorm_min());
  EXPECT_TRUE(std::signbit(body.mesh->points[1][0]));
  // 16777217 is 2 to the power 24 plus 1, midway between the floats 16777216 and 16777218. The tie
  // goes to the even significand, which is the lower one.
  EXPECT_EQ(body.mesh->points[1][2], 16777216.0f); // the nearest float
  EXPECT_EQ(body.mesh->points[2][0], 1.0f / 3.0f);
  EXPECT_EQ(body.mesh->polygons[0].tags.at(kPart), "Thigh \x01\x7f\"q\" \\");
  EXPECT_EQ(body.mesh->polygons[0].tags.at(kBnwt), "\xff\x80");
  EXPECT_EQ(body.mesh->polygons[1].tags.at(kSurf), "Skin");
  // The polygon names point 2 twice. All three entries stay, so repeated points are neither merged
  // nor refused.
  EXPECT_EQ(body.mesh->polygons[2].points.size(), 3u);
  const Item &root = bone(back, 0, 0);
  EXPECT_EQ(root.restRotation.y, 5.0);
  // The values checked on Root differ from the defaults, so a field dropped by the writer would
  // come back as its default and fail here.
  EXPECT_EQ(root.restLength, 0.7);
  EXPECT_EQ(root.strength, 2.25);
  EXPECT_FALSE(root.active);
  EXPECT_EQ(root.weightMap, std::optional<std::string>("Root\x82"));
  EXPECT_EQ(root.controllers, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(root.goal, back.objects[1]);
  EXPECT_TRUE(root.fullTimeIK);
  // The braces make a vector with the single element 0, not an empty one.
  EXPECT_EQ(root.keys, std::vector<double>{0});
  // A bone's name may be empty, although leaving the field out altogether is refused.
  EXPECT_EQ(bone(back, 0, 1).name, "");
  EXPECT_EQ(bone(back, 0, 1).goal, back.lights[0]);
  EXPECT_EQ(bone(back, 0, 2).weightMap, std::optional<std::string>(""));
  // Both handles come from the scene read back. Links are compared within one scene, since a
  // handle is a position in that scene's own item list.
  EXPECT_EQ(object(back, 1).parent, body.bones[2]);
  // An object with an empty mesh is not a null. The writer has to write the mesh even though it
  // has no points and no polygons, or this object would come back like the one checked next.
  EXPECT_TRUE(object(back, 2).mesh.has_value());
  EXPECT_FALSE(object(back, 1).mesh.has_value());
  EXPECT_EQ(back.items[back.cameras[0]].keys, (std::vector<double>{1, 2}));
  EXPECT_EQ(back.selection, (std::vector<Handle>{back.cameras[0], body.bones[2], back.objects[0]}));
  // False is the value that has to be written out, since a scene without the field reads as true.
  EXPECT_FALSE(back.parentInPlace);
}

// A locale with a decimal comma would turn 0.1 into 0,1 in any formatting that follows it, and the
// text would no longer be the same JSON. Both directions are tried, since the parse also runs
// while the locale object is alive.
TEST(SceneFile, WritingIgnoresTheLocale) {
  const Scene s = parseScene(kRich, "rich.json");
  const std::string plain = writeScene(s);
  std::string localised;
  Scene back;
  {
    const testkit::CommaDecimalLocale locale;
    // A machine without such a locale fails the test. Going on would compare two texts written
    // under the ordinary locale and prove nothing.
    ASSERT_TRUE(locale.active()) << testkit::CommaDecimalLocale::kMissing;
    localised = writeScene(s);
    back = parseScene(localised, "localised.json");
  }
  EXPECT_EQ(localised, plain);
  EXPECT_EQ(object(back, 0).position.x, 0.1);
}

// The writer must number bones by what is left alive, and carry the new numbers into parents,
// goals and the selection.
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
  // The handle is copied before the erase below, after which the second place in the list belongs
  // to C.
  const Handle b = o.bones[1];
  // The item stays in the scene's item list and is only marked dead. Removing it would shift the
  // items after it and break the handles that point at them.
  s.items[b].alive = false;
  o.bones.erase(o.bones.begin() + 1);
  // The list is now A, C, D, so C's index goes from 2 to 1 and D's from 3 to 2.
  for (std::size_t i = 0; i < o.bones.size(); ++i)
    s.items[o.bones[i]].index = static_cast<std::int32_t>(i);
  // The selection still begins with the dead bone B at this point. Taking that entry out by hand
  // must not change the text, which shows that the writer leaves out selected items that are dead.
  const std::string withStaleSelection = writeScene(s);
  s.selection.erase(s.selection.begin());
  EXPECT_EQ(writeScene(s), withStaleSelection);

  const Scene back = parseScene(withStaleSelection, "deleted-again.json");
  const Item &obj = object(back, 0);
  ASSERT_EQ(obj.bones.size(), 3u);
  EXPECT_EQ(bone(back, 0, 1).name, "C");
  // C's goal was bone 3 in the text, which is D. With B gone, D is bone 2, and the link must
  // follow the bone and not the old number.
  EXPECT_EQ(bone(back, 0, 1).goal, obj.bones[2]);
  EXPECT_EQ(bone(back, 0, 2).name, "D");
  EXPECT_EQ(bone(back, 0, 2).parent, obj.bones[1]);
  // Only D was selected besides B, and it comes back under its new number.
  EXPECT_EQ(back.selection, std::vector<Handle>{obj.bones[2]});
}

TEST(SceneFile, SavesAndLoadsFiles) {
  testkit::TempDir dir;
  const Scene s = parseScene(kRich, "rich.json");
  const std::string path = dir.file("saved scene.json");
  standin::saveSceneFile(s, path);
  // The file holds exactly the text that writeScene returns, with nothing added around it.
  EXPECT_EQ(testkit::readFile(path), writeScene(s));
  EXPECT_EQ(writeScene(standin::loadSceneFile(path)), writeScene(s));
  try {
    // Saving does not create missing directories; it fails with an error that names the path.
    standin::saveSceneFile(s, dir.file("no-such-dir/out.json"));
    FAIL() << "saved into a missing directory";
  } catch (const InputError &e) {
    EXPECT_NE(std::string(e.what()).find("no-such-dir/out.json"), std::string::npos);
  }
}

TEST(SceneFile, ReadsMeshesFromObjectFilesBesideTheScene) {
  testkit::TempDir dir;
  std::vector<standin::ObjectLayer> layers(2);
  // The numbers differ from the places on purpose of the checks below: number 4 is stored first
  // and number 1 second. Object "First" names no layer and gets the first one stored, while
  // "Second" asks for 1 and gets the layer with that number.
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
  // Neither the "lwo" field nor the file's name may survive, so the written scene no longer
  // depends on the object file.
  EXPECT_EQ(text.find("lwo"), std::string::npos);
  EXPECT_EQ(object(parseScene(text, "inline.json"), 1).mesh->points, layers[1].mesh.points);

  // The file holds two layers, numbered 4 and 1. Layer 2 must be refused, which it would not be if
  // the field were taken as a place counted from 1.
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
    // A fault in the object file is placed at the scene field that names the file, and the message
    // carries the file's name as well.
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
    // Scenes are compared through their written text, so this line relies on the writer covering
    // the fields that matter, which the kRich test checks.
    EXPECT_EQ(writeScene(parseScene(writeScene(s), name)), writeScene(s));
  }
  const Scene fromJson = standin::loadSceneFile(testkit::examplePath("character_skelegons.json"));
  const Scene fromLwo = standin::loadSceneFile(testkit::examplePath("character_lwo.json"));
  // The first object of both files must have a mesh, as dereferencing an empty optional is
  // undefined.
  const standin::Mesh &a = *object(fromJson, 0).mesh;
  const standin::Mesh &b = *object(fromLwo, 0).mesh;
  EXPECT_EQ(a.points, b.points);
  // Without this, two empty polygon lists would pass the loop below with nothing compared. The
  // size check after it keeps the index valid for b.
  ASSERT_FALSE(a.polygons.empty());
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  for (std::size_t i = 0; i < a.polygons.size(); ++i) {
    EXPECT_EQ(a.polygons[i].type, b.polygons[i].type) << i;
    EXPECT_EQ(a.polygons[i].points, b.polygons[i].points) << i;
    EXPECT_EQ(a.polygons[i].tags, b.polygons[i].tags) << i;
  }
}

// Every way JSON has of writing a scene reads to the scene it writes: keys in any order and
// written with escapes, numbers in every form (each the nearest double to its text, an
// integer "-0" zero), names with every escape, every kind of blank, a byte order mark.
TEST(SceneFile, ReadsEveryWayOfWritingTheSameScene) {
  // holds receives the scene that was read and makes the checks for its case. The loop at the end
  // adds the write-and-read-back check for all of them.
  struct Case {
    const char *what;
    std::string text;
    std::function<void(const Scene &)> holds;
  };
  const std::string bones = R"("bones": [{"name": "A", "keys": [0, 1.5e-310, 12345678901234567890]},
    {"restLength": 2, "strength": -0, "rotation": [-0.0, 1e2, 0.1], "name": "B\u00e9\u00C9é\/",
     "parent": 0.0, "controllers": [3, 2.0, 0], "goal": {"object": 1}, "active": false,
     "weightMap": null, "fullTimeIK": true, "restPosition": [1, 2, 3]}])";
  // The nearest double to each number's text, as the standard library reads it.
  const auto nearest = [](std::string_view text) {
    // The starting value matters for 1e-400: from_chars leaves v untouched when a number is out of
    // range, so the result is 0, which is also what the reader must give for a number too small
    // for a double.
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  // Among these, 1e22 is the largest power of ten a double holds exactly, and 1e23 the first it
  // does not. 9007199254740993 is 2 to the power 53 plus 1, midway between two doubles.
  // -9223372036854775809 is one below the smallest 64-bit integer, 5e-324 rounds to the smallest
  // subnormal, and 1.7976931348623157e308 is the largest finite double.
  const std::vector<std::string_view> edges = {"1e22",
                                               "1e23",
                                               "9007199254740993",
                                               "0.30000000000000004",
                                               "3.14159265358979323846264338",
                                               "123456789012345678901234567890",
                                               "-9223372036854775809",
                                               "5e-324",
                                               "1.7976931348623157e308",
                                               "1E+2",
                                               "2.5e-3",
                                               "-0.0",
                                               "0e7",
                                               "0.000001e-300",
                                               "1e-400"};
  // The edge texts are joined as they stand, so the reader sees the same characters that nearest
  // converts.
  std::string edgeKeys;
  for (std::string_view e : edges)
    edgeKeys += (edgeKeys.empty() ? "" : ", ") + std::string(e);
  const Case cases[] = {
      {"keys in any order, numbers in every form",
       R"({"selection": [{"object": 0, "bone": 1}, {"light": 0}], "objects": [{)" + bones +
           R"(, "name": "O", "parent": {"camera": 0}}, {"name": "Goal", "mesh": null}],
          "cameras": [{"name": "C", "parent": {"light": 0}}], "lights": [{"name": "L"}],
          "parentInPlace": false})",
       [](const Scene &s) {
         // Objects and their bones first, then lights, then cameras, whatever the file's order.
         EXPECT_EQ(s.objects, (std::vector<Handle>{0, 3}));
         // Object O takes handle 0, its bones 1 and 2, and Goal 3. The light is then 4 and the
         // camera 5, although the text lists cameras before lights.
         EXPECT_EQ(s.lights, std::vector<Handle>{4});
         EXPECT_EQ(s.cameras, std::vector<Handle>{5});
         const Item &b = bone(s, 0, 1);
         // The two escapes and the letter written directly in UTF-8 each become a single byte, and
         // the escaped slash becomes a plain one.
         EXPECT_EQ(b.name, "B\xE9\xC9\xE9/");
         EXPECT_EQ(b.parent, object(s, 0).bones[0]);
         EXPECT_EQ(b.restLength, 2.0);
         // The text has -0 for the strength and -0.0 for the rotation. Without a fraction it is an
         // integer, and an integer has no negative zero, so only the rotation keeps its sign.
         EXPECT_FALSE(std::signbit(b.strength));
         EXPECT_TRUE(std::signbit(b.rotation.x));
         EXPECT_EQ(b.rotation.y, 100.0);
         EXPECT_EQ(b.rotation.z, 0.1);
         EXPECT_EQ(b.controllers, (std::array<std::int32_t, 3>{3, 2, 0}));
         EXPECT_EQ(b.goal, s.objects[1]);
         EXPECT_FALSE(b.active);
         EXPECT_TRUE(b.fullTimeIK);
         // 12345678901234567890 is beyond a signed 64-bit integer, so it must not pass through one
         // on its way to a double. 1.5e-310 is subnormal and must not be flushed to zero.
         EXPECT_EQ(bone(s, 0, 0).keys, (std::vector<double>{0, 1.5e-310, 12345678901234567890.0}));
         EXPECT_EQ(object(s, 0).parent, s.cameras[0]);
         EXPECT_EQ(s.items[s.cameras[0]].parent, s.lights[0]);
         EXPECT_EQ(s.selection, (std::vector<Handle>{object(s, 0).bones[1], s.lights[0]}));
         EXPECT_FALSE(s.parentInPlace);
       }},
      {"numbers at the edges of exact reading",
       R"({"objects": [{"name": "A", "keys": [)" + edgeKeys + R"(, -0]}]})",
       [&](const Scene &s) {
         const std::vector<double> &keys = object(s, 0).keys;
         // The extra key is the integer -0 that the case adds after the edge texts.
         ASSERT_EQ(keys.size(), edges.size() + 1);
         for (std::size_t i = 0; i < edges.size(); ++i) {
           EXPECT_EQ(keys[i], nearest(edges[i])) << edges[i];
           // Equality cannot tell the two zeros apart, so the sign is checked on its own. This is
           // what tests the entry "-0.0".
           EXPECT_EQ(std::signbit(keys[i]), edges[i][0] == '-') << edges[i];
         }
         EXPECT_FALSE(std::signbit(keys.back())) << "the integer -0";
       }},
      {"indexes written as floats and as minus zero",
       R"({"objects": [{"name": "O", "bones": [{"name": "A"}, {"name": "B", "parent": -0,
          "controllers": [1.0, 2e0, -0.0], "goal": {"object": 0.0, "bone": 0}}]}]})",
       [](const Scene &s) {
         // The minus sign in -0 does not make the index negative: it names bone 0, while -1 is
         // refused.
         EXPECT_EQ(bone(s, 0, 1).parent, object(s, 0).bones[0]);
         EXPECT_EQ(bone(s, 0, 1).controllers, (std::array<std::int32_t, 3>{1, 2, 0}));
         EXPECT_EQ(bone(s, 0, 1).goal, object(s, 0).bones[0]);
       }},
      {"names with every escape",
       R"({"objects": [{"name": "q\"b\\s\/\u00FF\u007f\u0020~\u00c3\n\t\b\f\r", "bones": [{"name": "\u00e9"}]}],
          "lights": [{"name": "\u0041\u00a0\u0001"}]})",
       [](const Scene &s) {
         EXPECT_EQ(object(s, 0).name, "q\"b\\s/\xFF\x7F ~\xC3\n\t\b\f\r");
         EXPECT_EQ(bone(s, 0, 0).name, "\xE9");
         EXPECT_EQ(s.items[s.lights[0]].name, "A\xA0\x01");
       }},
      {"blanks of every kind", "\t{\r\n\"objects\"\t:\n[ {\"name\" : \"A\" } ]\r}\n\n",
       [](const Scene &s) { EXPECT_EQ(object(s, 0).name, "A"); }},
      {"a key written with escapes", R"({"objects": [{"n\u0061me": "A", "\u0062ones": []}]})",
       [](const Scene &s) { EXPECT_EQ(object(s, 0).name, "A"); }},
      {"bones before their object's name",
       R"({"objects": [{"bones": [{"name": "B", "parent": null}], "name": "A"}]})",
       [](const Scene &s) {
         EXPECT_EQ(object(s, 0).name, "A");
         EXPECT_EQ(bone(s, 0, 0).object, s.objects[0]);
         // The object has handle 0 even though its bones stand before its name, so its place among
         // the items is settled before its bones are given theirs.
         EXPECT_EQ(s.objects[0], 0);
       }},
      {"a polygon before the points it names",
       R"({"objects": [{"name": "A", "mesh": {"polygons": [{"points": [0, 1], "type": "BONE"}],
          "points": [[0, 0, 0], [0, 1, 0]]}}]})",
       [](const Scene &s) {
         // The points come after the polygon here, so the indexes can be checked against their
         // number only once the whole mesh has been read.
         EXPECT_EQ(object(s, 0).mesh->polygons[0].points, (std::vector<std::uint32_t>{0, 1}));
       }},
      {"a byte order mark", "\xEF\xBB\xBF{\"objects\": [{\"name\": \"A\"}]}",
       [](const Scene &s) { EXPECT_EQ(object(s, 0).name, "A"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    try {
      s = parseScene(c.text, "scene.json");
    } catch (const InputError &e) {
      ADD_FAILURE() << "refused: " << e.what();
      // A refused text leaves s empty, and the checks in holds would index into its empty lists.
      continue;
    }
    c.holds(s);
    EXPECT_EQ(writeScene(parseScene(writeScene(s), "again.json")), writeScene(s));
  }
}

// A refusal names the line and column of the place, counting characters (a name's UTF-8
// character is one), for a place the pointer names and for a fault of the text alike.
TEST(SceneFile, RefusalsSayTheLineAndColumn) {
  // message is the whole text of the error, file name included, and is compared for equality.
  struct Case {
    const char *what;
    std::string text, message;
  };
  const Case cases[] = {
      {"a value", "{\n  \"objects\": [\n    {\"name\": 7}\n  ]\n}",
       "s.json: /objects/0/name: expected a string, found number (line 3, column 14)"},
      {"after a character of two bytes",
       "{\"objects\": [{\"name\": \"\xC3\xA9\", \"keys\": [true]}]}",
       "s.json: /objects/0/keys/0: expected a number, found boolean (line 1, column 37)"},
      {"a link resolved after reading",
       "{\"objects\": [\n{\"name\": \"O\", \"parent\": {\"object\": 5}}]}",
       "s.json: /objects/0/parent/object: there is no object 5 (the scene has 1) (line 2, "
       "column 36)"},
      {"a key given twice", "{\"objects\": [{\"name\": \"A\",\n \"name\": \"B\"}]}",
       "s.json: /objects/0: the field \"name\" is given twice (line 2, column 2)"},
      {"unknown keys, at the first", "{\"lights\": [{\"name\": \"L\", \"b\": 1, \"a\": 2}]}",
       "s.json: /lights/0: unknown fields \"a\", \"b\" (line 1, column 27)"},
      {"a missing key, at its object", "{\"objects\": [{},\n  {\"keys\": []}]}",
       "s.json: /objects/0: missing field \"name\" (line 1, column 14)"},
      {"a syntax fault", "{\"objects\": [\n  {\"name\": \"A\",}]}",
       "s.json: not JSON (at byte 30): parse error: unexpected '}' (line 2, column 16)"},
      {"the end of the text", "{\"objects\": [\n",
       "s.json: not JSON (at byte 15): parse error: unexpected end of input (line 2, column 1)"},
      {"text after the scene", "{} x",
       "s.json: not JSON (at byte 4): parse error: unexpected 'x' after the scene (line 1, column "
       "4)"},
      {"a number too large", "{\"objects\": [{\"name\": \"A\", \"keys\": [1e999]}]}",
       "s.json: not JSON (at byte 37): parse error: number overflow: 1e999 (line 1, column 37)"},
      {"a control character", "{\"objects\": [{\"name\": \"a\nb\"}]}",
       "s.json: not JSON (at byte 25): parse error: a control character (byte \\x0A) in a string "
       "must be escaped (line 1, column 25)"},
      {"bytes that are not UTF-8", "{\"objects\": [{\"name\": \"\xE9\"}]}",
       "s.json: not JSON (at byte 24): parse error: byte \\xE9 is not UTF-8 (line 1, column 24)"},
      {"a string that does not end", "{\"objects\": [{\"name\": \"ab",
       "s.json: not JSON (at byte 23): parse error: the string does not end (line 1, column 23)"},
      {"nothing", " \n",
       "s.json: not JSON (at byte 3): parse error: unexpected end of input (line "
       "2, column 1)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parseScene(c.text, "s.json");
      ADD_FAILURE() << "accepted";
    } catch (const InputError &e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The reader refuses as not JSON exactly what is not JSON, and nothing else: nlohmann's parser
// judges the syntax (it takes a byte order mark, as the reader does; nesting too deep is
// refused either way). Whatever the reader reads writes back to text that reads to the same
// scene.
TEST(SceneFile, RefusesAsNotJsonWhatIsNotJson) {
  // Returns whether the reader took the text, and checks on the way that its verdict agrees with
  // the other parser's. The checks lie in here, so a caller that ignores the result still tests
  // something.
  const auto judged = [](const std::string &text, const std::string &path) {
    // nlohmann's parser ends the text at a zero byte, which JSON never holds unescaped.
    const bool json = text.find('\0') == std::string::npos && nlohmann::json::accept(text);
    try {
      const Scene s = parseScene(text, path);
      EXPECT_TRUE(json) << "read text that is not JSON";
      const std::string written = writeScene(s);
      EXPECT_EQ(writeScene(parseScene(written, path)), written);
      return true;
    } catch (const InputError &e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(path + ": ", 0), 0u) << m;
      EXPECT_NE(m.find(" (line "), std::string::npos) << m;
      // The search includes the colon before the words, so it looks for the reader's own phrase
      // and not for the words alone.
      const bool notJson = m.find(": not JSON (at byte ") != std::string::npos;
      if (m.find(": nested too deeply (at byte ") == std::string::npos) {
        // This works in both directions: text that is not JSON must be called so, and valid JSON
        // that is no scene must be refused for some other reason.
        EXPECT_EQ(notJson, !json) << m;
      }
      return false;
    }
  };
  // Some entries have a second fault, such as the unknown field "colour" or an array at the top
  // level; the syntax fault is the one that must be reported. The last entry gives its length
  // because a literal without one would end at the zero byte, leaving a valid scene.
  const std::string notJson[] = {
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
      R"({"objects": [{"name": "A\ud800"}]})",
      R"({"objects": [{"name": "A\x"}]})",
      "{\"objects\": [{\"name\": \"a\tb\"}]}",
      "{\"objects\": [{\"name\": \"\xE9\"}]}",
      R"({"objects": [{"name": "A", "bones": [{"name": "B", "active": tru}]}]})",
      R"({"objects": [{"name": "A", "bones": [{"name": "B", "active": truex}]}]})",
      R"({"objects": [{"name": "A", "mesh": nul}]})",
      R"({"lights": [{"name": "L"},], "objects": []})",
      R"({"objects": [{"bones": [{"name": "B"}]x, "name": "A"}]})",
      R"({"parentInPlace": truex, "objects": []})",
      R"({"objects": [{"name": "A", "colour": [1, }]})",
      R"({"objects": [{"name": "A"}]} x)",
      R"({"objects": [{"name": "A"}]} {})",
      R"({"objects": [{"name": "A"}])",
      R"({"objects": [{"name": "A})",
      R"([1, 2)",
      " ]",
      "],[",
      "",
      std::string("{\"objects\": []}\0 and more", 26),
  };
  for (const std::string &text : notJson) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(judged(text, "scene.json"));
  }
  // A scene cut short, and one byte of it changed, all through it.
  const std::string leg = standin::readInputFile(testkit::examplePath("leg.json"), "scene file");
  // Counts the changed texts that still read as scenes.
  std::size_t read = 0;
  // Every seventh position is tried, beginning with 0, where the cut leaves an empty text.
  for (std::size_t n = 0; n < leg.size(); n += 7) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    judged(leg.substr(0, n), "leg.json");
    // The length of 12 is given so that the zero byte at the end is part of the set; without it
    // the view would stop before that byte.
    for (const char c : std::string_view("0-.e\"\\ }]\x01\xC3\0", 12)) {
      // A fresh copy is made for each character, so a changed text differs from the original in at
      // most one byte.
      std::string changed = leg;
      changed[n] = c;
      read += judged(changed, "leg.json") ? 1 : 0;
    }
  }
  // If no changed text were ever read, the write-and-read-back check in judged would not have run
  // for this loop.
  EXPECT_GT(read, 0u) << "no changed scene read";
}

// Every test scene reads, and writes back to text that reads to the same scene.
TEST(SceneFile, TestScenesRead) {
  std::size_t scenes = 0;
  // The order of directory entries is unspecified, so no check may depend on which file comes
  // first.
  for (const auto &entry : std::filesystem::directory_iterator(testkit::sceneFixturePath(""))) {
    if (entry.path().extension() != ".json")
      continue;
    SCOPED_TRACE(entry.path().string());
    ++scenes;
    const Scene s = standin::loadSceneFile(entry.path().string());
    EXPECT_EQ(writeScene(parseScene(writeScene(s), "again.json")), writeScene(s));
  }
  // Without this count, a directory with no scene in it would pass with nothing checked.
  EXPECT_GT(scenes, 0u);
}

} // namespace
