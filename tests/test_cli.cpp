// The pellion2 command-line tool, run as a user runs it: exit statuses, refused input,
// transcripts and scenes against the same run done in-process, the bone tree, the panel.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/rig_run.h"
#include "tests/support/tool_run.h"
#include "tools/pellion2/shift_jis.h"

namespace {

using testkit::quoted;
using testkit::tool;
using ToolRun = testkit::Result;

std::string example(const std::string &name) {
  return testkit::examplePath(name);
}

// The same activation done in-process: a fresh module, the options set, OK.
struct InProcess {
  // Holds the transcript and the rejections that the tests compare with what the tool prints.
  standin::RunResult run;
  std::string sceneText;
};
// Gives the expected values for the command-line tests. Options missing from the map are not
// passed on, so an empty map means the module's defaults, just as a command line without --set
// does.
InProcess inProcess(const std::string &scenePath, const std::map<std::string, bool> &options) {
  const auto module = testkit::loadModule();
  // The host starts from the scene as loaded from the file, the same file the tool is given, so
  // any difference in the results comes from the run and not from the input.
  standin::Host host(standin::loadSceneFile(scenePath));
  InProcess result;
  result.run = testkit::runRig(host, *module, options);
  // Must follow runRig: the text is taken from the host's scene, which the run changes. Taken
  // earlier, it would be the input scene.
  result.sceneText = standin::writeScene(host.scene());
  return result;
}

// ---------------------------------------------------------------- exit statuses

TEST(ToolCli, ExitStatusesAndMessages) {
  const testkit::TempDir dir;
  // This text is well-formed JSON, so the refusal has to come from checking the scene itself: bone
  // 0 names parent 5 in a list of one bone. The message is then expected to give the place as a
  // path into the document.
  const std::string refused = dir.write(
      "refused.json", R"({"objects": [{"name": "A", "bones": [{"name": "B", "parent": 5}]}]})");
  const std::string notJson = dir.write("broken.json", "{\"objects\": [");
  // Begins with MZ, the signature of a DOS or Windows executable, so a check of the first two
  // bytes alone would let it through.
  const std::string notModule = dir.write("NotAModule.p", "MZ, but not really");
  // Every string in messageHolds must occur somewhere in stderr. An empty list checks the exit
  // status alone.
  struct Case {
    std::string arguments;
    int status;
    std::vector<std::string> messageHolds;
  };
  // Status 0 covers finished and cancelled runs, 2 covers refused input or arguments, and 1 covers
  // output that could not be written. Option names are case-sensitive: fullTimeIk is refused
  // although fullTimeIK is an option. For a bad --host value the message must also list accepted
  // names, and for an unknown option it must name a real one.
  const std::vector<Case> cases = {
      {"run " + quoted(example("leg.json")), 0, {}},
      {"run " + quoted(example("leg.json")) + " --cancel", 0, {}},
      {"panel", 0, {}},
      {"run " + quoted(refused), 2, {refused, "/objects/0/bones/0/parent"}},
      {"run " + quoted(notJson), 2, {notJson}},
      {"run " + quoted(dir.file("missing.json")), 2, {dir.file("missing.json")}},
      {"run " + quoted(dir.file("missing.lwo")), 2, {dir.file("missing.lwo")}},
      {"run " + quoted(example("leg.json")) + " --module " + quoted(notModule), 2, {notModule}},
      {"run " + quoted(example("leg.json")) + " --set unknownOption=0",
       2,
       {"unknownOption", "processSkelegons"}},
      {"run " + quoted(example("leg.json")) + " --set goalFlag=2", 2, {"goalFlag=2", "0 or 1"}},
      {"run " + quoted(example("leg.json")) + " --set goalFlag", 2, {"NAME=0"}},
      {"panel --set fullTimeIk=0", 2, {"fullTimeIk"}},
      {"run " + quoted(example("leg.json")) + " --host adds-inactive",
       2,
       {"adds-inactive", "adds-active", "parent-in-place-off"}},
      {"plan " + quoted(example("leg.json")) + " --host clears-all", 2, {"clears-all"}},
      {"", 2, {}},
      {"run", 2, {"scene"}},
      // The run took place; only the output could not be written.
      {"run " + quoted(example("leg.json")) + " --out " + quoted(dir.file("no/such/dir.json")),
       1,
       {dir.file("no/such/dir.json")}},
      {"run " + quoted(example("leg.json")) + " --transcript " + quoted(dir.file("no/such.txt")),
       1,
       {dir.file("no/such.txt")}},
  };
  for (const Case &c : cases) {
    // The test continues after a mismatch, so one call reports every failing row, with its
    // arguments and stderr as the label.
    const ToolRun run = tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    for (const std::string &part : c.messageHolds)
      EXPECT_NE(run.err.find(part), std::string::npos)
          << c.arguments << ": the message should name " << part << "; it is: " << run.err;
  }
}

// --host names every host setting of the stand-in, in --help too; each changes what the
// host does, and the rig the tool prints stays the one of today's host.
TEST(ToolCli, HostSettingsFromTheCommandLine) {
  const ToolRun help = tool("run --help");
  const ToolRun planHelp = tool("plan --help");
  // The fixture's path is quoted once here because it goes into every command line below.
  const std::string scene = quoted(testkit::sceneFixturePath("rig_dummy_holds_null.json"));
  // The baseline for the tree comparisons. It is asserted because a failed run would leave nothing
  // meaningful to compare the other trees with.
  const ToolRun today = tool("run " + scene + " --tree");
  ASSERT_EQ(today.status, 0) << today.err;
  struct Case {
    const char *name;
    bool sameTree;     // the rig the tree shows (with the scene's own IDs) is today's
    bool sameCommands; // and the commands too
  };
  // The two flags vary independently. adds-active changes the tree but no command,
  // numbers-bones-otherwise and parent-in-place-off change commands but not the tree,
  // selects-nothing-added changes both, and no-bone-info and clears-descendants show in neither
  // output.
  const Case cases[] = {
      {"adds-active", false, true},
      {"no-bone-info", true, true},
      {"clears-descendants", true, true},
      {"numbers-bones-otherwise", true, false},
      {"selects-nothing-added", false, false},
      {"parent-in-place-off", true, false},
  };
  // The baseline for the command comparisons, taken without --host. The transcript goes to stdout,
  // so it can be compared without a file.
  const ToolRun commands = tool("run " + scene + " --transcript -");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(help.out.find(c.name), std::string::npos);
    EXPECT_NE(planHelp.out.find(c.name), std::string::npos);
    const ToolRun tree = tool("run " + scene + " --host " + c.name + " --tree");
    ASSERT_EQ(tree.status, 0) << tree.err;
    // The equality itself is compared with the flag, so a row marked false fails when the outputs
    // happen to agree. A host setting that silently stopped having an effect would be caught here.
    EXPECT_EQ(tree.out == today.out, c.sameTree) << tree.out;
    const ToolRun transcript = tool("run " + scene + " --host " + c.name + " --transcript -");
    EXPECT_EQ(transcript.out == commands.out, c.sameCommands);
    // Status 1 here means the plan was made but carries a warning. It is expected under every host
    // setting, since the cause lies in the scene's names.
    EXPECT_EQ(tool("plan " + scene + " --host " + c.name).status, 1); // unique-base-names
  }
  // Bones numbered otherwise and a ClearSelected that deletes descendants: the scene
  // written is today's.
  const ToolRun numbered = tool("run " + scene +
                                " --host numbers-bones-otherwise --host "
                                "clears-descendants --out -");
  // Both scenes are compared as whole texts, so any bone ID that leaked the other numbering into
  // the output would show up. The other call also proves that --host can be given more than once.
  const ToolRun plain = tool("run " + scene + " --out -");
  EXPECT_EQ(numbered.out, plain.out);
}

