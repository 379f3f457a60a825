// pellion2 run and plan on many scenes in one call, as a studio runs them on a project: a
// folder of real-looking scenes, some broken on purpose, each result where its scene stands
// below the output folder, the summary, the exit status of the worst scene, the progress line
// on a terminal and never in a file, and no input written over.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using testkit::quoted;
using testkit::tool;

// What a folder holds: each file's path below it and its bytes.
std::map<std::string, std::string> contents(const std::string &folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = testkit::readFile(entry.path().string());
  return files;
}

// A project as a studio keeps one: the example project (scenes in Scenes/ and below, the
// object they load by a relative path with backslashes in Objects/), scenes Layout saved
// whose object files are not there, and three broken scenes.
struct Project {
  testkit::TempDir dir;
  std::string root = dir.file("project");
  std::vector<std::string> broken = {"Scenes/broken/no_path.lws", "Scenes/broken/not_a_scene.lws",
                                     "Scenes/broken/old_format.lws"};
  Project() {
    fs::copy(testkit::sourceDir() + "/examples/project", root, fs::copy_options::recursive);
    fs::create_directories(root + "/Scenes/saved");
    for (const char *scene : {"arm_rig.lws", "legs_crlf.lws", "rig_v5.lws", "scene_planet.lws"})
      fs::copy_file(testkit::sourceDir() + "/tests/fixtures/lws/" + scene,
                    root + "/Scenes/saved/" + scene);
    fs::create_directories(root + "/Scenes/broken");
    dir.write("project/Scenes/broken/no_path.lws", "LWSC\n3\n\nLoadObjectLayer 1\n");
    dir.write("project/Scenes/broken/not_a_scene.lws", "a text file named as a scene\n");
    fs::copy_file(testkit::sourceDir() + "/tests/fixtures/lws/move_x_oldformat_56.lws",
                  root + "/Scenes/broken/old_format.lws");
  }
  std::string scenes() const { return root + "/Scenes"; }
};

nlohmann::json summaryOf(const testkit::Result &run) {
  return nlohmann::json::parse(run.out, nullptr, false);
}

const nlohmann::json *entryOf(const nlohmann::json &summary, const std::string &sceneEnd) {
  for (const nlohmann::json &entry : summary["scenes"]) {
    const std::string scene = entry["scene"];
    if (scene.size() >= sceneEnd.size() &&
        scene.compare(scene.size() - sceneEnd.size(), sceneEnd.size(), sceneEnd) == 0)
      return &entry;
  }
  return nullptr;
}

