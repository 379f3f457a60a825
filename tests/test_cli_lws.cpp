// pellion2 run on Layout scene files, as a user runs it: the example rigs as its JSON twin,
// written scenes read back to the same rig, refusals and warnings, the choice of objects,
// and assimp's reading of every scene written for the examples.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

using testkit::quoted;
using testkit::tool;
using ToolRun = testkit::Result;

// Runs a program through the shell with the arguments (already quoted as needed).
ToolRun runProgram(const std::string &program, const std::string &arguments) {
  return testkit::shell(quoted(program) + " " + arguments);
}

std::string example(const std::string &name) {
  return testkit::sourceDir() + "/examples/" + name;
}

std::string fixture(const std::string &name) {
  return testkit::sourceDir() + "/tests/fixtures/lws/" + name;
}

// "--select NAME" for each object the JSON scene selects, in its order.
std::string selectionOf(const standin::Scene &scene) {
  std::string options;
  for (const standin::Handle h : scene.selection)
    if (scene.items[static_cast<std::size_t>(h)].type == standin::ItemType::Object)
      options += " --select " + quoted(scene.items[static_cast<std::size_t>(h)].name);
  return options;
}

// ---------------------------------------------------------------- rigs

TEST(LwsTool, ExampleSceneRigsAsItsJsonTwinAndTheWrittenSceneReadsBackToTheSameTree) {
  const testkit::TempDir dir;
  fs::copy_file(example("character.lwo"), dir.file("character.lwo"));
  const ToolRun fromJson = tool("run " + quoted(example("character_lwo.json")) + " --tree");
  const ToolRun fromLws = tool("run " + quoted(example("character.lws")) + " --tree --lws " +
                               quoted(dir.file("rigged.lws")));
  ASSERT_EQ(fromLws.status, 0) << fromLws.err;
  EXPECT_EQ(fromLws.err, "");
  EXPECT_NE(fromLws.out.find("goal SpineGoal"), std::string::npos) << fromLws.out;
  EXPECT_EQ(fromLws.out, fromJson.out);
  const ToolRun back = tool("run " + quoted(dir.file("rigged.lws")) + " --cancel --tree");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, fromLws.out);
  // Everything the run did not touch stands as it was: the header and the light and camera.
  const std::string original = testkit::readFile(example("character.lws"));
  const std::string rigged = testkit::readFile(dir.file("rigged.lws"));
  const std::size_t light = original.find("AddLight");
  EXPECT_EQ(rigged.substr(rigged.find("AddLight")), original.substr(light));
  EXPECT_EQ(rigged.substr(0, original.find("ShowObject")),
            original.substr(0, original.find("ShowObject")));
}

// The version 5 example: the layer using the first one's bones is not worked on; the rig is
// written as version 5 with unique IDs and references that resolve (reading it back refuses
// anything else) and reads back to the same tree, which is the version 3 example's but for the
// IDs of the goal nulls (the scene holds two more objects before them).
TEST(LwsTool, Version5ExampleRigsAndReadsBackToTheSameTree) {
  const testkit::TempDir dir;
  fs::copy_file(example("character.lwo"), dir.file("character.lwo"));
  const ToolRun rig = tool("run " + quoted(example("character_v5.lws")) + " --tree --lws " +
                           quoted(dir.file("rigged.lws")));
  ASSERT_EQ(rig.status, 0) << rig.err;
  EXPECT_EQ(rig.err, "");
  const ToolRun back = tool("run " + quoted(dir.file("rigged.lws")) + " --cancel --tree");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, rig.out);
  const ToolRun v3 = tool("run " + quoted(example("character.lws")) + " --tree");
  EXPECT_EQ(std::regex_replace(rig.out, std::regex("\\[1000000[0-9a-f]\\]"), "[null]"),
            std::regex_replace(v3.out, std::regex("\\[1000000[0-9a-f]\\]"), "[null]"));
  const std::string rigged = testkit::readFile(dir.file("rigged.lws"));
  EXPECT_EQ(rigged.substr(0, 7), "LWSC\r\n5");
  EXPECT_NE(rigged.find("\r\nAddNullObject 10000003 SpineGoal\r\nChangeObject 0\r\n"),
            std::string::npos);
  EXPECT_NE(rigged.find("\r\nGoalObject 10000003\r\n"), std::string::npos); // in hex
  // A scene read is written back in its own version: asking for another is refused.
  const ToolRun other = tool("run " + quoted(example("character_v5.lws")) +
                             " --lws-version 3 --lws " + quoted(dir.file("v3.lws")));
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err, "pellion2: --lws-version 3: " + example("character_v5.lws") +
                           " is a Layout scene of version 5, which is written back in its own "
                           "version\n");
  EXPECT_FALSE(fs::exists(dir.file("v3.lws")));
  const ToolRun summary = tool("run " + quoted(example("character_v5.lws")));
  EXPECT_NE(summary.out.find("objects worked on: 1 (Character)"), std::string::npos) << summary.out;
}