// Scene and object files the tool cannot take: exit status 2, nothing run, and one line on
// stderr naming the file and the place.
TEST(ToolCli, RefusesInputFilesItCannotTake) {
  const testkit::TempDir dir;
  // An ordinary file that is used below as if it were a folder: opening plain.json/x.json fails
  // with "Not a directory", a different error from that of a missing file.
  const std::string plain = dir.write("plain.json", "{}");
  // Folders whose names end like input files. The ending decides whether the message speaks of a
  // scene file or an object file, so both kinds are tried.
  for (const char *name : {"folder.json", "folder.lwo"})
    std::filesystem::create_directory(dir.file(name));
  // Sparse: one byte past the limit, costing no disk.
  for (const char *name : {"huge.json", "huge.lwo"})
    std::filesystem::resize_file(dir.write(name, ""), std::uintmax_t{256} * 1024 * 1024 + 1);
  // The expected message stops at byte 65, the 65th opening bracket, long before the end of the
  // 100000. Depth has to be limited while reading, or such a file could exhaust the stack of a
  // recursive reader.
  const std::string deep = dir.write("deep.json", std::string(100000, '['));
  // FORM, LWO2, then a PNTS chunk claiming four bytes more than the file holds.
  const std::string lying =
      dir.write("lying.lwo", std::string("FORM\0\0\0\x10LWO2PNTS\0\0\0\x0C\0\0\0\0", 24));
  // The object path is relative and is found beside the scene, not in the working directory. The
  // space in the scene's own name also exercises the quoting of arguments.
  const std::string usesLying =
      dir.write("uses lying.json", R"({"objects": [{"name": "O", "lwo": "lying.lwo"}]})");
  // One layer more than a scene holds objects (bone IDs keep 16 bits of the object's number).
  std::vector<standin::ObjectLayer> layers(std::size_t{65537});
  // The remainder keeps every layer number within 16 bits: the last layer, i = 65536, gets number
  // 0 again. The file is thus refused for its count of layers and not for a number out of range.
  for (std::size_t i = 0; i < layers.size(); ++i)
    layers[i].number = static_cast<std::int32_t>(i % 65536);
  const std::string tooManyLayers = dir.write("layers.lwo", standin::writeObjectFile(layers));
  struct Case {
    std::string path;
    std::vector<std::string> messageHolds;
  };
  // The numbers follow from the files above. 256 * 1024 * 1024 + 1 is 268435457. In lying.lwo the
  // FORM tag, its size and LWO2 take 12 bytes, so PNTS starts at byte 12; its header ends at byte
  // 20 of 24, leaving 4 bytes for a claim of 12. The scene that uses it must report both its own
  // place and the object file's.
  const std::vector<Case> cases = {
      {dir.file("missing.json"), {"cannot open the scene file", "No such file"}},
      {plain + "/x.json", {"cannot open the scene file", "Not a directory"}},
      {plain + "/x.lwo", {"cannot open the object file", "Not a directory"}},
      {dir.file("folder.json"), {"cannot open the scene file: it is a directory"}},
      {dir.file("folder.lwo"), {"cannot open the object file: it is a directory"}},
      {dir.file("huge.json"), {"the scene file is too large (268435457 bytes"}},
      {dir.file("huge.lwo"), {"the object file is too large (268435457 bytes"}},
      {deep, {"nested too deeply (at byte 65)"}},
      {lying, {"chunk PNTS at byte 12", "claims 12 bytes"}},
      {usesLying, {"/objects/0/lwo", lying + ": chunk PNTS at byte 12"}},
      {tooManyLayers, {"layer 65537 of 65537", "a scene holds at most 65536 objects"}},
  };
  for (const Case &c : cases) {
    const ToolRun run = tool("run " + quoted(c.path));
    EXPECT_EQ(run.status, 2) << c.path << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.path;
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. The path must be that of the file given on the command line, even when the trouble is
    // in an object file it loads.
    EXPECT_EQ(run.err.rfind("pellion2: " + c.path + ": ", 0), 0u) << run.err;
    // One newline in all means one line of message: neither a usage text nor a second error may
    // follow.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const std::string &part : c.messageHolds)
      EXPECT_NE(run.err.find(part), std::string::npos)
          << c.path << ": the message should hold " << part << "; it is: " << run.err;
  }
}