TEST(ToolBatch, AFolderOfScenesIsRiggedInOneCallEachWhereItStands) {
  const Project project;
  const std::map<std::string, std::string> before = contents(project.root);
  const std::string out = project.dir.file("rigged");
  const testkit::Result run =
      tool("run " + quoted(project.scenes()) + " --lws-dir " + quoted(out) + " --jobs 3");
  // The worst scene is refused input.
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(run.err, "") << "nothing of the progress line off a terminal";
  EXPECT_EQ(contents(project.root), before) << "an input was written over";

  // Every scene once, with what became of it; the broken ones with the reason.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Scenes/broken/no_path.lws", "refused: " + project.scenes() +
                                        "/broken/no_path.lws:4: LoadObjectLayer: the object "
                                        "file's path is missing"},
      {"Scenes/broken/not_a_scene.lws", "refused: " + project.scenes() +
                                            "/broken/not_a_scene.lws:1: not a Layout scene "
                                            "file (the first line is not \"LWSC\")"},
      {"Scenes/broken/old_format.lws", "refused: " + project.scenes() +
                                           "/broken/old_format.lws:2: scene version 2 is an "
                                           "older format"},
      {"Scenes/saved/arm_rig.lws", "rigged (1 object, 6 bones, 3 goal nulls)"},
      {"Scenes/saved/scene_planet.lws", "nothing to rig"},
      {"Scenes/sets/stage.lws", "nothing to rig"},
      {"Scenes/walk.lws", "rigged (1 object, 34 bones, 7 goal nulls)"},
  };
  for (const auto &[scene, said] : expected)
    EXPECT_NE(run.out.find(project.root + "/" + scene + ": " + said), std::string::npos)
        << scene << " should be reported as \"" << said << "\" in\n"
        << run.out;
  EXPECT_NE(run.out.find("10 scenes: 5 rigged, 2 nothing to rig, 3 refused; exit status 2\n"),
            std::string::npos)
      << run.out;
  // The object files Layout's scenes name are not in the project: said under each scene.
  EXPECT_NE(run.out.find("  warning: " + project.scenes() +
                         "/saved/arm_rig.lws:15: object file \"Objects/arm.lwo\" not found"),
            std::string::npos)
      << run.out;

  // Each result below the output folder under its scene's path, as one call on the scene
  // alone writes it; nothing for the refused scenes.
  std::map<std::string, std::string> written = contents(out);
  std::vector<std::string> names;
  for (const auto &[name, bytes] : written)
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"saved/arm_rig.lws", "saved/legs_crlf.lws",
                                             "saved/rig_v5.lws", "saved/scene_planet.lws",
                                             "sets/stage.lws", "walk.lws", "walk_v5.lws"}));
  for (const std::string &name : names) {
    const std::string alone = project.dir.file("alone.lws");
    const testkit::Result single =
        tool("run " + quoted(project.scenes() + "/" + name) + " --lws " + quoted(alone));
    // 3: Layout's saved scenes come without their object files.
    ASSERT_TRUE(single.status == 0 || single.status == 3) << single.status << single.err;
    EXPECT_EQ(written[name], testkit::readFile(alone)) << name;
  }
  // The rig is in the result: read back, the walk's object has its goal bones and goals.
  const auto boneCount = [](const standin::Scene &scene, bool withGoal) {
    return std::count_if(scene.items.begin(), scene.items.end(), [&](const standin::Item &item) {
      return item.type == standin::ItemType::Bone && (!withGoal || item.goal != standin::kNoItem);
    });
  };
  const standin::Scene walk = standin::loadLwsFile(project.scenes() + "/walk.lws").scene;
  const standin::Scene rigged = standin::loadLwsFile(out + "/walk.lws").scene;
  EXPECT_EQ(boneCount(walk, true), 0);
  EXPECT_EQ(boneCount(rigged, false), 34) << "its skelegons as bones, and the goal bones";
  EXPECT_EQ(boneCount(rigged, true), 7);
  EXPECT_EQ(rigged.objects.size(), walk.objects.size() + 7) << "the goal nulls";
}

TEST(ToolBatch, JsonSummaryAndTheSameResultsOnOneCoreOrMany) {
  const Project project;
  std::map<std::string, std::string> results[2];
  nlohmann::json summaries[2];
  for (int k = 0; k < 2; ++k) {
    const std::string out = project.dir.file("rigged" + std::to_string(k));
    const testkit::Result run = tool("run " + quoted(project.scenes()) + " --lws-dir " +
                                     quoted(out) + " --json --jobs " + (k == 0 ? "1" : "8"));
    EXPECT_EQ(run.status, 2);
    summaries[k] = summaryOf(run);
    ASSERT_TRUE(summaries[k].is_object()) << run.out;
    results[k] = contents(out);
  }
  EXPECT_EQ(results[0], results[1]);
  const nlohmann::json &summary = summaries[1];
  EXPECT_EQ(summary["command"], "run");
  EXPECT_EQ(summary["status"], 2);
  EXPECT_EQ(summary["totals"], (nlohmann::json{{"scenes", 10},
                                               {"rigged", 5},
                                               {"nothing-to-rig", 2},
                                               {"planned", 0},
                                               {"refused", 3},
                                               {"failed", 0}}));
  const nlohmann::json *walk = entryOf(summary, "/Scenes/walk.lws");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ((*walk)["result"], "rigged");
  EXPECT_EQ((*walk)["status"], 0);
  EXPECT_EQ((*walk)["objects"], 1);
  EXPECT_EQ((*walk)["bones"], 34);
  EXPECT_EQ((*walk)["goals"], 7);
  EXPECT_EQ((*walk)["lws"], project.dir.file("rigged1") + "/walk.lws");
  const nlohmann::json *broken = entryOf(summary, "/broken/not_a_scene.lws");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ((*broken)["result"], "refused");
  EXPECT_EQ((*broken)["status"], 2);
  EXPECT_NE((*broken)["reason"].get<std::string>().find("not a Layout scene file"),
            std::string::npos);
}