// Every example, rigged and written as a new Layout scene, reads back to the same tree; the
// meshes that came from no file are written as object files beside the scene.
TEST(LwsTool, EveryExampleWrittenAsANewSceneReadsBackToTheSameTree) {
  for (const char *name : {"leg.json", "two_objects.json", "character.json",
                           "character_skelegons.json", "character_lwo.json", "character.lwo"})
    for (const char *version : {"3", "5"}) {
      const testkit::TempDir dir;
      const std::string out = dir.file("rig.lws");
      const ToolRun rig = tool("run " + quoted(example(name)) + " --tree --lws " + quoted(out) +
                               " --lws-version " + version);
      ASSERT_EQ(rig.status, 0) << name << "\n" << rig.err;
      EXPECT_EQ(testkit::readFile(out).substr(0, 7), std::string("LWSC\r\n") + version) << name;
      const standin::Scene scene = std::string(name).ends_with(".lwo")
                                       ? standin::sceneFromObjectFile(example(name))
                                       : standin::loadSceneFile(example(name));
      const ToolRun back = tool("run " + quoted(out) + " --cancel --tree" + selectionOf(scene));
      ASSERT_EQ(back.status, 0) << name << "\n" << back.err;
      EXPECT_EQ(back.err, "") << name;
      EXPECT_EQ(back.out, rig.out) << name;
      // Written again with nothing changed, the scene is the same file.
      const ToolRun again = tool("run " + quoted(out) + " --cancel --lws " + quoted(out + "2"));
      ASSERT_EQ(again.status, 0) << name << "\n" << again.err;
      EXPECT_EQ(testkit::readFile(out + "2"), testkit::readFile(out)) << name;
    }
  const testkit::TempDir dir;
  ASSERT_EQ(tool("run " + quoted(example("character_skelegons.json")) + " --lws " +
                 quoted(dir.file("c.lws")))
                .status,
            0);
  EXPECT_NE(testkit::readFile(dir.file("c.lws")).find("\r\nLoadObjectLayer 1 c_Character.lwo\r\n"),
            std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(dir.file("c_Character.lwo")));
}

// A name that a scene-file line cannot carry: the run is reported as failed, nothing written.
TEST(LwsTool, ANameWithALineBreakIsNotWritten) {
  const testkit::TempDir dir;
  const std::string scene =
      dir.write("s.json", R"({"objects": [{"name": "Body", "mesh": {"points": [[0, 0, 0]]},
        "bones": [{"name": "Two\nLines"}]}], "selection": [{"object": 0}]})");
  const ToolRun run = tool("run " + quoted(scene) + " --set processSkelegons=0 --lws " +
                           quoted(dir.file("out.lws")));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pellion2: error: " + dir.file("out.lws") +
                         ": the name \"Two\\x0ALines\" holds a line break, which a scene file "
                         "cannot carry\n");
  EXPECT_FALSE(fs::exists(dir.file("out.lws")));
  EXPECT_FALSE(fs::exists(dir.file("out_Body.lwo")));
}

// ---------------------------------------------------------------- input

TEST(LwsTool, CancelWritesEveryFixtureBackByteForByte) {
  for (const char *name :
       {"arm_rig.lws", "legs_crlf.lws", "scene_planet.lws", "work_pueblo_morphmix.lws",
        "move_x_oldformat_6.lws", "move_x.lws", "floor.lws", "rig_v5.lws", "legs_v5_crlf.lws"}) {
    const testkit::TempDir dir;
    const ToolRun run =
        tool("run " + quoted(fixture(name)) + " --cancel --lws " + quoted(dir.file("o.lws")));
    // Their object files are not shipped: each is left out (status 3), the scene still written.
    ASSERT_EQ(run.status, 3) << name << "\n" << run.err;
    EXPECT_EQ(testkit::readFile(dir.file("o.lws")), testkit::readFile(fixture(name))) << name;
  }
}