// Both outputs are asked for and neither file may exist afterwards, so the scene has to be checked
// before any output file is opened. The object names parent 3 in a scene of one object.
TEST(ToolCli, RefusedInputRunsNothing) {
  const testkit::TempDir dir;
  const std::string refused =
      dir.write("refused.json", R"({"objects": [{"name": "A", "parent": {"object": 3}}]})");
  const ToolRun run = tool("run " + quoted(refused) + " --transcript " + quoted(dir.file("t.txt")) +
                           " --out " + quoted(dir.file("s.json")));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("/objects/0/parent"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("t.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.json")));
}

// ---------------------------------------------------------------- transcript and scene

TEST(ToolCli, TranscriptAndSceneEqualTheInProcessRun) {
  const testkit::TempDir dir;
  struct Case {
    std::string scene;
    std::map<std::string, bool> options;
  };
  // The rows cover the defaults, one option off and pairs of options off. An option left out of
  // the map is not named on the command line either, so both sides fall back to the same defaults.
  const std::vector<Case> cases = {
      {"leg.json", {}},
      {"two_objects.json", {}},
      {"character.json", {{"goalAtEachTip", false}}},
      {"character.json", {{"convertSkelegonsInPlugin", false}, {"insertGoalBones", false}}},
      {"leg.json", {{"processSkelegons", false}, {"optimizeGoalParents", false}}},
  };
  for (const Case &c : cases) {
    // Turns the map into arguments: {goalAtEachTip: false} becomes " --set goalAtEachTip=0". The
    // leading space lets the result follow the scene's path directly, and an empty map adds
    // nothing.
    std::string sets;
    for (const auto &[name, on] : c.options)
      sets += " --set " + name + "=" + (on ? "1" : "0");
    const std::string label = c.scene + sets;
    // A new module and host are made for each row, so options set for one row cannot carry over to
    // the next.
    const InProcess expected = inProcess(example(c.scene), c.options);

    const ToolRun toStdout = tool("run " + quoted(example(c.scene)) + sets + " --transcript -");
    ASSERT_EQ(toStdout.status, 0) << label << "\n" << toStdout.err;
    EXPECT_EQ(toStdout.out, testkit::joined(expected.run.transcript)) << label;

    // The same run again with both outputs sent to files. Its transcript must equal the one from
    // stdout byte for byte, which also shows that two runs on one scene give the same commands.
    const ToolRun toFiles =
        tool("run " + quoted(example(c.scene)) + sets + " --transcript " +
             quoted(dir.file("t.txt")) + " --out " + quoted(dir.file("s.json")));
    ASSERT_EQ(toFiles.status, 0) << label << "\n" << toFiles.err;
    EXPECT_EQ(toFiles.out, "") << label << ": no summary beside the outputs";
    EXPECT_EQ(testkit::readFile(dir.file("t.txt")), toStdout.out) << label;
    const std::string written = testkit::readFile(dir.file("s.json"));
    EXPECT_EQ(written, expected.sceneText) << label;
    // The scene written after the run reads back as the same scene.
    EXPECT_EQ(standin::writeScene(standin::loadSceneFile(dir.file("s.json"))), written) << label;
  }
}

