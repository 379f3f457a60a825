// pellion2 plan on the command line: exit statuses as linters give them, the text and the
// JSON shape, input it refuses, and run --svg.
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/rig_run.h"
#include "tests/support/tool_run.h"
#include "tools/plan/plan.h"

namespace {

namespace fs = std::filesystem;
using testkit::quoted;

// The path comes back already quoted for the shell, so callers append options after it and must
// not quote it again. Files outside examples/ need quoted() called on their own full path.
std::string example(const std::string &name) {
  return quoted(testkit::sourceDir() + "/examples/" + name);
}

// Each row runs the tool once. Status 0 is a plan without warnings, 1 a plan that was made but
// warns, 2 a command line or input that was refused. The same character.json gives 0 by default
// and 1 with goalAtEachTip=0, so a warning may come from the options as well as from the scene.
TEST(PlanTool, ExitStatusesAsLintersGiveThem) {
  struct Case {
    std::string arguments;
    int status;
    std::string said; // on stdout, or for status 2 on stderr
  };
  const Case cases[] = {
      {"plan " + example("character.json"), 0,
       "totals: 1 object, 29 bones, 7 goals, 12 renames, 2 deletions, 255 commands, 0 warnings"},
      {"plan " + example("leg.json"), 1, "[unique-base-names]"},
      {"plan " + example("character.json") + " --set goalAtEachTip=0", 1, "[idle-option]"},
      {"plan " + quoted(testkit::sourceDir() + "/examples/missing.json"), 2, "missing.json"},
      {"plan " + example("leg.json") + " --set noSuchOption=1", 2,
       "no option named \"noSuchOption\""},
      {"plan", 2, "input"},
  };
  for (const Case &c : cases) {
    const testkit::Result run = testkit::tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out << run.err;
    // The stream is picked by the expected status, not the one the tool returned. A refusal must
    // therefore speak on standard error, while a warning such as [idle-option] belongs to the
    // report on standard output.
    EXPECT_NE((c.status == 2 ? run.err : run.out).find(c.said), std::string::npos)
        << c.arguments << "\n"
        << run.out << run.err;
  }
}

// The text says each bone's fate in words, and each goal with its names and parent.
TEST(PlanTool, TextSaysWhatHappensToEachBone) {
  // The expected rows carry their leading spaces and closing newline, so wording, minimum indent
  // and line end are compared together. The per-object row counts 253 commands where the closing
  // totals for the same file count 255: two commands are counted outside the object.
  const testkit::Result run = testkit::tool("plan " + example("character.json"));
  for (const char *line :
       {"    \"Root_N\" [\"Root\" _N] no goal: \"_N\"; renamed to \"Root\"\n",
        "      \"Spine (1)\" [\"Spine\"] no goal: its chain goes on into \"Spine (2)\"\n",
        "              \"R_Shoulder_F\" [\"R_Shoulder\" _F] floating dummy: no goal, deleted at "
        "the end, its children move up to \"Spine (4)\"; renamed to \"R_Shoulder\"\n",
        "                \"R_Arm (1)\" [\"R_Arm\"] no goal: its chain goes on into \"R_Arm (2)\"; "
        "moves up to \"Spine (4)\"\n",
        "        \"Tail_I (2)\" [\"Tail\" _I] no goal: \"_I\"; deactivated; renamed to \"Tail\"\n",
        "    \"R_Arm_G (3)\": goal bone \"R_ArmGoalBone\", goal null \"R_ArmGoal\" under "
        "\"R_Shoulder_F\" (the first ancestor with another base name), then under \"Spine (4)\" "
        "once the dummy is deleted\n",
        "  totals: 29 bones, 7 goals (7 goal bones), 12 renames, 2 deletions, 1 deactivation, 253 "
        "commands\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

// The JSON shape of docs/plan.md, with the numbers of the plan.
TEST(PlanTool, JsonHasTheDocumentedShape) {
  const std::string input = testkit::sourceDir() + "/tests/fixtures/scenes/rig_names_bytes.json";
  // Turning insertGoalBones off gives the JSON a value that differs from the default plan, and
  // makes goalBone null further down. The options built below must mirror this command line, or
  // the two plans stop being comparable.
  const testkit::Result run =
      testkit::tool("plan " + quoted(input) + " --json --set insertGoalBones=0");
  // Either 0 or 1 will do, since a plan with warnings still prints its JSON. The check is fatal
  // because a refused command leaves nothing to parse.
  ASSERT_LE(run.status, 1) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  plan::Options options;
  options.insertGoalBones = false;
  // The same plan is made in-process, so the tool's JSON is compared with computed values and few
  // numbers have to be written out here.
  const plan::Plan p =
      plan::makePlan(testkit::sharedModule(), standin::loadSceneFile(input), options);

  EXPECT_EQ(doc.at("options").at("insertGoalBones"), false);
  // Adding or removing an option changes this count, so it has to be updated along with the option
  // table.
  EXPECT_EQ(doc.at("options").size(), 11u);
  EXPECT_EQ(doc.at("parentInPlaceSwitched"), p.parentInPlaceSwitched);
  EXPECT_EQ(doc.at("totals").at("commands"), p.commands);
  EXPECT_EQ(doc.at("totals").at("warnings"), p.warningCount());
  const nlohmann::json &object = doc.at("objects").at(0);
  const plan::ObjectPlan &expected = p.objects.at(0);
  // Fatal on purpose: the loop below uses operator[] on a const json, which has undefined
  // behaviour for an index or key that isn't there, unlike at(), which throws.
  ASSERT_EQ(object.at("bones").size(), expected.bones.size());
  for (std::size_t listed = 0; listed < expected.bones.size(); ++listed) {
    const nlohmann::json &bone = object["bones"][listed];
    // The JSON lists bones in the order they are shown, while expected.bones is in host order.
    // hostIndex is the bridge between the two, and it is checked against the size before it is
    // used as an index.
    const std::size_t b = bone.at("hostIndex").get<std::size_t>();
    ASSERT_LT(b, expected.bones.size());
    // Names are byte strings: each byte one character, as in scene files.
    std::string name;
    const std::string utf8 = bone.at("name").get<std::string>();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // The cast matters where plain char is signed: a lead byte such as 0xC3 would otherwise be
      // negative, pass the test against 0x80 and be taken for ASCII.
      const auto byte = static_cast<unsigned char>(utf8[i]);
      // Undoes the UTF-8 coding of values up to 0xFF, which take at most two bytes. For example C3
      // A9 gives (0x03 << 6) | 0x29 = 0xE9. The ++i inside the second branch consumes the
      // continuation byte, so the loop doesn't read it again as a character.
      name += byte < 0x80 ? static_cast<char>(byte)
                          : static_cast<char>(((byte & 0x1F) << 6) |
                                              (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
    EXPECT_EQ(name, expected.bones[b].name);
    EXPECT_EQ(bone.at("goal"), expected.bones[b].getsGoal());
    // The flag is written as its suffix text, not as a number, so it is compared through the same
    // function that supplies the suffixes.
    EXPECT_EQ(bone.at("flag"), rules::flagSuffix(expected.bones[b].reading.flag));
    for (const char *key :
         {"baseName", "parent", "parentName", "depth", "fromSkelegon", "reason", "floatingDummy",
          "movesUp", "deactivated", "inactiveAlready", "renamedTo", "finalParent"})
      EXPECT_TRUE(bone.contains(key)) << key;
  }
  ASSERT_EQ(object.at("goals").size(), expected.goals.size());
  for (const nlohmann::json &goal : object["goals"]) {
    // at() throws for a missing key, so this demands that goalBone is present and null; leaving
    // the key out would not pass.
    EXPECT_TRUE(goal.at("goalBone").is_null()); // insertGoalBones is off
    for (const char *key : {"bone", "goalNull", "goalSet", "goalParent", "goalParentReason",
                            "finalParent", "position", "fullTimeIKAlready"})
      EXPECT_TRUE(goal.contains(key)) << key;
  }
  for (const char *key : {"name", "conversion", "skelegons", "clearedBones", "totals", "warnings"})
    EXPECT_TRUE(object.contains(key)) << key;
}

// A save that lists children before their parents: the text and the JSON show each bone
// under its parent, and the six look-alike flags are one warning naming them all.
TEST(PlanTool, BonesShowUnderTheirParentsWhateverTheHostOrder) {
  const std::string input = testkit::sourceDir() + "/tests/fixtures/scenes/rig_out_of_order.json";
  const standin::Scene scene = standin::loadSceneFile(input);
  const plan::Plan p = plan::makePlan(testkit::sharedModule(), scene, plan::Options{});
  const plan::ObjectPlan &expected = p.objects.at(0);
  ASSERT_EQ(expected.bones.size(), 22u);
  // Counts bones whose parent has a higher host index than their own. Without such bones, printing
  // in host order would pass the checks below just as well, so the minimum keeps the test
  // meaningful if the scene is edited.
  std::size_t childFirst = 0;
  // The index is cast to int, not the parent to size_t: a root has a negative parent, which would
  // turn into a huge unsigned number and be counted as out of order.
  for (std::size_t b = 0; b < expected.bones.size(); ++b)
    childFirst += expected.bones[b].parent > static_cast<int>(b) ? 1 : 0;
  EXPECT_GE(childFirst, 5u); // the fixture is out of order

  // Text: the bone lines, each under the nearest line above it one level up.
  const testkit::Result text = testkit::tool("plan " + quoted(input));
  EXPECT_EQ(text.status, 1) << text.err;
  std::vector<std::pair<std::size_t, std::string>> lines; // indent, name
  const std::string head = "  bones (name, base name and flag, fate):\n";
  std::size_t at = text.out.find(head);
  ASSERT_NE(at, std::string::npos) << text.out;
  // Starts just after the heading and takes rows for as long as they begin with four spaces; the
  // first shallower row ends the list. At the very end of the output compare() sees an empty
  // piece, which also stops the loop.
  for (at += head.size(); text.out.compare(at, 4, "    ") == 0;) {
    const std::size_t end = text.out.find('\n', at);
    const std::string row = text.out.substr(at, end - at);
    // The column of the first quote doubles as the indent, and the name lies between the first two
    // quotes. A row starting with four spaces and "Head_g" has quotes at 4 and 11, so the name is
    // 11 - 4 - 1 = 6 characters from column 5.
    const std::size_t indent = row.find('"');
    lines.emplace_back(indent, row.substr(indent + 1, row.find('"', indent + 1) - indent - 1));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 22u) << text.out;
  const nlohmann::json doc =
      nlohmann::json::parse(testkit::tool("plan " + quoted(input) + " --json").out);
  const nlohmann::json &bones = doc.at("objects").at(0).at("bones");
  ASSERT_EQ(bones.size(), 22u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Bones are looked up by name, and the last match would win, so the scene has to keep its bone
    // names distinct. The pointer refers into expected.bones, which stays unchanged throughout.
    const plan::Bone *bone = nullptr;
    for (const plan::Bone &b : expected.bones)
      bone = b.name == lines[k].second ? &b : bone;
    ASSERT_NE(bone, nullptr) << lines[k].second;
    std::string above;
    // Walks upward from the row before k. The test-then-decrement form is needed because j is
    // unsigned: for k = 0 the body doesn't run, and the loop ends after row 0 without wrapping
    // round. A root at indent 4 finds no row at indent 2, so above stays empty and equals its
    // empty parent name.
    for (std::size_t j = k; j-- > 0;)
      if (lines[j].first + 2 == lines[k].first) {
        above = lines[j].second;
        break;
      }
    const std::string parent =
        bone->parent < 0 ? "" : expected.bones[static_cast<std::size_t>(bone->parent)].name;
    EXPECT_EQ(above, parent) << lines[k].second << " in:\n" << text.out;
    // Four spaces for the list and two for each level: depth 0 starts at column 4, depth 3 at
    // column 10. With the name check above, this ties the printed tree to the plan's own parents
    // and depths.
    EXPECT_EQ(lines[k].first, 4 + 2 * static_cast<std::size_t>(bone->depth)) << bone->name;

    // JSON: the same order, each bone after its parent and naming it.
    const nlohmann::json &entry = bones[k];
    EXPECT_EQ(entry.at("name"), bone->name);
    if (bone->parent < 0) {
      EXPECT_TRUE(entry.at("parent").is_null());
      EXPECT_TRUE(entry.at("parentName").is_null());
    } else {
      // In the JSON a parent is a position in the list as shown, whereas bone->parent is a host
      // index. The two numbers may differ for one and the same parent, so the comparison goes
      // through the name. Being less than k proves that the parent was listed first.
      const std::size_t up = entry.at("parent").get<std::size_t>();
      EXPECT_LT(up, k);
      EXPECT_EQ(bones[up].at("name"), parent);
      EXPECT_EQ(entry.at("parentName"), parent);
    }
  }
  // A goal's bone is a position in the same shown list. Reading it as a host index would point at
  // some other bone when the two orders differ.
  for (const nlohmann::json &goal : doc["objects"][0]["goals"])
    EXPECT_EQ(bones.at(goal.at("bone").get<std::size_t>()).at("goal"), true);

  // One warning line for the six "_g" names, in the text and in the JSON.
  std::size_t said = 0;
  // Each search resumes one character past the last hit, so a code printed once per bone would
  // count six here and not one.
  for (std::size_t w = text.out.find("[not-a-flag]"); w != std::string::npos;
       w = text.out.find("[not-a-flag]", w + 1))
    ++said;
  EXPECT_EQ(said, 1u) << text.out;
  EXPECT_NE(text.out.find("  \"Figure\", 6 bones: [1] \"L_Hand_g\" ends in \"_g\", which is no "
                          "flag, so its base name stays \"L_Hand_g\"; [2] \"Head_g\""),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("; for each: the flags are \"_F\", \"_G\", \"_N\" and \"_I\""),
            std::string::npos);
  const nlohmann::json &warnings = doc["objects"][0].at("warnings");
  ASSERT_EQ(warnings.size(), 1u) << warnings.dump(1);
  EXPECT_EQ(warnings[0].at("code"), "not-a-flag");
  EXPECT_EQ(warnings[0].at("count"), 6);
  EXPECT_EQ(warnings[0].at("subjects").size(), 6u);
  // Subjects count from 0 in the JSON but from [1] in the text, so index 1 is the bone the text
  // lists as [2].
  EXPECT_EQ(warnings[0].at("subjects").at(1), "Head_g");
  // The total counts the bones concerned and not the entries: one entry with a count of 6 adds 6.
  EXPECT_EQ(doc.at("totals").at("warnings"), 6);
}

// Both commands read leg.json, yet run exits 0 while plan exits 1 for its warning and still writes
// the picture. The titles tell the pictures apart: run draws the goal null it made, plan marks the
// bone that will get one.
TEST(PlanTool, RunAndPlanWriteTheirPictures) {
  testkit::TempDir dir;
  const testkit::Result run =
      testkit::tool("run " + example("leg.json") + " --svg " + quoted(dir.file("run.svg")));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ""); // a picture asked for, no summary
  const std::string svg = testkit::readFile(dir.file("run.svg"));
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "))
      << svg.substr(0, 200);
  EXPECT_NE(svg.find("<title>FootGoal (goal null)</title>"), std::string::npos);

  const testkit::Result planned =
      testkit::tool("plan " + example("leg.json") + " --svg " + quoted(dir.file("plan.svg")));
  EXPECT_EQ(planned.status, 1);
  EXPECT_NE(testkit::readFile(dir.file("plan.svg")).find("<title>Foot_G (gets a goal)</title>"),
            std::string::npos);
}

// The page: written beside the text, alone on standard output for "-", and by run too.
TEST(PlanTool, PlanAndRunWriteThePage) {
  testkit::TempDir dir;
  const testkit::Result planned =
      testkit::tool("plan " + example("leg.json") + " --html " + quoted(dir.file("plan.html")));
  EXPECT_EQ(planned.status, 1) << planned.err;
  EXPECT_NE(planned.out.find("[unique-base-names]"), std::string::npos) << planned.out;
  // Kept as the reference for the two comparisons below. They are byte for byte, so the page can't
  // mention its output path, the command that wrote it or the time.
  const std::string page = testkit::readFile(dir.file("plan.html"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 100);
  for (const char *part : {"<nav id=\"tree\">", "<svg ", "<ol id=\"warnings\">", "<script>",
                           "data-code=\"unique-base-names\"", "data-name=\"Foot_G\""})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // One file: nothing it loads from elsewhere.
  for (const char *outside : {"src=", "href=", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;

  // Compared as a whole, so a summary line or stray newline on standard output beside the page
  // would fail here.
  const testkit::Result alone = testkit::tool("plan " + example("leg.json") + " --html -");
  EXPECT_EQ(alone.out, page);

  const testkit::Result run =
      testkit::tool("run " + example("leg.json") + " --html " + quoted(dir.file("run.html")));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ""); // a page asked for, no summary
  EXPECT_EQ(testkit::readFile(dir.file("run.html")), page);
}

// The plan says each object file's format and where it was found, as the reader recorded it,
// and that an LWOB or LWLO object holds no skelegons; a file not found or not readable is a
// warning with its code (exit 1), beside the reader's one line on standard error.
TEST(PlanTool, SaysWhereEachObjectFileWasFoundAndWarnsOfThoseLeftOut) {
  const testkit::TempDir dir;
  // The project is copied because the second half damages two of its files. The folder also lies
  // in a new place, so the content directory has to be found from where the scene now is.
  const std::string root = dir.file("moved/stage_v3");
  // fs::copy makes at most the last folder of its target, so the missing "moved" above it has to
  // be created first. The recursive option is needed to bring Objects/ and Scenes/ along with
  // their contents.
  fs::create_directories(root);
  fs::copy(testkit::sourceDir() + "/tests/fixtures/projects/stage_v3", root,
           fs::copy_options::recursive);
  const std::string scene = root + "/Scenes/stage.lws";
  const auto in = [&](const std::string &file) { return root + "/Objects/" + file; };
  const std::string noSkelegons =
      " has faces alone (skelegons are polygons of type BONE, which LWO2 and LWO3 hold)";
  const std::string lwob = "; it holds no skelegons: LWOB, the object format of LightWave 5 and "
                           "before," +
                           noSkelegons;
  struct File {
    const char *object, *path, *format;
    std::size_t line;
    bool skelegons;
  };
  // Listed in the order the scene loads them, by rising line. The JSON loop below compares by
  // position, and the second half relies on the crate being record 1 and the lamp record 3.
  const File files[] = {{"Character", "character.lwo", "LWO2", 13, true},
                        {"crate", "crate.lwo", "LWOB", 74, false},
                        {"ConcavePolygon_LWOB", "ConcavePolygon_LWOB.lwo", "LWOB", 135, false},
                        {"Lamp", "lamp.lwo", "LWLO", 196, false}};
  {
    SCOPED_TRACE("every file read");
    const testkit::Result text = testkit::tool("plan " + quoted(scene));
    // Status 0 although three of the four files can hold no skelegons: that is told as a remark on
    // the file, not as a warning.
    EXPECT_EQ(text.status, 0) << text.out << text.err;
    EXPECT_NE(text.out.find("\ncontent directory: " + root +
                            " (found above the scene)\nobject files: 4 (4 loaded, 0 left out):\n"),
              std::string::npos)
        << text.out;
    for (const File &f : files) {
      // Builds the full row for one file. An LWO2 file ends after its path; the others get the
      // sentence for their own format. The closing newline makes sure nothing further follows,
      // such as a skelegon remark on the character.
      const std::string shown =
          std::string("  \"") + f.object + "\", line " + std::to_string(f.line) + ": \"Objects/" +
          f.path + "\" layer 1: " + f.format + ", found in the content directory: " + in(f.path) +
          (f.skelegons                       ? ""
           : std::string(f.format) == "LWOB" ? lwob
                                             : "; it holds no skelegons: LWLO, the object format "
                                               "of LightWave 5 with layers," +
                                                   noSkelegons) +
          "\n";
      EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\nin:\n" << text.out;
    }
    const testkit::Result json = testkit::tool("plan " + quoted(scene) + " --json");
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc.at("contentDirectory"), (nlohmann::json{{"path", root}, {"from", "above"}}));
    ASSERT_EQ(doc.at("objectFiles").size(), std::size(files));
    for (std::size_t k = 0; k < std::size(files); ++k) {
      const nlohmann::json &record = doc.at("objectFiles").at(k);
      EXPECT_EQ(record.at("object"), files[k].object);
      EXPECT_EQ(record.at("line"), files[k].line);
      EXPECT_EQ(record.at("path"), std::string("Objects/") + files[k].path);
      EXPECT_EQ(record.at("outcome"), "loaded");
      EXPECT_EQ(record.at("format"), files[k].format);
      EXPECT_EQ(record.at("formatHoldsSkelegons"), files[k].skelegons);
      EXPECT_EQ(record.at("place"), "content");
      EXPECT_EQ(record.at("foundAt"), in(files[k].path));
      EXPECT_EQ(record.at("problem"), nullptr);
    }
    // objectFile is a position in objectFiles, so the first planned object points back to the
    // character's record.
    EXPECT_EQ(doc.at("objects").at(0).at("objectFile"), 0);
  }

  // The crate cut short, the lamp gone.
  const std::string bytes = testkit::readFile(in("crate.lwo"));
  // The first 40 bytes keep the FORM header as it was. Its size field leaves out the 8 bytes of
  // tag and length, so it still claims the full size less 8, while 40 - 8 = 32 bytes are really
  // there: the two numbers in the message below.
  dir.write("moved/stage_v3/Objects/crate.lwo", bytes.substr(0, 40));
  fs::remove(in("lamp.lwo"));
  const std::string unreadable =
      "found in the content directory but not readable: " + in("crate.lwo") +
      ": cut short: the FORM at byte 0 claims " + std::to_string(bytes.size() - 8) +
      " bytes but the file holds only 32";
  // The folders are named in the order they are tried: the content directory, then the scene's own
  // folder. The JSON's lookedIn is compared in that order too.
  const std::string notFound =
      "not found (looked for Objects/lamp.lwo in " + root + " and " + root + "/Scenes)";
  const testkit::Result run = testkit::tool("run " + quoted(scene));
  const testkit::Result text = testkit::tool("plan " + quoted(scene));
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_EQ(text.err, run.err); // the reader's one line each, as for the run
  const std::string keptOut = "; it is kept without a mesh, so none of its skelegons is rigged, "
                              "and a run exits 3; ";
  // Each lost file appears twice, once in the list of object files and once among the warnings
  // with advice on what to do. The last entry is wrapped in std::string because a braced list in a
  // range-for needs a single element type.
  for (const std::string &line :
       {"  \"crate\", line 74: \"Objects/crate.lwo\" layer 1: " + unreadable +
            " [object-unreadable]\n",
        "  \"lamp\", line 196: \"Objects/lamp.lwo\" layer 1: " + notFound + " [object-not-found]\n",
        "  object \"crate\": its file \"Objects/crate.lwo\" (line 74) is " + unreadable + keptOut +
            "mend the file, or save it again from the modeller [object-unreadable]\n",
        "  object \"lamp\": its file \"Objects/lamp.lwo\" (line 196) is " + notFound + keptOut +
            "put the file where the scene's path leads, or give --content the folder that "
            "holds it [object-not-found]\n",
        std::string("totals: 1 object, 29 bones, 7 goals, 12 renames, 2 deletions, 544 commands, "
                    "2 warnings\n")})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;
  const testkit::Result json = testkit::tool("plan " + quoted(scene) + " --json");
  EXPECT_EQ(json.status, 1) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  const nlohmann::json &crate = doc.at("objectFiles").at(1), &lamp = doc.at("objectFiles").at(3);
  EXPECT_EQ(crate.at("outcome"), "unreadable");
  EXPECT_EQ(crate.at("format"), nullptr); // not read as far as its FORM type
  // The JSON problem leaves out the words about where the file was found and starts at its path,
  // so the expected text is cut from the same message at that point.
  EXPECT_EQ(crate.at("problem"), unreadable.substr(unreadable.find(in("crate.lwo"))));
  EXPECT_EQ(lamp.at("outcome"), "not-found");
  EXPECT_EQ(lamp.at("foundAt"), nullptr);
  EXPECT_EQ(lamp.at("lookedFor"), nlohmann::json::array({"Objects/lamp.lwo"}));
  EXPECT_EQ(lamp.at("lookedIn"), nlohmann::json::array({root, root + "/Scenes"}));
  // These warnings stand at the top level of the document, not under an object. Pairs in a vector
  // check the order too: the crate comes first, as in the scene.
  std::vector<std::pair<std::string, std::string>> warnings;
  for (const nlohmann::json &w : doc.at("warnings"))
    warnings.emplace_back(w.at("code"), w.at("subject"));
  EXPECT_EQ(warnings, (std::vector<std::pair<std::string, std::string>>{
                          {"object-unreadable", "crate"}, {"object-not-found", "lamp"}}));
  EXPECT_EQ(doc.at("totals").at("warnings"), 2);
  // The page lists them too.
  const testkit::Result page = testkit::tool("plan " + quoted(scene) + " --html -");
  for (const char *part :
       {"<ul id=\"object-files\">", "data-outcome=\"unreadable\"", "data-outcome=\"not-found\"",
        "data-format=\"LWOB\"", "data-code=\"object-not-found\""})
    EXPECT_NE(page.out.find(part), std::string::npos) << part;
}

// The pictures docs/plan.md shows are the tool's pictures of the examples as they stand.
TEST(PlanTool, ReadmePictureIsCurrent) {
  // The arguments are relative paths, which is why the command changes to the source folder first.
  // The comparison is byte for byte, so an intended change to the drawing means making these
  // pictures again in the same change.
  const struct {
    const char *arguments, *picture;
  } pictures[] = {{"examples/character.json", "docs/character_plan.svg"},
                  {"examples/figure.lwo --chains shape", "docs/figure_chains_plan.svg"}};
  for (const auto &p : pictures) {
    // A new folder for each picture, so that one left by the previous round can't be compared if
    // the tool writes nothing this time.
    testkit::TempDir dir;
    testkit::shell("cd " + quoted(testkit::sourceDir()) + " && " + quoted(testkit::toolPath()) +
                   " plan " + p.arguments + " --svg " + quoted(dir.file("now.svg")));
    EXPECT_EQ(testkit::readFile(dir.file("now.svg")),
              testkit::readFile(testkit::sourceDir() + "/" + p.picture))
        << "make it again: pellion2 plan " << p.arguments << " --svg " << p.picture;
  }
}

// --chains shape: the chains found, the goals that follow and what the names alone give, in
// the text and the JSON; the goals are those of run --chains shape, and each bone's own name
// the one the run gives back.
TEST(PlanTool, ChainsByShapeBesideWhatTheNamesAloneGive) {
  const testkit::Result text = testkit::tool("plan " + example("figure.lwo") + " --chains shape");
  EXPECT_EQ(text.status, 0) << text.out << text.err; // by shape, no bone warns of its name
  // The counts hang together: 25 bones in 8 chains, with one bone of each keeping its name, leave
  // 25 - 8 = 17 renamed. By names alone the 25 bones get 25 goals; by shape each chain gets one,
  // hence 8.
  for (const char *line :
       {"\"Figure\": 25 bones, skelegons converted by the plug-in\n"
        "  chains by shape: 8 chains (17 bones renamed for the run, their names given back after "
        "it); names alone: 25 goals; by shape: 8\n"
        "    \"Hips\": 1 bone, keeps its name (a chain of one bone), goal \"HipsGoal\"\n"
        "    \"Abdomen\" to \"Chest\": 3 bones, named \"Abdomen\", goal \"AbdomenGoal\"\n",
        "    \"Tail1\" to \"Tail3\": 3 bones, named \"Tail1\", goal \"Tail1Goal\"\n",
        "                \"lCollar (3)\" [\"lCollar\"] (own name \"lForeArm\") no goal: its chain "
        "goes on into \"lCollar (4)\"\n",
        "\nchains by shape: 8 chains; names alone: 25 goals; by shape: 8\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;

  // Accepts warnings but not a refusal. EXPECT is used because GoogleTest's ASSERT macros return
  // without a value, which a lambda returning a document can't do; after a refusal parse() throws
  // and the test still fails.
  const auto json = [](const std::string &arguments) {
    const testkit::Result r = testkit::tool("plan " + arguments + " --json");
    EXPECT_LE(r.status, 1) << arguments << "\n" << r.err;
    return nlohmann::json::parse(r.out);
  };
  const nlohmann::json byShape = json(example("figure.lwo") + " --chains shape");
  const nlohmann::json byNames = json(example("figure.lwo"));
  EXPECT_EQ(byShape.at("chains"), "shape");
  // The count that the plan by shape reports for names alone must be what a plan without the
  // option really gives, so it is taken from a second run of the tool.
  EXPECT_EQ(byShape.at("totals").at("goalsByNames"), byNames.at("totals").at("goals"));
  const nlohmann::json &object = byShape.at("objects").at(0);
  EXPECT_EQ(object.at("goalsByNames"), 25);
  ASSERT_EQ(object.at("chains").size(), 8u);
  const nlohmann::json &arm = object.at("chains").at(3);
  EXPECT_EQ(arm.at("first"), "lCollar");
  EXPECT_EQ(arm.at("last"), "lHand");
  EXPECT_EQ(arm.at("length"), 4);
  EXPECT_EQ(arm.at("name"), "lCollar");
  EXPECT_EQ(arm.at("byShape"), "chain-named");
  ASSERT_EQ(arm.at("bones").size(), 4u);
  ASSERT_EQ(arm.at("goals").size(), 1u);
  // Follows the chain's last entry into the object's bone list. The fourth of four bones shows as
  // "lCollar (4)", the chain's name with its place, while ownName keeps "lHand". The chain's goals
  // are positions in the goal list in the same way.
  const nlohmann::json &hand = object.at("bones").at(arm.at("bones").at(3).get<std::size_t>());
  EXPECT_EQ(hand.at("name"), "lCollar (4)");
  EXPECT_EQ(hand.at("ownName"), "lHand");
  EXPECT_EQ(hand.at("chain"), 3);
  EXPECT_EQ(object.at("goals").at(arm.at("goals").at(0).get<std::size_t>()).at("goalNull"),
            "lCollarGoal");
  EXPECT_EQ(object.at("chains").at(0).at("byShape"), "lone-bone");

  // The goals the run by shape makes, and the names it gives back.
  testkit::TempDir dir;
  const testkit::Result run = testkit::tool(
      "run " + example("figure.lwo") + " --chains shape --out " + quoted(dir.file("rig.json")));
  ASSERT_EQ(run.status, 0) << run.err;
  const standin::Scene rigged = standin::loadSceneFile(dir.file("rig.json"));
  // Multisets ignore order but keep duplicates, so two goals or bones sharing a name must occur
  // equally often on both sides.
  std::multiset<std::string> made, planned, own, given;
  // Starts at 1 because object 0 is the figure itself; the objects after it are the goal nulls the
  // run added. The entries are handles into rigged.items, not the items themselves.
  for (std::size_t o = 1; o < rigged.objects.size(); ++o)
    made.insert(rigged.items[static_cast<std::size_t>(rigged.objects[o])].name);
  for (const nlohmann::json &goal : object.at("goals"))
    planned.insert(goal.at("goalNull").get<std::string>());
  EXPECT_EQ(planned, made);
  for (const nlohmann::json &bone : object.at("bones"))
    own.insert(bone.at("ownName").get<std::string>());
  // The bones the run inserted end in "GoalBone" and have no counterpart in the plan's bone list,
  // so they are skipped. A bone left with its chain's name after the run would make the sets
  // differ.
  for (const standin::Handle b :
       rigged.items[static_cast<std::size_t>(rigged.objects.front())].bones)
    if (!rigged.items[static_cast<std::size_t>(b)].name.ends_with("GoalBone"))
      given.insert(rigged.items[static_cast<std::size_t>(b)].name);
  EXPECT_EQ(own, given);

  // A skeleton named in chains plans as without the option, the chains said beside.
  for (const char *input :
       {"examples/character.json", "examples/character.lws", "examples/character_skelegons.json",
        "tests/fixtures/scenes/rig_goals_chain.json",
        "tests/fixtures/scenes/rig_names_bytes.json"}) {
    const std::string path = quoted(testkit::sourceDir() + "/" + input);
    // Not const, since the keys that the option adds are removed step by step, each checked first
    // where it has a known value. What remains must equal the plain plan exactly, so a new key for
    // --chains shape has to be erased here as well.
    nlohmann::json shaped = json(path + " --chains shape");
    const nlohmann::json plain = json(path);
    shaped.erase("chains");
    shaped.at("totals").erase("goalsByNames");
    for (nlohmann::json &o : shaped.at("objects")) {
      EXPECT_EQ(o.at("goalsByNames"), o.at("totals").at("goals")) << input;
      o.erase("chains");
      o.erase("goalsByNames");
      for (nlohmann::json &bone : o.at("bones")) {
        // No bone of these scenes is renamed for the run, so its shown name and its own name
        // agree, unlike in the figure above.
        EXPECT_EQ(bone.at("ownName"), bone.at("name")) << input;
        for (const char *key : {"ownName", "chain", "byShape"})
          bone.erase(key);
      }
    }
    EXPECT_EQ(shaped, plain) << input;
  }

  // The page of run --chains shape is the plan's by shape; several scenes take the option.
  const testkit::Result page =
      testkit::tool("plan " + example("figure.lwo") + " --chains shape --html -");
  EXPECT_NE(page.out.find("<ul id=\"chains\">"), std::string::npos);
  const testkit::Result runPage = testkit::tool(
      "run " + example("figure.lwo") + " --chains shape --html " + quoted(dir.file("run.html")));
  EXPECT_EQ(runPage.status, 0) << runPage.err;
  EXPECT_EQ(testkit::readFile(dir.file("run.html")), page.out);
  const testkit::Result batch = testkit::tool("plan " + example("figure.lws") + " " +
                                              example("character.lws") + " --chains shape --json");
  EXPECT_EQ(batch.status, 0) << batch.err;
  const nlohmann::json summary = nlohmann::json::parse(batch.out);
  // With several inputs the JSON is a summary with one entry per scene, where goals is a plain
  // number and not a list. The figure's 8 shows that the option reached the batch; by names alone
  // it would be 25.
  EXPECT_EQ(summary.at("scenes").at(0).at("goals"), 8) << batch.out;
}

} // namespace