// A scene written over the file it was read from, by its own path or another (a link), is
// the scene written elsewhere: the file's bytes are not read as it is being written.
TEST(LwsTool, ASceneWrittenOverItsOwnFileIsTheSceneWrittenElsewhere) {
  const testkit::TempDir dir;
  fs::copy_file(example("character.lwo"), dir.file("character.lwo"));
  const ToolRun elsewhere = tool("run " + quoted(example("character.lws")) + " --lws " +
                                 quoted(dir.file("elsewhere.lws")));
  ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
  const std::string expected = testkit::readFile(dir.file("elsewhere.lws"));
  for (const char *how : {"own", "link"}) {
    SCOPED_TRACE(how);
    const std::string scene = dir.file(std::string(how) + ".lws");
    fs::copy_file(example("character.lws"), scene);
    const bool link = std::string(how) == "link";
    const std::string target = link ? dir.file("link_to.lws") : scene;
    if (link)
      fs::create_hard_link(scene, target);
    const ToolRun run =
        tool("run " + testkit::quoted(scene) + " --tree --lws " + testkit::quoted(target));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("goal SpineGoal"), std::string::npos) << run.out;
    EXPECT_EQ(testkit::readFile(scene), expected);
  }
}

TEST(LwsTool, RefusedScenesGiveStatusTwoAndOneLineNamingTheFileAndLine) {
  const testkit::TempDir dir;
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {dir.write("v9.lws", "LWSC\n9\n"), ":2: unknown scene version 9"},
      {dir.write("dup.lws", "LWSC\n5\n\nAddNullObject 10000000 A\nAddNullObject 10000000 B\n"),
       ":5: the ID 10000000 is already that of the item on line 4"},
      {dir.write("ref.lws", "LWSC\n5\n\nAddNullObject 10000001 A\nParentItem 10000000\n"),
       ":5: ParentItem 10000000: the scene has no such item"},
      {fixture("move_x_oldformat_56.lws"), ":2: scene version 2 is an older format"},
      {dir.write("b.lws", "LWSC\n3\n\nAddNullObject N\nParentItem 40000000\n"),
       ":5: ParentItem 40000000: the scene has no such item"},
  };
  for (const Case &c : cases) {
    const ToolRun run = tool("run " + quoted(c.path) + " --lws " + quoted(dir.file("o.lws")));
    EXPECT_EQ(run.status, 2) << c.path;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("pellion2: " + c.path + ":", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.path + c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("o.lws")));
  }
}

// The run goes on and says so in its exit status (3: an object left out).
TEST(LwsTool, MissingObjectFileIsOneWarningAndTheRunGoesOn) {
  const ToolRun run = tool("run " + quoted(fixture("arm_rig.lws")));
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.err, "pellion2: warning: " + fixture("arm_rig.lws") +
                         ":15: object file \"Objects/arm.lwo\" not found (looked for "
                         "Objects/arm.lwo in " +
                         testkit::sourceDir() + "/tests/fixtures/lws and " + testkit::sourceDir() +
                         "/tests/fixtures, and in every folder above); the object is kept without "
                         "a mesh\n");
  EXPECT_NE(run.out.find("objects worked on: 1 (arm)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("goals made: 3 goal nulls"), std::string::npos) << run.out;
}

// The objects worked on: as --select names them, in that order, or every object that holds
// bones or skelegons, in scene order.
TEST(LwsTool, SelectChoosesTheObjectsInTheOrderGiven) {
  const testkit::TempDir dir;
  const std::string scene = dir.write(
      "s.lws", "LWSC\n3\n\nAddNullObject Empty\nShadowOptions 7\n\nAddNullObject A\nAddBone\n"
               "BoneName X\nParentItem 10000001\nShadowOptions 7\n\nAddNullObject B\nAddBone\n"
               "BoneName Y\nParentItem 10000002\nShadowOptions 7\n");
  const auto selects = [&](const std::string &options) {
    const ToolRun run = tool("run " + quoted(scene) + options + " --transcript -");
    EXPECT_EQ(run.status, 0) << options << "\n" << run.err;
    std::vector<std::string> objects;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("AddToSelection 1", 0) == 0)
        objects.push_back(line.substr(15));
    return objects;
  };
  EXPECT_EQ(selects(""), (std::vector<std::string>{"10000001", "10000002"}));
  EXPECT_EQ(selects(" --select B --select A"), (std::vector<std::string>{"10000002", "10000001"}));
  EXPECT_EQ(selects(" --select Empty"), (std::vector<std::string>{"10000000"}));
  const ToolRun unknown = tool("run " + quoted(scene) + " --select Nobody");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "pellion2: --select Nobody: the scene has no object of that name\n");
}