// An option is set before the cancel on purpose: even with changed settings the transcript must be
// empty and the scene untouched.
TEST(ToolCli, CancelIssuesNothingAndLeavesTheScene) {
  const testkit::TempDir dir;
  const ToolRun run =
      tool("run " + quoted(example("leg.json")) + " --set goalAtEachTip=0 --cancel" +
           " --transcript - --out " + quoted(dir.file("s.json")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The expected text is the input loaded and written again, not the file's raw bytes, because the
  // writer may lay out the JSON differently from the example file.
  EXPECT_EQ(testkit::readFile(dir.file("s.json")),
            standin::writeScene(standin::loadSceneFile(example("leg.json"))));
  // A second call without output options, since the summary is not printed beside --transcript or
  // --out.
  const ToolRun summary = tool("run " + quoted(example("leg.json")) + " --cancel");
  EXPECT_NE(summary.out.find("cancelled"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("commands issued: 0"), std::string::npos) << summary.out;
}

// A file already there is written over: it ends holding the output alone, whether it was
// longer or shorter than the output, as a file made new would.
TEST(ToolCli, OutputOverAFileAlreadyThereHoldsTheOutputAlone) {
  const testkit::TempDir dir;
  const std::string scene = example("leg.json");
  // Writes all four kinds of output to new files in one call. These are the reference for the
  // single-output calls below, so the test also shows that an output does not depend on which
  // others are asked for.
  const ToolRun fresh = tool("run " + quoted(scene) + " --transcript " + quoted(dir.file("t.txt")) +
                             " --out " + quoted(dir.file("s.json")) + " --lws " +
                             quoted(dir.file("s.lws")) + " --svg " + quoted(dir.file("s.svg")));
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  for (const std::string name : {"t.txt", "s.json", "s.lws", "s.svg"}) {
    const std::string expected = testkit::readFile(dir.file(name));
    // An empty reference would make the "longer" content below empty too, and the comparison would
    // prove nothing.
    ASSERT_FALSE(expected.empty()) << name;
    // Three earlier contents: three times the output's length, where a file not cut to size would
    // keep a tail of x; 7 bytes, shorter than the output; and an empty file.
    for (const std::string &before :
         {std::string(expected.size() * 3, 'x'), std::string(7, 'x'), std::string()}) {
      const std::string path = dir.write("over_" + name, before);
      const std::string option = name == "t.txt"    ? "--transcript"
                                 : name == "s.json" ? "--out"
                                 : name == "s.lws"  ? "--lws"
                                                    : "--svg";
      const ToolRun over = tool("run " + quoted(scene) + " " + option + " " + quoted(path));
      ASSERT_EQ(over.status, 0) << name << "\n" << over.err;
      EXPECT_EQ(testkit::readFile(path), expected) << name << " over " << before.size();
    }
  }
  // The scene written over a file reads back as the run's scene.
  EXPECT_EQ(standin::writeScene(standin::loadSceneFile(dir.file("over_s.json"))),
            standin::writeScene(standin::loadSceneFile(dir.file("s.json"))));
}

TEST(ToolCli, SummaryCountsTheRun) {
  const InProcess expected = inProcess(example("two_objects.json"), {});
  const ToolRun run = tool("run " + quoted(example("two_objects.json")));
  ASSERT_EQ(run.status, 0) << run.err;
  // The names are rebuilt from the input scene as loaded, in the order of its selection and
  // leaving out selected items that are not objects. The summary must list them in that same
  // order, parted by a comma and a space.
  const standin::Scene before = standin::loadSceneFile(example("two_objects.json"));
  std::string names;
  for (const standin::Handle h : before.selection)
    if (before.items[static_cast<std::size_t>(h)].type == standin::ItemType::Object)
      names += (names.empty() ? "" : ", ") + before.items[static_cast<std::size_t>(h)].name;
  EXPECT_NE(run.out.find("objects worked on: 2 (" + names + ")"), std::string::npos) << run.out;
  // The counts come from the in-process run, so the example scene can change without numbers being
  // edited here.
  EXPECT_NE(run.out.find("commands issued: " + std::to_string(expected.run.transcript.size())),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("rejections: " + std::to_string(expected.run.rejections.size())),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("plug-in faults: 0"), std::string::npos) << run.out;
}

// An object file has no scene of its own, so the tool has to make one. Its transcript is compared
// with a run on the scene that sceneFromObjectFile builds, with default options on both sides.
TEST(ToolCli, ObjectFileArgumentMakesASelectedObjectPerLayer) {
  const ToolRun fromObject = tool("run " + quoted(example("character.lwo")) + " --transcript -");
  ASSERT_EQ(fromObject.status, 0) << fromObject.err;
  const auto module = testkit::loadModule();
  standin::Host host(standin::sceneFromObjectFile(example("character.lwo")));
  EXPECT_EQ(fromObject.out, testkit::joined(testkit::runRig(host, *module).transcript));
}

// ---------------------------------------------------------------- names as bytes

TEST(ToolCli, NamesPrintedAsBytesWithControlBytesEscaped) {
  const testkit::TempDir dir;
  const std::string scene = dir.write("names.json", R"({
    "objects": [{"name": "Ob\u0007j\u0082\u00a0", "bones": [
      {"name": "Tab\u0009Bone_G", "position": [0, 0, 0], "restLength": 1}]}],
    "selection": [{"object": 0}]})");
  const ToolRun tree = tool("run " + quoted(scene) + " --set processSkelegons=0 --tree");
  ASSERT_EQ(tree.status, 0) << tree.err;
  // The bell byte 07 must be printed as the four characters \x07, while 82 and A0 go out
  // unchanged. Escaping every byte above 7F would ruin names written in Shift-JIS.
  EXPECT_NE(tree.out.find("Ob\\x07j\x82\xa0 [10000000]"), std::string::npos) << tree.out;
  // The plug-in sends no name holding a control byte, so this bone keeps its flag.
  EXPECT_NE(tree.out.find("Tab\\x09Bone_G [40000000]"), std::string::npos) << tree.out;
  // The summary prints names by another path than the tree, so the same escaping is checked there
  // too.
  const ToolRun summary = tool("run " + quoted(scene) + " --set processSkelegons=0");
  EXPECT_NE(summary.out.find("(Ob\\x07j\x82\xa0)"), std::string::npos) << summary.out;
}

// ---------------------------------------------------------------- the tree

// A tree line: indentation, name, [id], then the kind or the bone's flags.
struct TreeLine {
  // Counts leading spaces while the line is being cut up and is halved to levels at the end.
  std::size_t depth = 0;
  std::string name, id, rest;
};

// Parses the printed tree back into entries and checks each against the scene written by the same
// call, so the tree is tested for what it says about the result and not against a stored text.
TEST(ToolCli, TreeOfTheLegShowsEveryBoneAndGoalNullWhereItHangs) {
  const testkit::TempDir dir;
  const ToolRun run =
      tool("run " + quoted(example("leg.json")) + " --tree --out " + quoted(dir.file("s.json")));
  ASSERT_EQ(run.status, 0) << run.err;
  const standin::Scene scene = standin::loadSceneFile(dir.file("s.json"));

  std::vector<TreeLine> entries;
  for (const std::string &line : testkit::lines(run.out)) {
    TreeLine e;
    while (e.depth < line.size() && line[e.depth] == ' ')
      ++e.depth;
    // The first " [" after the indentation ends the name, so the names in this scene must not hold
    // that pair of characters. If it is missing, the search for the closing bracket fails as well
    // and the assertion reports the line.
    const std::size_t open = line.find(" [", e.depth), close = line.find(']', open);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << line;
    e.name = line.substr(e.depth, open - e.depth);
    e.id = line.substr(open + 2, close - open - 2);
    e.rest = line.substr(close + 1);
    // Two spaces make one level. This has to come after the cuts above, which use depth as a
    // position in the line. For "  Hip [40000000]  IK" depth is first 2, giving name "Hip", id
    // "40000000" and rest "  IK", and then becomes 1.
    e.depth /= 2;
    entries.push_back(e);
  }
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].depth, 0u);
  EXPECT_EQ(entries[0].name, "Leg");

  std::size_t bones = 0, nulls = 0;
  std::vector<std::string> path; // the IDs of the entries above, by depth
  for (const TreeLine &e : entries) {
    // Drops the entries at this depth and deeper, so the last one left is the parent. After
    // entries at depths 0, 1 and 2, a new one at depth 1 keeps just the root's ID. If a line
    // skipped a level, resizing would add an empty ID and the parent check would fail.
    path.resize(e.depth);
    const standin::Handle h =
        scene.find(static_cast<standin::ItemId>(std::stoul(e.id, nullptr, 16)));
    // Asserted because the handle is used as an index on the next line.
    ASSERT_NE(h, standin::kNoItem) << e.id;
    const standin::Item &item = scene.items[static_cast<std::size_t>(h)];
    EXPECT_EQ(item.name, e.name) << e.id;
    if (e.depth > 0) {
      EXPECT_EQ(testkit::hex(scene.idOf(scene.effectiveParent(h))), path.back())
          << e.name << " hangs under the wrong item";
    }
    if (item.type == standin::ItemType::Bone) {
      ++bones;
      std::vector<std::string> flags;
      ASSERT_EQ(e.rest.substr(0, 2), "  ") << e.name;
      // Splits the text after the two spaces at each ", ". In "  IK, length 1" the first flag is
      // cut from 2 to 4 and the next starts at 6. With no further separator, min turns the failed
      // search into the text's size, and the step of 2 past it ends the loop.
      for (std::size_t at = 2; at <= e.rest.size();) {
        const std::size_t end = std::min(e.rest.find(", ", at), e.rest.size());
        flags.push_back(e.rest.substr(at, end - at));
        at = end + 2;
      }
      // Compares whole flags, so "full-time IK" does not count as "IK".
      const auto has = [&flags](const std::string &flag) {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
      };
      // The flag is expected when all three controllers are 3; a bone with one or two of them so
      // set must not show it.
      EXPECT_EQ(has("IK"), (item.controllers == std::array<std::int32_t, 3>{3, 3, 3})) << e.name;
      EXPECT_EQ(has("inactive"), !item.active) << e.name;
      EXPECT_EQ(has("full-time IK"), item.fullTimeIK) << e.name;
      std::string goal;
      if (item.goal != standin::kNoItem)
        goal = "goal " + scene.items[static_cast<std::size_t>(item.goal)].name + " [" +
               testkit::hex(scene.idOf(item.goal)) + "]";
      // Counts flags by their prefix first, so a goal shown for a bone without one, or two goals
      // on one bone, fails even though the exact text is checked separately below.
      EXPECT_EQ(std::count_if(flags.begin(), flags.end(),
                              [](const std::string &f) { return f.rfind("goal ", 0) == 0; }),
                goal.empty() ? 0 : 1)
          << e.name << e.rest;
      if (!goal.empty()) {
        EXPECT_TRUE(has(goal)) << e.name << e.rest << " should hold " << goal;
      }
      char length[32];
      // Six significant digits, the form the tool prints. The longest such number has 13
      // characters, so with "length " and the closing zero it fits well within 32.
      std::snprintf(length, sizeof length, "length %.6g", item.restLength);
      EXPECT_TRUE(has(length)) << e.name << e.rest;
    } else if (e.depth > 0) {
      // Anything below the root that is not a bone is expected to be a goal null, and it must show
      // its kind in place of flags.
      ++nulls;
      EXPECT_EQ(e.rest, " null") << e.name;
    }
    // Added after the checks, since until then the last entry of the path has to be the parent.
    path.push_back(e.id);
  }
  const standin::Item &leg = scene.items[static_cast<std::size_t>(scene.objects[0])];
  // The loop proves that each printed line is right; the totals prove that nothing was left out.
  // Nulls are the objects the run added: those in the written scene less those in the input.
  EXPECT_EQ(bones, leg.bones.size());
  EXPECT_EQ(nulls,
            scene.objects.size() - standin::loadSceneFile(example("leg.json")).objects.size())
      << "every goal null hangs in the tree";
  // Without this, a run that made no goal nulls at all would pass with 0 equal to 0.
  EXPECT_GT(nulls, 0u);
}