TEST(ToolBatch, ResultsOverInputsAreRefusedBeforeAnythingRunsUnlessInPlace) {
  const Project project;
  const std::string sets = project.scenes() + "/sets";
  const std::map<std::string, std::string> before = contents(project.root);
  struct Case {
    std::string arguments;
    std::string messageHolds;
  };
  const std::vector<Case> cases = {
      // The results would land on the scenes themselves.
      {quoted(sets) + " --lws-dir " + quoted(sets),
       "the rigged " + sets + "/stage.lws would be written over the scene " + sets +
           "/stage.lws (--in-place allows it)"},
      // Two scenes of one relative path: a folder's and one named by itself.
      {quoted(sets) + " " + quoted(project.dir.file("stage.lws")) + " --lws-dir " +
           quoted(project.dir.file("out")),
       "the rigged " + project.dir.file("stage.lws") + " and the rigged " + sets +
           "/stage.lws would both be written to " + project.dir.file("out") + "/stage.lws"},
      {quoted(sets) + " " + quoted(project.scenes() + "/walk.lws") + " --lws " +
           quoted(project.dir.file("one.lws")),
       "--lws is for one scene; with several, results go below --lws-dir"},
      {quoted(project.dir.file("empty")) + " --lws-dir " + quoted(project.dir.file("out")),
       "holds no Layout scene (.lws)"},
  };
  fs::create_directories(project.dir.file("empty"));
  fs::copy_file(sets + "/stage.lws", project.dir.file("stage.lws"));
  for (const Case &c : cases) {
    const testkit::Result run = tool("run " + c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.messageHolds), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(contents(project.root), before);
  EXPECT_FALSE(fs::exists(project.dir.file("out"))) << "nothing is written before the refusal";

  // --in-place: each scene written over itself, as one call on it with --lws over it writes.
  const std::string copy = project.dir.file("copy.lws");
  fs::copy_file(sets + "/stage.lws", copy);
  const testkit::Result alone = tool("run " + quoted(copy) + " --lws " + quoted(copy));
  ASSERT_EQ(alone.status, 0) << alone.err;
  const testkit::Result inPlace = tool("run " + quoted(sets) + " --in-place");
  EXPECT_EQ(inPlace.status, 0) << inPlace.out << inPlace.err;
  EXPECT_EQ(testkit::readFile(sets + "/stage.lws"), testkit::readFile(copy));
}

TEST(ToolBatch, ASceneNamedTwiceIsRiggedOnce) {
  const Project project;
  const std::string walk = project.scenes() + "/walk.lws";
  const testkit::Result run =
      tool("run " + quoted(walk) + " " + quoted(project.root + "/Scenes/../Scenes/walk.lws") + " " +
           quoted(walk) + " --json");
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json summary = summaryOf(run);
  ASSERT_TRUE(summary.is_object()) << run.out;
  EXPECT_EQ(summary["scenes"].size(), 1u);
  EXPECT_EQ(summary["scenes"][0]["scene"], walk);
}

TEST(ToolBatch, ASceneThatFailsEndsOnlyItself) {
  const Project project;
  const std::string out = project.dir.file("rigged");
  // A folder where the stage's result would go: that result cannot be written.
  fs::create_directories(out + "/stage.lws");
  const testkit::Result run =
      tool("run " + quoted(project.scenes() + "/walk.lws") + " " +
           quoted(project.scenes() + "/sets/stage.lws") + " " +
           quoted(project.scenes() + "/walk_v5.lws") + " --lws-dir " + quoted(out));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(project.scenes() + "/sets/stage.lws: failed: "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("3 scenes: 2 rigged, 1 failed; exit status 1"), std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(out + "/walk.lws"));
  EXPECT_TRUE(fs::exists(out + "/walk_v5.lws"));
}

TEST(ToolBatch, PlanPagesAndAnIndexLinkingEachWithItsWarnings) {
  const Project project;
  const std::string pages = project.dir.file("pages");
  const testkit::Result plan =
      tool("plan " + quoted(project.scenes()) + " --html-dir " + quoted(pages) + " --json");
  // Refused scenes are the worst, and plans with warnings (status 1) come before them.
  EXPECT_EQ(plan.status, 2) << plan.err;
  const nlohmann::json summary = summaryOf(plan);
  ASSERT_TRUE(summary.is_object()) << plan.out;
  EXPECT_EQ(summary["command"], "plan");
  const std::string index = testkit::readFile(pages + "/index.html");
  ASSERT_FALSE(index.empty());
  for (const nlohmann::json &entry : summary["scenes"]) {
    const std::string result = entry["result"];
    if (result == "refused") {
      EXPECT_TRUE(entry["html"].is_null() || !fs::exists(entry["html"].get<std::string>()));
      continue;
    }
    const std::string page = entry["html"];
    EXPECT_TRUE(fs::exists(page)) << page;
    const std::string link = fs::relative(page, pages).string();
    EXPECT_NE(index.find("<a href=\"" + link + "\">"), std::string::npos) << link;
    for (const nlohmann::json &warning : entry["warnings"])
      EXPECT_NE(index.find("<code>" + warning["code"].get<std::string>() + "</code>"),
                std::string::npos);
  }
  // The arm's bones carry names the plan warns of; the walk plans clean.
  const nlohmann::json *arm = entryOf(summary, "/saved/arm_rig.lws");
  ASSERT_NE(arm, nullptr);
  EXPECT_FALSE((*arm)["warnings"].empty());
  EXPECT_EQ((*arm)["status"], 1);
  const nlohmann::json *walk = entryOf(summary, "/Scenes/walk.lws");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ((*walk)["status"], (*walk)["warnings"].empty() ? 0 : 1);
  EXPECT_EQ((*walk)["result"], "planned");

  // Without the broken scenes, the worst is a plan with warnings.
  const testkit::Result clean = tool("plan " + quoted(project.scenes() + "/saved") + " " +
                                     quoted(project.scenes() + "/sets"));
  EXPECT_EQ(clean.status, 1) << clean.out << clean.err;
}

TEST(ToolBatch, ProgressLineOnATerminalOnly) {
  const Project project;
  const std::string out = project.dir.file("rigged");
  const std::string command = quoted(testkit::toolPath()) + " run " + quoted(project.scenes()) +
                              " --lws-dir " + quoted(out) + " --jobs 2";
  // `script` runs the call on a terminal of its own and copies what it shows.
  const testkit::Result onTerminal =
      testkit::shell("script -qec " + quoted(command) + " /dev/null");
  EXPECT_EQ(onTerminal.status, 2) << onTerminal.out << onTerminal.err;
  for (const std::string &shown :
       {std::string("\rpellion2: 0 of 10 scenes done, 0 failed"),
        std::string("\rpellion2: 10 of 10 scenes done, 3 failed"), std::string(" left")})
    EXPECT_NE(onTerminal.out.find(shown), std::string::npos) << shown << " in\n" << onTerminal.out;
  // The line is wiped before the summary.
  EXPECT_NE(onTerminal.out.find(" \r" + project.root + "/Scenes/broken/no_path.lws: refused"),
            std::string::npos)
      << onTerminal.out;

  // Into a pipe or a file: the summary alone.
  const testkit::Result piped = testkit::shell(command + " 2>&1 | cat");
  EXPECT_EQ(piped.out.find("scenes done"), std::string::npos) << piped.out;
  EXPECT_EQ(piped.out.find('\r'), std::string::npos);
  EXPECT_NE(piped.out.find("10 scenes: 5 rigged"), std::string::npos) << piped.out;
}

} // namespace