// The plan and its picture read a version 5 scene as run does, and warn of its joint bone.
TEST(LwsTool, PlanReadsAVersion5SceneAndWarnsOfItsJointBone) {
  const testkit::TempDir dir;
  const ToolRun plan =
      tool("plan " + quoted(fixture("rig_v5.lws")) + " --svg " + quoted(dir.file("plan.svg")));
  EXPECT_EQ(plan.status, 1) << plan.err; // warnings
  EXPECT_NE(plan.out.find("\"Spine Top\": goal bone \"Spine TopGoalBone\""), std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("\"T\xEAte Joint\" with a goal is a joint bone (BoneType 1)"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("[joint-bones]"), std::string::npos);
  EXPECT_NE(testkit::readFile(dir.file("plan.svg")).find("Spine Top"), std::string::npos);
}

// ---------------------------------------------------------------- assimp's reading

// A node of assimp's printed hierarchy: its depth, its name and whether it holds a mesh.
struct AssimpNode {
  std::size_t depth = 0;
  std::string name;
  bool mesh = false;
};

std::vector<AssimpNode> assimpNodes(const std::string &info) {
  std::vector<AssimpNode> nodes;
  std::istringstream in(info.substr(std::min(info.find("Node hierarchy:"), info.size())));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) {
    // Each level is two characters wide: "├╴", "└╴", "│ " or two blanks (UTF-8 box drawing).
    std::size_t at = 0, columns = 0;
    while (at < line.size() && (line[at] == ' ' || static_cast<unsigned char>(line[at]) >= 0xE2)) {
      at += line[at] == ' ' ? 1 : 3;
      ++columns;
    }
    AssimpNode node;
    node.depth = columns / 2;
    node.name = line.substr(at);
    const std::size_t mesh = node.name.find(" (mesh");
    node.mesh = mesh != std::string::npos;
    node.name = node.name.substr(0, mesh);
    nodes.push_back(node);
  }
  return nodes;
}

// The scene as assimp can read it: without the bone blocks, a bone's link taken as its
// object's (so that a null on a bone hangs on the bone's object).
std::string withoutBones(const std::string &text) {
  std::string out;
  bool inBone = false;
  std::istringstream in(text);
  const std::regex boneLink("^ParentItem [4-7][0-9a-f]{3}([0-9a-f]{4})(\r?)$");
  for (std::string line; std::getline(in, line);) {
    const std::string bare = line.substr(0, line.find('\r'));
    if (bare.rfind("AddBone", 0) == 0) // with its ID from version 4
      inBone = true;
    else if (bare.rfind("ShadowOptions", 0) == 0)
      inBone = false;
    if (inBone)
      continue;
    out += std::regex_replace(line, boneLink, "ParentItem 1000$1$2") + "\n";
  }
  return out;
}

// assimp names a node after the item and its ID: the one on its line from version 4.
std::string nodeName(const standin::LwsScene &read, standin::Handle h) {
  const standin::Scene &scene = read.scene;
  const standin::Item &item = scene.items[static_cast<std::size_t>(h)];
  // assimp names a loaded object after its file.
  std::string name = item.source ? fs::path(item.source->path).stem().string() : item.name;
  const standin::LwsDocument &doc = read.document;
  const standin::ItemId id =
      doc.form == standin::LwsForm::Version4
          ? doc.items[static_cast<std::size_t>(doc.itemOfHandle[static_cast<std::size_t>(h)])].id
          : scene.idOf(h);
  return name + "_(" + standin::hexId(id) + ")";
}

// The object or null an item hangs on, past bones; kNoItem at the top.
standin::Handle hangsOn(const standin::Scene &scene, standin::Handle h) {
  standin::Handle p = scene.items[static_cast<std::size_t>(h)].parent;
  if (p != standin::kNoItem &&
      scene.items[static_cast<std::size_t>(p)].type == standin::ItemType::Bone)
    p = scene.items[static_cast<std::size_t>(p)].object;
  return p;
}