// ---------------------------------------------------------------- the panel

// Per toggle of the panel output: checked, ghosted, label, gloss line.
struct ShownToggle {
  bool checked = false, ghosted = false;
  std::string label, gloss;
};

// Reads the title and then pairs of lines, a toggle followed by its gloss. For empty output the
// list is empty and title is left as the caller had it. A last line without a partner is ignored,
// so callers check the number of toggles before indexing.
std::vector<ShownToggle> shownToggles(const std::string &out, std::string &title) {
  const std::vector<std::string> text = testkit::lines(out);
  std::vector<ShownToggle> toggles;
  if (text.empty())
    return toggles;
  title = text[0];
  for (std::size_t i = 1; i + 1 < text.size(); i += 2) {
    ShownToggle t;
    const std::string &head = text[i];
    // The columns are fixed: two characters skipped here, then " [x]" when checked, a space, and
    // the label from column 7. A line shorter than 7 characters makes substr throw.
    t.checked = head.substr(2, 4) == " [x]";
    std::string label = head.substr(7);
    const std::string ghost = "  (ghosted)";
    // The size is compared first because the subtraction is unsigned and would wrap round for a
    // label shorter than the suffix.
    if (label.size() >= ghost.size() &&
        label.compare(label.size() - ghost.size(), ghost.size(), ghost) == 0) {
      t.ghosted = true;
      // Cuts the suffix off so that the label can be compared with the plain one.
      label.resize(label.size() - ghost.size());
    }
    t.label = label;
    t.gloss = text[i + 1];
    toggles.push_back(t);
  }
  return toggles;
}

TEST(ToolCli, PanelShowsTheDecodedLabelsAndTheMasterGhostsFive) {
  struct Case {
    std::string sets;
    std::vector<int> unchecked; // panel positions from 1
    bool ghosted;
  };
  // Switching off goalAtEachTip, position 6, ghosts positions 7 to 11. Ghosting and checking are
  // separate: in the second row 7 to 11 are ghosted yet still checked, and in the last row 7 and
  // 11 are both ghosted and unchecked.
  const std::vector<Case> cases = {
      {"", {}, false},
      {"--set goalAtEachTip=0", {6}, true},
      {"--set goalAtEachTip=1 --set stripNameFlags=0", {3}, false},
      {"--set goalAtEachTip=0 --set goalAtEachTip=1", {}, false}, // the last one named wins
      {"--set fullTimeIK=0 --set noGoalFlag=0 --set goalAtEachTip=0", {6, 7, 11}, true},
  };
  for (const Case &c : cases) {
    const ToolRun run = tool("panel " + c.sets);
    ASSERT_EQ(run.status, 0) << c.sets << "\n" << run.err;
    std::string title;
    const std::vector<ShownToggle> toggles = shownToggles(run.out, title);
    EXPECT_EQ(title, "Varn_Pellion2 for LW[7.5] V2.21i");
    // Asserted before the loop, which uses the same index in the lists of labels and option names.
    ASSERT_EQ(toggles.size(), 11u) << run.out;
    for (std::size_t i = 0; i < toggles.size(); ++i) {
      const int position = static_cast<int>(i) + 1;
      const bool unchecked =
          std::find(c.unchecked.begin(), c.unchecked.end(), position) != c.unchecked.end();
      EXPECT_EQ(toggles[i].label, testkit::panelLabels()[i]) << position;
      // The gloss holds the option's name in brackets, tying the name used with --set to the
      // control at that position.
      EXPECT_NE(toggles[i].gloss.find("[" + testkit::optionNames()[i] + "]"), std::string::npos)
          << toggles[i].gloss;
      EXPECT_EQ(toggles[i].checked, !unchecked) << c.sets << ": toggle " << position;
      EXPECT_EQ(toggles[i].ghosted, c.ghosted && position >= 7)
          << c.sets << ": toggle " << position;
    }
  }
}