void expectAssimpAgrees(const std::string &lws, const std::string &content,
                        const std::string &label) {
  // Beside the scene, so that its object paths lead where they lead from the scene.
  const std::string copy = (fs::path(lws).parent_path() / "nobones.lws").string();
  { std::ofstream(copy, std::ios::binary) << withoutBones(testkit::readFile(lws)); }
  const ToolRun info = runProgram("/usr/bin/assimp", "info " + quoted(copy));
  ASSERT_EQ(info.status, 0) << label << "\n" << info.out << info.err;
  const std::vector<AssimpNode> nodes = assimpNodes(info.out);
  ASSERT_FALSE(nodes.empty()) << label << "\n" << info.out;

  const standin::LwsScene ours = standin::loadLwsFile(lws, {content, true});
  const standin::Scene &s = ours.scene;
  ASSERT_FALSE(s.objects.empty()) << label;
  std::map<std::string, std::size_t> at; // node name to its place in the printed list
  for (std::size_t i = 0; i < nodes.size(); ++i)
    at[nodes[i].name] = i;
  // The parent of a printed node: the nearest node above it one level up.
  const auto parentOf = [&](std::size_t i) {
    for (std::size_t j = i; j-- > 0;)
      if (nodes[j].depth + 1 == nodes[i].depth)
        return nodes[j].name;
    return std::string();
  };
  std::size_t expectedNodes = 1; // the root
  for (const standin::Handle o : s.objects) {
    const std::string name = nodeName(ours, o);
    const auto node = at.find(name), pivot = at.find("Pivot:" + name);
    ASSERT_TRUE(node != at.end() && pivot != at.end()) << label << ": no node " << name << "\n"
                                                       << info.out;
    expectedNodes += 2;
    const standin::Handle on = hangsOn(s, o);
    EXPECT_EQ(parentOf(pivot->second), on == standin::kNoItem ? nodes[0].name : nodeName(ours, on))
        << label << ": " << name;
    // The object file was found at the path written: its mesh hangs below the object.
    const bool hasMesh = s.items[static_cast<std::size_t>(o)].mesh.has_value();
    bool meshBelow = false;
    for (std::size_t i = node->second + 1;
         i < nodes.size() && nodes[i].depth > nodes[node->second].depth; ++i)
      meshBelow = meshBelow || (nodes[i].mesh && nodes[i].depth == nodes[node->second].depth + 1);
    EXPECT_EQ(meshBelow, hasMesh) << label << ": " << name << "\n" << info.out;
    expectedNodes += hasMesh ? 1 : 0;
  }
  for (const auto *list : {&s.lights, &s.cameras})
    for (const standin::Handle h : *list) {
      EXPECT_TRUE(at.count(nodeName(ours, h))) << label << ": " << nodeName(ours, h);
      ++expectedNodes;
    }
  EXPECT_EQ(nodes.size(), expectedNodes) << label << "\n" << info.out;
  EXPECT_NE(info.out.find("Lights:             " + std::to_string(s.lights.size())),
            std::string::npos)
      << label;
  EXPECT_NE(info.out.find("Cameras:            " + std::to_string(s.cameras.size())),
            std::string::npos)
      << label;
}

TEST(LwsTool, AssimpReadsEveryWrittenExampleSceneAsTheToolDoes) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp"))
      << "assimp (Debian's assimp-utils) is not installed; scripts/setup.sh all installs it";
  const testkit::TempDir dir;
  fs::copy_file(example("character.lwo"), dir.file("character.lwo"));
  ASSERT_EQ(tool("run " + quoted(example("character.lws")) + " --lws " +
                 quoted(dir.file("character.lws")))
                .status,
            0);
  expectAssimpAgrees(dir.file("character.lws"), dir.file(""), "character.lws");
  ASSERT_EQ(tool("run " + quoted(example("character_v5.lws")) + " --lws " +
                 quoted(dir.file("character_v5.lws")))
                .status,
            0);
  expectAssimpAgrees(dir.file("character_v5.lws"), dir.file(""), "character_v5.lws");
  for (const char *name : {"leg.json", "two_objects.json", "character.json",
                           "character_skelegons.json", "character_lwo.json", "character.lwo"})
    for (const char *version : {"3", "5"}) {
      const testkit::TempDir out;
      const std::string scene = out.file("rig.lws");
      ASSERT_EQ(tool("run " + quoted(example(name)) + " --lws " + quoted(scene) +
                     " --lws-version " + version)
                    .status,
                0);
      expectAssimpAgrees(scene, out.file(""), std::string(name) + " version " + version);
    }
}

} // namespace