TEST(ToolCli, EachSetTogglesItsOwnControl) {
  // With no option names the loop would not run and the test would pass without checking anything.
  ASSERT_FALSE(testkit::optionNames().empty());
  for (std::size_t i = 0; i < testkit::optionNames().size(); ++i) {
    const std::string &name = testkit::optionNames()[i];
    const ToolRun run = tool("panel --set " + name + "=0");
    std::string title;
    const std::vector<ShownToggle> toggles = shownToggles(run.out, title);
    ASSERT_EQ(toggles.size(), 11u) << name;
    // Exactly one toggle may be unchecked, the one at the option's own index. This also fixes the
    // order: option names must follow the panel from top to bottom.
    for (std::size_t k = 0; k < toggles.size(); ++k)
      EXPECT_EQ(toggles[k].checked, k != i) << "--set " << name << "=0, toggle " << k + 1;
  }
}

// The panel needs the plug-in module, and no --module is given, so status 0 means the tool found
// it without help from the working directory.
TEST(ToolCli, DefaultModuleIsTheOneBesideTheTool) {
  const std::filesystem::path toolFile(testkit::toolPath());
  const std::string dir = toolFile.parent_path().string();
  // Found on PATH by its bare name, run from elsewhere.
  const std::string viaPath =
      "cd / && PATH=" + quoted(dir) + ":\"$PATH\" pellion2 panel >/dev/null";
  // The call starts from the root folder and the tool is named without any folder, so neither the
  // working directory nor the command's name leads to the module. system returns 0 when the
  // shell's last command succeeded.
  EXPECT_EQ(std::system(viaPath.c_str()), 0);
  // Through a relative path.
  const std::string relative = "cd " + quoted(dir) + "/.. && " +
                               toolFile.parent_path().filename().string() +
                               "/pellion2 panel >/dev/null";
  EXPECT_EQ(std::system(relative.c_str()), 0);
}

// ---------------------------------------------------------------- the decoder

TEST(ToolShiftJis, DecodesEachCharacterAndEscapesTheRest) {
  struct Case {
    std::string bytes, text;
  };
  // Bytes that cannot be decoded must come out as visible \x escapes, never dropped. After a lead
  // byte with a bad trail byte only the lead is escaped: 82 20 gives \x82 and then the ordinary
  // space. The literal with 85 40 is split before B because B is a hex digit and would be read as
  // part of the escape.
  const std::vector<Case> cases = {
      {"Bone \"_G\" ~\\", "Bone \"_G\" ~\\"},
      {"\x82\x9F\x82\xF1", "ぁん"},                     // the ends of hiragana
      {"\x83\x40\x83\x7E\x83\x80\x83\x96", "ァミムヶ"}, // katakana across the 0x7F gap
      {"\x81\x5B", "ー"},
      {"\xB1\xDF", "ｱﾟ"},           // half-width katakana
      {"\x8F\x88\x97\x9D", "処理"}, // kanji of the labels
      {"\x8A\xBF", "漢"},           // and any other
      {"A\x85\x40"
       "B",
       "A\\x85\\x40B"},       // a pair the code page leaves undefined
      {"A\x82", "A\\x82"},    // a lead byte at the end
      {"\x82\x20", "\\x82 "}, // a lead byte without a valid trail byte
      {"\x0A\x7F\x80\xFD",
       "\\x0A\\x7F\\x80\\xFD"}, // control bytes and bytes Shift-JIS does not use
  };
  // Calls the decoder directly, not through the command line. A name before :: is looked up among
  // namespaces and types, so the function tool declared above does not get in the way.
  for (const Case &c : cases)
    EXPECT_EQ(tool::decodeShiftJis(c.bytes), c.text) << c.text;
}

} // namespace
