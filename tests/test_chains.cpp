// Chains by the skeleton's shape: which bones keep their names and which chains the others
// make (the library), run --chains shape on a figure named bone by bone against the same
// figure numbered by hand, inputs named in chains left exactly as they were, and the copies
// that pellion2 chains writes for Layout, judged by the stand-in and by assimp.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/rig_check.h"
#include "tests/support/rig_run.h"
#include "tests/support/tool_run.h"
#include "tools/chains/chains.h"

namespace {

namespace fs = std::filesystem;
using testkit::quoted;
using testkit::tool;

// Checks chain naming at three levels: findChains on small skeletons, the tool's run with --chains
// shape, and the copies that its chains command writes. Most expected results come from a second
// run and not from stored output: the same figure numbered by hand, the same input without the
// option, or the copy run as named. The tool works on files in temporary folders, so a run's
// status is checked before what it wrote is compared. One table of the figure's names, read in
// either direction by numberedOf and originalOf, ties the names of one rig to those of the other.
std::string example(const std::string &name) {
  return testkit::examplePath(name);
}

// ---------------------------------------------------------------- the library

struct Bone {
  std::string name;
  // An index into the same list, with -1 for a root; cases that give a name alone rely on this
  // default. Parents stand before their children in the lists here.
  int parent = -1;
};

// The run names of a skeleton of bones given by name and parent, after findChains.
chains::Skeleton found(const std::vector<Bone> &bones) {
  chains::Skeleton skeleton;
  for (const Bone &b : bones) {
    chains::Member m;
    m.name = b.name;
    m.parent = b.parent;
    skeleton.members.push_back(m);
  }
  // Works on the whole skeleton in place, filling in its chains and each member's runName and
  // fate, so all members must have been added before this call.
  chains::findChains(skeleton);
  return skeleton;
}

// One name for each member, in member order, so the result lines up with the case's list of bones.
std::vector<std::string> runNames(const chains::Skeleton &skeleton) {
  std::vector<std::string> names;
  for (const chains::Member &m : skeleton.members)
    names.push_back(m.runName);
  return names;
}

// Chains hold member indices. They are turned into the bones' own names and not their run names,
// so two different chains can read alike, as the two of "Finger" and "Tip" do.
std::vector<std::vector<std::string>> chainsOf(const chains::Skeleton &skeleton) {
  std::vector<std::vector<std::string>> out;
  for (const chains::Chain &c : skeleton.chains) {
    std::vector<std::string> names;
    for (const int m : c.members)
      names.push_back(skeleton.members[static_cast<std::size_t>(m)].name);
    out.push_back(names);
  }
  return out;
}

TEST(Chains, FoundByShapeWithTheBonesTheNamesDecideLeftAlone) {
  using F = chains::Fate;
  // The command comes to 13 + 236 + 8 = 257 characters, two past the limit.
  const std::string longName(236, 'L'); // "AddChildBone " + it + "GoalBone" passes 255
  struct Case {
    const char *what;
    std::vector<Bone> bones;
    std::vector<std::vector<std::string>> chains;
    // One entry for each bone, in the order of bones, as with fates. The chains field above lists
    // only bones that findChains put in a chain, so flagged bones and those sharing a base name
    // are absent there.
    std::vector<std::string> runNames;
    std::vector<F> fates;
  };
  // In the case of taken names, Thumb_N stays as it is and its base name is Thumb. The chain from
  // Thumb to Nail therefore cannot be Thumb and runs as "Thumb_2" and "Thumb_2 (2)". The second
  // Finger chain becomes "Finger_2" because the first one already holds "Finger".
  const std::vector<Case> cases = {
      {"a straight chain takes its first bone's name",
       {{"Hip"}, {"Thigh", 0}, {"Shin", 1}},
       {{"Hip", "Thigh", "Shin"}},
       {"Hip", "Hip (2)", "Hip (3)"},
       {F::ChainNamed, F::ChainNamed, F::ChainNamed}},
      {"a branching bone ends a chain; each child starts one",
       {{"Chest"}, {"lArm", 0}, {"lHand", 1}, {"rArm", 0}, {"rHand", 3}},
       {{"Chest"}, {"lArm", "lHand"}, {"rArm", "rHand"}},
       {"Chest", "lArm", "lArm (2)", "rArm", "rArm (2)"},
       {F::LoneBone, F::ChainNamed, F::ChainNamed, F::ChainNamed, F::ChainNamed}},
      {"a flag ends the chain above it and starts the one below",
       {{"Hip"}, {"Thigh", 0}, {"Foot_G", 1}, {"Ball", 2}, {"Toe", 3}},
       {{"Hip", "Thigh"}, {"Ball", "Toe"}},
       {"Hip", "Hip (2)", "Foot_G", "Ball", "Ball (2)"},
       {F::ChainNamed, F::ChainNamed, F::Flagged, F::ChainNamed, F::ChainNamed}},
      {"a chain by its names stays; the bones below it make their own",
       {{"Arm (1)"}, {"Arm (2)", 0}, {"Hand", 1}, {"Finger", 2}},
       {{"Hand", "Finger"}},
       {"Arm (1)", "Arm (2)", "Hand", "Hand (2)"},
       {F::SharesBaseName, F::SharesBaseName, F::ChainNamed, F::ChainNamed}},
      {"a chain name taken by a bone left as named, or by a chain before, is numbered",
       {{"Palm"},
        {"Finger", 0},
        {"Tip", 1},
        {"Finger", 0},
        {"Tip", 3},
        {"Thumb_N", 0},
        {"Thumb", 0},
        {"Nail", 6}},
       {{"Palm"}, {"Finger", "Tip"}, {"Finger", "Tip"}, {"Thumb", "Nail"}},
       {"Palm", "Finger", "Finger (2)", "Finger_2", "Finger_2 (2)", "Thumb_N", "Thumb_2",
        "Thumb_2 (2)"},
       {F::LoneBone, F::ChainNamed, F::ChainNamed, F::ChainNamed, F::ChainNamed, F::Flagged,
        F::ChainNamed, F::ChainNamed}},
      {"a first name that no numbered form reads back, or too long to send, gives way to the "
       "next",
       {{" (1)"}, {longName, 0}, {"Lower", 1}},
       {{" (1)", longName, "Lower"}},
       {"Lower", "Lower (2)", "Lower (3)"},
       {F::ChainNamed, F::ChainNamed, F::ChainNamed}},
      {"a chain none of whose names fits is left as named; a control byte keeps its name",
       {{longName}, {longName + "x", 0}, {"Ta\tb", 1}, {"Next", 2}, {"Last", 3}},
       {{longName, longName + "x"}, {"Next", "Last"}},
       {longName, longName + "x", "Ta\tb", "Next", "Next (2)"},
       {F::NoNameFits, F::NoNameFits, F::UnsendableName, F::ChainNamed, F::ChainNamed}},
      {"bones named in chains come out as they are",
       {{"Root_N"}, {"Spine (1)", 0}, {"Spine (2)", 1}, {"Arm", 1}, {"Arm (2)", 3}, {"Hips", 0}},
       {{"Hips"}},
       {"Root_N", "Spine (1)", "Spine (2)", "Arm", "Arm (2)", "Hips"},
       {F::Flagged, F::SharesBaseName, F::SharesBaseName, F::SharesBaseName, F::SharesBaseName,
        F::LoneBone}},
  };
  for (const Case &c : cases) {
    const chains::Skeleton skeleton = found(c.bones);
    EXPECT_EQ(chainsOf(skeleton), c.chains) << c.what;
    EXPECT_EQ(runNames(skeleton), c.runNames) << c.what;
    std::vector<F> fates;
    for (const chains::Member &m : skeleton.members)
      fates.push_back(m.fate);
    EXPECT_EQ(fates, c.fates) << c.what;
  }
}

// ---------------------------------------------------------------- the figure

// The figure's 25 skelegons, named bone by bone, and the names an animator numbering its
// chains by hand gives them.
const std::vector<std::pair<std::string, std::string>> kFigureNames = {{"Hips", "Hips"},
                                                                       {"Abdomen", "Abdomen"},
                                                                       {"Spine", "Abdomen (2)"},
                                                                       {"Chest", "Abdomen (3)"},
                                                                       {"Neck", "Neck"},
                                                                       {"Head", "Neck (2)"},
                                                                       {"lCollar", "lCollar"},
                                                                       {"lShldr", "lCollar (2)"},
                                                                       {"lForeArm", "lCollar (3)"},
                                                                       {"lHand", "lCollar (4)"},
                                                                       {"rCollar", "rCollar"},
                                                                       {"rShldr", "rCollar (2)"},
                                                                       {"rForeArm", "rCollar (3)"},
                                                                       {"rHand", "rCollar (4)"},
                                                                       {"lThigh", "lThigh"},
                                                                       {"lShin", "lThigh (2)"},
                                                                       {"lFoot", "lThigh (3)"},
                                                                       {"lToe", "lThigh (4)"},
                                                                       {"rThigh", "rThigh"},
                                                                       {"rShin", "rThigh (2)"},
                                                                       {"rFoot", "rThigh (3)"},
                                                                       {"rToe", "rThigh (4)"},
                                                                       {"Tail1", "Tail1"},
                                                                       {"Tail2", "Tail1 (2)"},
                                                                       {"Tail3", "Tail1 (3)"}};
// Each chain's last bone and the goal it holds.
const std::map<std::string, std::string> kFigureGoals = {
    {"Hips", "HipsGoal"},     {"Chest", "AbdomenGoal"}, {"Head", "NeckGoal"},
    {"lHand", "lCollarGoal"}, {"rHand", "rCollarGoal"}, {"lToe", "lThighGoal"},
    {"rToe", "rThighGoal"},   {"Tail3", "Tail1Goal"}};

// From a bone's own name to its numbered one. The names are unique on both sides of the table, so
// neither this map nor its inverse loses an entry.
std::map<std::string, std::string> numberedOf() {
  return {kFigureNames.begin(), kFigureNames.end()};
}
// The inverse of numberedOf, for comparing a rig that carries the numbered names with one that
// carries the bones' own.
std::map<std::string, std::string> originalOf() {
  std::map<std::string, std::string> names;
  for (const auto &[own, numbered] : kFigureNames)
    names[numbered] = own;
  return names;
}

// The figure's object, its skelegons named by the map (or as they are).
standin::Scene figureScene(const std::map<std::string, std::string> &names) {
  // The scene is read anew on each call, so renaming its tags does not touch another caller's
  // figure.
  standin::Scene scene = standin::sceneFromObjectFile(example("figure.lwo"));
  // Only the part tag is rewritten. Polygons without one, and names the map does not have, stay as
  // they are, so an empty map gives the figure unchanged.
  for (standin::Polygon &p : scene.items[static_cast<std::size_t>(scene.objects[0])].mesh->polygons)
    if (const auto part = p.tags.find(standin::kPartTag); part != p.tags.end())
      if (const auto it = names.find(part->second); it != names.end())
        part->second = it->second;
  return scene;
}

// The figure as each kind of input holds it, in a folder of its own, named by the map.
enum class Kind { Lwo, Lws, Json, Bones };
// Returns the path of the input to run. File names are fixed for each kind, so two namings of the
// figure need two folders, or the second would replace the first.
std::string writeFigure(const testkit::TempDir &dir, Kind kind,
                        const std::map<std::string, std::string> &names) {
  standin::Scene scene = figureScene(names);
  standin::Item &object = scene.items[static_cast<std::size_t>(scene.objects[0])];
  // Written for every kind, because the Layout scene is copied unchanged: with that kind, the
  // names given by the map can reach the run only through this object file beside it.
  const std::string lwo = dir.write(
      "figure.lwo", standin::writeObjectFile({{object.source->layer, object.name, *object.mesh}}));
  switch (kind) {
  case Kind::Lwo:
    return lwo;
  case Kind::Lws:
    fs::copy_file(example("figure.lws"), dir.file("figure.lws"));
    return dir.file("figure.lws");
  case Kind::Json:
    return dir.write("figure.json", standin::writeScene(scene));
  case Kind::Bones:
    // The bones Layout's conversion makes, named as their skelegons.
    standin::skelegonsToBones(scene, scene.objects[0]);
    // The case that runs this input turns processSkelegons off, so it is the bones made here that
    // get rigged.
    return dir.write("figure_bones.json", standin::writeScene(scene));
  }
  return "";
}

struct FigureCase {
  const char *name;
  Kind kind;
  // Put into the command line without quotes, so it may be empty or hold an option with its value.
  const char *settings;
};
// GoogleTest finds this by the argument's type and uses it to show a parameter by its name instead
// of as raw bytes.
void PrintTo(const FigureCase &c, std::ostream *os) {
  *os << c.name;
}
class FigureRun : public ::testing::TestWithParam<FigureCase> {};

// Gives the lines that start with the prefix, without their newlines. An empty prefix gives every
// line, blank ones included, which the scene comparison below uses to pair two files line by line.
std::vector<std::string> lines(const std::string &text, const std::string &prefix) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without a newline makes find return npos, which min turns into the end of the
    // text. For "a\nb" the ends are 1 and 3, and the next start, 4, stops the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    // compare clips its range at the end of the text, so a tail shorter than the prefix is simply
    // unequal and nothing is read past the end.
    if (text.compare(at, prefix.size(), prefix) == 0)
      found.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

// With --chains shape the figure gets one goal a chain, each named after its chain, and
// every bone ends with its own name; its rig and transcript are those of the figure numbered
// by hand, run as the names are.
TEST_P(FigureRun, RigsAsItsNumberedTwinWithEveryBoneItsOwnName) {
  const FigureCase &c = GetParam();
  // The two inputs need folders of their own because writeFigure gives both the same file names.
  const testkit::TempDir own, numbered, out;
  const std::string input = writeFigure(own, c.kind, {});
  const std::string twin = writeFigure(numbered, c.kind, numberedOf());
  const bool lws = c.kind == Kind::Lws;
  // Both runs take the same settings, so they differ in the names of the input and in the --chains
  // option alone. A Layout scene is asked for only where the input is one.
  const testkit::Result shaped =
      tool("run " + quoted(input) + " --chains shape " + c.settings + " --out " +
           quoted(out.file("a.json")) + " --transcript " + quoted(out.file("a.txt")) +
           (lws ? " --lws " + quoted(out.file("a.lws")) : ""));
  ASSERT_EQ(shaped.status, 0) << shaped.err;
  // No warning either: none of the figure's chains had to be left as named.
  EXPECT_EQ(shaped.err, "");
  const testkit::Result named =
      tool("run " + quoted(twin) + " " + c.settings + " --out " + quoted(out.file("b.json")) +
           " --transcript " + quoted(out.file("b.txt")));
  ASSERT_EQ(named.status, 0) << named.err;
  // Equal transcripts show that the shaped run sent the chain names in its commands, and that the
  // bones' own names came back without adding a command.
  EXPECT_EQ(testkit::readFile(out.file("a.txt")), testkit::readFile(out.file("b.txt")));

  const standin::Scene after = standin::loadSceneFile(out.file("a.json"));
  // The first scene has the bones' own names and the second the numbered ones, so the map must
  // lead from own to numbered.
  testkit::expectSameRig(after, standin::loadSceneFile(out.file("b.json")), "Figure", numberedOf());
  const standin::Item &figure = after.items[static_cast<std::size_t>(after.objects[0])];
  std::set<std::string> bones, goals;
  for (const standin::Handle b : figure.bones) {
    const standin::Item &bone = after.items[static_cast<std::size_t>(b)];
    // The bones that the run adds to hold goals have a rest length of zero. Leaving them out makes
    // the set comparable with the figure's 25 names.
    if (bone.restLength != 0.0)
      bones.insert(bone.name);
    if (bone.goal != standin::kNoItem) {
      // The goal is set on an added bone, whose parent is the chain's last bone. For the chain of
      // Abdomen, Spine and Chest, that bone is "AbdomenGoalBone" below Chest, and its goal is
      // "AbdomenGoal".
      const std::string holder = testkit::parentName(after, b);
      // Must stop the test for an unexpected holder, as the at() calls below throw for a name the
      // map does not have.
      ASSERT_EQ(kFigureGoals.count(holder), 1u) << holder << " holds a goal";
      EXPECT_EQ(after.items[static_cast<std::size_t>(bone.goal)].name, kFigureGoals.at(holder));
      EXPECT_EQ(bone.name, kFigureGoals.at(holder) + "Bone");
      goals.insert(holder);
    }
  }
  // The size together with the lookup of each name shows that no bone is missing and that none
  // kept a chain name.
  EXPECT_EQ(bones.size(), kFigureNames.size());
  for (const auto &[name, chainName] : kFigureNames)
    EXPECT_EQ(bones.count(name), 1u) << name;
  // Every expected holder was met; the loop above by itself would pass if some chain had received
  // no goal.
  EXPECT_EQ(goals.size(), kFigureGoals.size());

  // The Layout scene written holds the bones' own names, as a run without the option writes.
  if (lws) {
    ASSERT_EQ(tool("run " + quoted(input) + " --lws " + quoted(out.file("c.lws"))).status, 0);
    const std::vector<std::string> names = lines(testkit::readFile(out.file("a.lws")), "BoneName ");
    const std::vector<std::string> plain = lines(testkit::readFile(out.file("c.lws")), "BoneName ");
    // Both lists must reach 25 before begin() + 25 is formed.
    ASSERT_GE(names.size(), kFigureNames.size());
    ASSERT_GE(plain.size(), kFigureNames.size());
    // Lines past the first 25 belong to bones the runs added. Those are named after chains, which
    // differ between the two runs, so they are not compared.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 25),
              std::vector<std::string>(plain.begin(), plain.begin() + 25));
  }
}

// The object file is run twice, with the skelegons converted by the plug-in and with
// convertSkelegonsInPlugin off. The lambda makes each case's name part of the test's name, so
// names must stay unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FigureRun,
    ::testing::Values(FigureCase{"ObjectFile", Kind::Lwo, ""},
                      FigureCase{"ObjectFileByLayout", Kind::Lwo,
                                 "--set convertSkelegonsInPlugin=0"},
                      FigureCase{"LayoutScene", Kind::Lws, ""},
                      FigureCase{"JsonScene", Kind::Json, ""},
                      FigureCase{"Bones", Kind::Bones, "--set processSkelegons=0"}),
    [](const ::testing::TestParamInfo<FigureCase> &param) { return param.param.name; });

// ---------------------------------------------------------------- inputs named in chains

// Every example and fixture named in chains comes out of --chains shape exactly as without:
// the summary, the tree, the transcript, the scene after (JSON and Layout scene), the status.
TEST(ChainsRun, InputsNamedInChainsComeOutByteForByteAsWithout) {
  std::vector<std::string> inputs;
  for (const char *folder : {"examples", "tests/fixtures/scenes", "tests/fixtures/lws",
                             "tests/fixtures/lwo", "tests/fixtures/projects"})
    for (const fs::directory_entry &e :
         fs::recursive_directory_iterator(testkit::sourceDir() + "/" + folder)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".json" || ext == ".lws" || ext == ".lwo") &&
          e.path().string().find("/Objects/") == std::string::npos)
        inputs.push_back(e.path().string());
    }
  // Directory iteration has no fixed order; sorting makes the inputs run, and fail, in the same
  // order each time.
  std::sort(inputs.begin(), inputs.end());
  std::set<std::string> compared;
  for (const std::string &input : inputs) {
    // Without an output option, the command is used here for its report alone, which tells whether
    // the input is already named in chains.
    const testkit::Result said = tool("chains " + quoted(input));
    if (said.status != 0 && said.status != 3)
      continue; // refused, as run refuses it (other tests hold that)
    // A line an object, ending in what it renames.
    const std::vector<std::string> objects = lines(said.out, "\"");
    // The space before the 0 matters: " 0 names changed" does not match a line ending in "10 names
    // changed". One object with changed names rules out the whole input, while an input without
    // any object line goes on to be compared.
    if (std::any_of(objects.begin(), objects.end(),
                    [](const std::string &line) { return !line.ends_with(" 0 names changed"); }))
      continue; // not named in chains
    const std::string name = fs::path(input).filename().string();
    // The first pass compares what a bare run prints, the second adds the tree and the files
    // written.
    for (const bool outputs : {false, true}) {
      const testkit::TempDir dir;
      // The two runs get different file stems in one folder, so the second does not overwrite what
      // the first wrote.
      const auto runIn = [&](const std::string &to, const std::string &chainsOption) {
        std::string arguments = "run " + quoted(input) + chainsOption;
        if (outputs) {
          arguments += " --tree --transcript " + quoted(dir.file(to + ".txt")) + " --out " +
                       quoted(dir.file(to + ".json"));
          if (fs::path(input).extension() == ".lws")
            arguments += " --lws " + quoted(dir.file(to + ".lws"));
        }
        return tool(arguments);
      };
      const testkit::Result plain = runIn("plain", ""), shaped = runIn("shaped", " --chains shape");
      // Status 3 from the chains command does not skip an input, so a run that does not end in 0
      // is compared as well; what counts is that both end alike.
      EXPECT_EQ(shaped.status, plain.status) << input;
      EXPECT_EQ(shaped.out, plain.out) << input;
      EXPECT_EQ(shaped.err, plain.err) << input;
      if (!outputs)
        continue;
      for (const char *ext : {".txt", ".json", ".lws"}) {
        EXPECT_EQ(testkit::readFile(dir.file(std::string("shaped") + ext)),
                  testkit::readFile(dir.file(std::string("plain") + ext)))
            << input << " " << ext;
      }
    }
    compared.insert(name);
  }
  // Guards the filter above: if it skipped too much, the loop would pass with little compared.
  // These files must have gone through it, and figure.lwo, whose bones are named one by one, must
  // not.
  for (const char *named : {"character.json", "character_skelegons.json", "character.lwo",
                            "character.lws", "character_v5.lws", "hero.lws", "stage.lws"})
    EXPECT_EQ(compared.count(named), 1u) << named << " is named in chains";
  EXPECT_EQ(compared.count("figure.lwo"), 0u);
}

// ---------------------------------------------------------------- copies for Layout

// An object file's chunks at the top level: each ID with its body.
std::vector<std::pair<std::string, std::string>> chunksOf(const std::string &bytes) {
  std::vector<std::pair<std::string, std::string>> chunks;
  // Starts after the 12 bytes that open the file: the FORM ID, its size and the file type, 4 bytes
  // each. A rest shorter than a chunk header ends the loop.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    // The size is big-endian, so each further byte shifts the earlier ones up by 8 bits.
    std::size_t size = 0;
    for (std::size_t i = 4; i < 8; ++i)
      size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
    chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
    // A body of odd size is followed by a padding byte that its size does not count: a size of 5
    // moves on by 8 + 5 + 1 = 14. The padding is not part of the body returned.
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// What assimp, an outside reader, makes of an object file: its counts, meshes, materials
// and nodes (its memory and timings left out).
std::string assimpInfo(const std::string &file) {
  const testkit::Result run = testkit::shell("/usr/bin/assimp info " + quoted(file));
  EXPECT_EQ(run.status, 0) << file << "\n" << run.err;
  const std::size_t nodes = run.out.find("\nNodes:");
  EXPECT_NE(nodes, std::string::npos) << run.out;
  // When the heading was not found, nodes is npos, and substr would throw for it. The min gives an
  // empty text instead, leaving the failed check above to tell the story.
  return run.out.substr(std::min(nodes, run.out.size()));
}

void expectSameMesh(const standin::Mesh &got, const standin::Mesh &want, const std::string &what) {
  EXPECT_EQ(got.points, want.points) << what;
  // Protects the indexing below. An ASSERT leaves only this function, so the calling test goes on
  // with its other checks.
  ASSERT_EQ(got.polygons.size(), want.polygons.size()) << what;
  for (std::size_t p = 0; p < got.polygons.size(); ++p) {
    EXPECT_EQ(got.polygons[p].type, want.polygons[p].type) << what << " polygon " << p;
    EXPECT_EQ(got.polygons[p].points, want.polygons[p].points) << what << " polygon " << p;
    EXPECT_EQ(got.polygons[p].tags, want.polygons[p].tags) << what << " polygon " << p;
  }
}

class LwoCopy : public ::testing::TestWithParam<const char *> {};

// The copy that pellion2 chains writes changes the TAGS strings alone, reads as the figure
// numbered by hand, rigs without --chains as the original does with it, and assimp reads it
// as it reads the original.
TEST_P(LwoCopy, ChangesOnlyTheTagStringsAndRigsAsTheRunWithChains) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp (Debian's assimp-utils) is missing";
  const testkit::TempDir dir;
  // The same text is the writer's --format argument and the name that the parsed copy must report,
  // so a copy saved in the other format would fail.
  const std::string format = GetParam();
  const std::string input = dir.file("figure.lwo");
  const testkit::Result made =
      testkit::shell(quoted(PELLION2_MAKE_LWO_PATH) + " " +
                     quoted(testkit::sceneFixturePath("figure_skelegons.json")) + " " +
                     quoted(input) + " --format " + format);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string copy = dir.file("copy.lwo");
  const testkit::Result chained = tool("chains " + quoted(input) + " --lwo " + quoted(copy));
  ASSERT_EQ(chained.status, 0) << chained.err;
  // Each chain's first bone keeps its name, so 25 skelegons in 8 chains change 25 - 8 = 17 names.
  // Hips, a chain of one, is among the 8 and changes nothing.
  EXPECT_NE(chained.out.find("\"Figure\": 25 skelegons, 8 chains by shape, 17 names changed\n"),
            std::string::npos)
      << chained.out;

  const std::string before = testkit::readFile(input), after = testkit::readFile(copy);
  const auto was = chunksOf(before), is = chunksOf(after);
  // Chunks are compared pairwise by position, which needs equal counts.
  ASSERT_EQ(was.size(), is.size());
  for (std::size_t k = 0; k < was.size(); ++k) {
    EXPECT_EQ(is[k].first, was[k].first);
    // The polygon tag chunks must match too, so every renamed tag keeps its string's index: in
    // this figure the strings can all be rewritten where they stand.
    if (was[k].first != "TAGS") {
      EXPECT_EQ(is[k].second, was[k].second) << "chunk " << k << " " << was[k].first;
    }
  }
  const standin::ObjectFile read = standin::parseObject(after, copy);
  EXPECT_EQ(objectFormatName(read.format), format);
  ASSERT_EQ(read.layers.size(), 1u);
  standin::Scene numbered = figureScene(numberedOf());
  expectSameMesh(read.layers[0].mesh,
                 *numbered.items[static_cast<std::size_t>(numbered.objects[0])].mesh, copy);

  // The copy already carries the chain names and runs without the option; the original needs it.
  // The two runs must then send the same commands.
  const testkit::Result plain =
      tool("run " + quoted(copy) + " --transcript " + quoted(dir.file("a.txt")) + " --out " +
           quoted(dir.file("a.json")));
  const testkit::Result shaped =
      tool("run " + quoted(input) + " --chains shape --transcript " + quoted(dir.file("b.txt")) +
           " --out " + quoted(dir.file("b.json")));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(shaped.status, 0) << shaped.err;
  EXPECT_EQ(testkit::readFile(dir.file("a.txt")), testkit::readFile(dir.file("b.txt")));
  // Here the first scene comes from the copy and has numbered names, so the map leads from
  // numbered back to own, the opposite of the comparison in FigureRun.
  testkit::expectSameRig(standin::loadSceneFile(dir.file("a.json")),
                         standin::loadSceneFile(dir.file("b.json")), "Figure", originalOf());

  EXPECT_EQ(assimpInfo(copy), assimpInfo(input));
}

INSTANTIATE_TEST_SUITE_P(Formats, LwoCopy, ::testing::Values("LWO2", "LWO3"));

// A tag string that other tags use too (a twin named alike, a surface, another polygon's
// tag) stays for them, and the renamed tags get a string of their own at the end of TAGS; a
// string the renamed tags alone use is rewritten where it stands.
TEST(LwoCopy, StringsSharedWithOtherTagsStayAndTheRenamedGetTheirOwn) {
  standin::Mesh mesh;
  mesh.points = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
  const auto polygon = [](std::uint32_t type, std::vector<std::uint32_t> points,
                          std::map<std::uint32_t, std::string> tags) {
    standin::Polygon p;
    p.type = type;
    p.points = std::move(points);
    p.tags = std::move(tags);
    return p;
  };
  const std::uint32_t part = standin::kPartTag, bone = standin::kBoneType, surf = standin::kSurfTag,
                      face = standin::kFaceType;
  // The strings overlap on purpose. "Toe" is polygon 0's surface and polygon 4's part, "Arm"
  // belongs to polygons 1 and 2, of which only the first is renamed, and "Shin" is used by polygon
  // 3 alone.
  mesh.polygons = {polygon(face, {0, 1, 2}, {{surf, "Toe"}}),
                   polygon(standin::kBoneType, {0, 1}, {{part, "Arm"}, {bone, "Arm"}}),
                   polygon(standin::kBoneType, {1, 2}, {{part, "Arm"}}),
                   polygon(standin::kBoneType, {2, 3}, {{part, "Shin"}, {bone, "Shin"}}),
                   polygon(standin::kBoneType, {3, 0}, {{part, "Toe"}})};
  std::string bytes = standin::writeObjectFile({{1, "Layer", mesh}});
  // A surface described by name, which no polygon of this file wears.
  const std::string surface = std::string("SURF\0\0\0\x06Leg\0\0\0", 14);
  bytes += surface;
  // The FORM size counts everything after its own 8-byte header. With a chunk appended by hand, it
  // must be written again, high byte first, into bytes 4 to 7.
  const std::uint32_t form = static_cast<std::uint32_t>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i)
    bytes[4 + static_cast<std::size_t>(i)] = static_cast<char>((form >> (24 - 8 * i)) & 0xFF);
  standin::Polygon leg = polygon(standin::kBoneType, {0, 2}, {{part, "Leg"}});

  // Polygon 1 gets the same new text for both of its tags, and the result must hold that string
  // once. Polygon 2 is not renamed and still needs "Arm".
  const std::vector<standin::PolygonTagRename> renames = {{0, 1, part, "Arm (2)"},
                                                          {0, 1, bone, "Arm (2)"},
                                                          {0, 3, part, "Knee"},
                                                          {0, 3, bone, "Knee"},
                                                          {0, 4, part, "Foot"}};
  const std::string renamed = standin::renamePolygonTags(bytes, "test.lwo", renames);
  standin::Mesh want = mesh;
  // The expected mesh is the original with the same renames applied directly, so the check does
  // not depend on where the strings end up.
  for (const standin::PolygonTagRename &r : renames)
    want.polygons[r.polygon].tags[r.type] = r.text;
  const standin::ObjectFile read = standin::parseObject(renamed, "test.lwo");
  expectSameMesh(read.layers.at(0).mesh, want, "renamed");

  const auto was = chunksOf(bytes), is = chunksOf(renamed);
  ASSERT_EQ(was.size(), is.size());
  // Strings end in a null and are padded to an even length: 4 bytes for "Toe", 4 for "Arm", 6 for
  // "Knee", 8 for "Arm (2)" and 6 for "Foot", 28 in all. The old strings keep their order and so
  // their indices.
  EXPECT_EQ(is[0].second, std::string("Toe\0Arm\0Knee\0\0Arm (2)\0Foot\0\0", 28))
      << "\"Shin\" rewritten in place; \"Arm (2)\" and \"Foot\" added";
  for (std::size_t k = 1; k < was.size(); ++k) {
    EXPECT_EQ(is[k].first, was[k].first);
    // Sizes stay equal even for PTAG: moving a tag to another string changes the index stored in
    // its entry and adds no entry.
    EXPECT_EQ(is[k].second.size(), was[k].second.size());
    if (is[k].first != "PTAG") {
      EXPECT_EQ(is[k].second, was[k].second) << "chunk " << k << " " << was[k].first;
    }
  }

  // A surface's name stays as its string, even where only renamed tags point at it.
  mesh.polygons.push_back(leg);
  // The new polygon is the sixth, index 5, and the only one tagged "Leg". The appended surface
  // chunk has that name too, and this alone must keep the string from being rewritten.
  std::string withLeg = standin::writeObjectFile({{1, "Layer", mesh}}) + surface;
  const std::uint32_t size = static_cast<std::uint32_t>(withLeg.size() - 8);
  for (int i = 0; i < 4; ++i)
    withLeg[4 + static_cast<std::size_t>(i)] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
  const std::string legRenamed =
      standin::renamePolygonTags(withLeg, "test.lwo", {{0, 5, part, "Thigh"}});
  // Looks only at the bytes past the old length of TAGS. A string added at the end gives all 6
  // bytes of "Thigh" here; rewriting "Leg" in place, 4 bytes to 6, would leave just 2.
  EXPECT_EQ(chunksOf(legRenamed)[0].second.substr(chunksOf(withLeg)[0].second.size()),
            std::string("Thigh\0", 6));
  EXPECT_EQ(standin::parseObject(legRenamed, "t").layers[0].mesh.polygons[5].tags.at(part),
            "Thigh");

  EXPECT_THROW(standin::renamePolygonTags(bytes, "test.lwo", {{0, 2, bone, "X"}}),
               standin::InputError); // polygon 2 has no BONE tag
  // Tag strings end at their first null, so a text with one inside could not be read back whole
  // and must be refused.
  EXPECT_THROW(
      standin::renamePolygonTags(bytes, "test.lwo", {{0, 1, part, std::string("a\0b", 3)}}),
      standin::InputError);
}

// A Layout scene's copy differs from it in BoneName lines alone, and rigs without --chains as
// the scene does with it; the scene that run --chains shape writes keeps every bone's name.
TEST(LwsCopy, ChangesOnlyBoneNameLinesAndRigsAsTheRunWithChains) {
  const testkit::TempDir dir;
  const std::string bones = writeFigure(dir, Kind::Bones, {});
  const std::string scene = dir.file("figure.lws");
  // The run is cancelled, so the scene it writes holds the figure's 25 bones with nothing rigged
  // yet. It serves as the input of everything below.
  ASSERT_EQ(
      tool("run " + quoted(bones) + " --cancel --lws-version 5 --lws " + quoted(scene)).status, 0);
  const std::string settings = " --set processSkelegons=0";
  const std::string copy = dir.file("copy.lws");
  const testkit::Result chained =
      tool("chains " + quoted(scene) + settings + " --lws " + quoted(copy));
  ASSERT_EQ(chained.status, 0) << chained.err;
  EXPECT_EQ(chained.err, "");
  const std::string before = testkit::readFile(scene), after = testkit::readFile(copy);
  const std::vector<std::string> was = lines(before, ""), is = lines(after, "");
  // With a line added or dropped, pairing by index would report every later line as changed, so
  // the test stops here.
  ASSERT_EQ(was.size(), is.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < was.size(); ++i)
    if (was[i] != is[i]) {
      EXPECT_TRUE(was[i].starts_with("BoneName ") && is[i].starts_with("BoneName "))
          << was[i] << " / " << is[i];
      ++changed;
    }
  // The same 17 as for the skelegons: 25 bones less the first bone of each of the 8 chains.
  EXPECT_EQ(changed, 17u);

  const testkit::Result plain =
      tool("run " + quoted(copy) + settings + " --transcript " + quoted(dir.file("a.txt")) +
           " --out " + quoted(dir.file("a.json")));
  // Also writes a Layout scene, used below to check that the bones' names were put back after the
  // rig was built.
  const testkit::Result shaped =
      tool("run " + quoted(scene) + settings + " --chains shape --transcript " +
           quoted(dir.file("b.txt")) + " --out " + quoted(dir.file("b.json")) + " --lws " +
           quoted(dir.file("b.lws")));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(shaped.status, 0) << shaped.err;
  EXPECT_EQ(testkit::readFile(dir.file("a.txt")), testkit::readFile(dir.file("b.txt")));
  testkit::expectSameRig(standin::loadSceneFile(dir.file("a.json")),
                         standin::loadSceneFile(dir.file("b.json")), "Figure", originalOf());
  const std::vector<std::string> own = lines(before, "BoneName ");
  const std::vector<std::string> written = lines(testkit::readFile(dir.file("b.lws")), "BoneName ");
  ASSERT_GE(written.size(), own.size());
  // The bones from the input come first in the written scene, and those the run added follow.
  // Comparing with the whole of own also requires the input to have exactly 25 such lines.
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 25), own);

  // With the skelegons converted, the names are theirs, which a scene cannot carry: said so.
  const testkit::Result skelegons = tool("chains " + quoted(scene) + " --lws " + quoted(copy));
  // The copy is still made: names that cannot be carried over bring a warning, not a failure.
  EXPECT_EQ(skelegons.status, 0);
  EXPECT_NE(skelegons.err.find("warning: object \"Figure\": its skelegons take chain names"),
            std::string::npos)
      << skelegons.err;
}

// ---------------------------------------------------------------- names and the command line

// Chain names that another chain or a bone left as named already has, and names the command
// channel cannot carry, in a run: unique names for the goals, every bone its own name back,
// a warning for the chain left as named, and the rig of the JSON copy run as named.
TEST(ChainsRun, NamesThatCollideOrCannotBeSentAreDecidedSoundly) {
  const testkit::TempDir dir;
  const std::string longName(240, 'L');
  // Two Finger chains collide with each other, and the chain from Thumb to Nail collides with the
  // bones already numbered as Thumb. The long name followed by Short can take the second bone's
  // name, but the last chain has two long names and no name that fits.
  std::vector<testkit::BoneSpec> spec = {
      {"Palm", -1},     {"Finger", 0},       {"Tip", 1},          {"Finger", 0}, {"Tip", 3},
      {"Thumb (1)", 0}, {"Thumb (2)", 5},    {"Thumb", 0},        {"Nail", 7},   {longName, 0},
      {"Short", 9},     {longName + "A", 0}, {longName + "B", 11}};
  const std::string input =
      dir.write("hand.json", standin::writeScene(testkit::chainScene(spec, "Hand")));
  const testkit::Result shaped =
      tool("run " + quoted(input) + " --chains shape --set processSkelegons=0 --out " +
           quoted(dir.file("a.json")));
  ASSERT_EQ(shaped.status, 0) << shaped.err;
  EXPECT_NE(shaped.err.find("pellion2: warning: object \"Hand\": the chain \"" + longName +
                            "A\" to \"" + longName + "B\" is left as named"),
            std::string::npos)
      << shaped.err;
  const standin::Scene after = standin::loadSceneFile(dir.file("a.json"));
  std::vector<std::string> bones, goals;
  // As in the figure's test, a rest length of zero marks the bones that the run added.
  for (const standin::Handle b : after.items[static_cast<std::size_t>(after.objects[0])].bones)
    if (after.items[static_cast<std::size_t>(b)].restLength != 0.0)
      bones.push_back(after.items[static_cast<std::size_t>(b)].name);
  // Object 0 is the hand itself; the others are the goal nulls, in the order they were made.
  for (const standin::Handle o : after.objects)
    if (o != after.objects[0])
      goals.push_back(after.items[static_cast<std::size_t>(o)].name);
  std::vector<std::string> own;
  for (const testkit::BoneSpec &b : spec)
    own.push_back(b.name);
  EXPECT_EQ(bones, own);
  // One goal for each chain, except that the chain left as named gives one for each of its two
  // bones, as their base names differ. The bones already numbered as Thumb keep "ThumbGoal".
  EXPECT_EQ(goals, (std::vector<std::string>{"PalmGoal", "FingerGoal", "Finger_2Goal", "ThumbGoal",
                                             "Thumb_2Goal", "ShortGoal", longName + "AGoal",
                                             longName + "BGoal"}));

  // The JSON copy carries the names the run used, and rigs as named as the run did.
  const testkit::Result copied = tool(
      "chains " + quoted(input) + " --set processSkelegons=0 --out " + quoted(dir.file("c.json")));
  ASSERT_EQ(copied.status, 0) << copied.err;
  ASSERT_EQ(tool("run " + quoted(dir.file("c.json")) + " --set processSkelegons=0 --out " +
                 quoted(dir.file("b.json")))
                .status,
            0);
  const standin::Scene copy = standin::loadSceneFile(dir.file("c.json"));
  std::map<std::string, std::string> ownOf;
  const standin::Item &object = copy.items[static_cast<std::size_t>(copy.objects[0])];
  // The copy keeps the order of the bones, so position k pairs a run name with the bone's own
  // name.
  for (std::size_t k = 0; k < spec.size(); ++k)
    ownOf[copy.items[static_cast<std::size_t>(object.bones[k])].name] = spec[k].name;
  // A name used twice in the copy would overwrite an entry and make the map smaller than the list
  // of bones.
  EXPECT_EQ(ownOf.size(), spec.size()) << "every name of the copy is one bone's";
  // The map leads from the copy's names to the bones' own. The other direction would not work,
  // because two bones are called Finger and two are called Tip.
  testkit::expectSameRig(standin::loadSceneFile(dir.file("b.json")), after, "Hand", ownOf);
}

TEST(ChainsCli, RefusesWhatItCannotWrite) {
  const testkit::TempDir dir;
  // One case names the input as its own output, so the test works on a copy and the example itself
  // is never at stake.
  const std::string lwo = dir.file("figure.lwo");
  fs::copy_file(example("figure.lwo"), lwo);
  struct Case {
    std::string arguments;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"chains " + quoted(example("leg.json")) + " --lwo " + quoted(dir.file("x.lwo")),
       "--lwo writes a copy of an object file"},
      {"chains " + quoted(lwo) + " --lws " + quoted(dir.file("x.lws")),
       "--lws writes a copy of a Layout scene"},
      {"chains " + quoted(lwo) + " --lwo " + quoted(lwo), "would be written over the input"},
      {"chains " + quoted(dir.file("missing.lwo")), "missing.lwo"},
      {"chains " + quoted(lwo) + " --set goalAtEachTip=2", "0 or 1"},
      {"run " + quoted(lwo) + " --chains bones", "--chains"},
  };
  for (const Case &c : cases) {
    const testkit::Result r = tool(c.arguments);
    // Every refusal ends with status 2, whether it comes from the options or from an input that is
    // missing.
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << "\n" << r.err;
  }
  // Compared after all cases, so the refusal to write over the input is shown to come before the
  // file is touched.
  EXPECT_EQ(testkit::readFile(lwo), testkit::readFile(example("figure.lwo")));
}

// Several scenes in one call: each runs with the option, as a call on it alone does.
TEST(ChainsRun, BatchPassesTheOptionToEachScene) {
  const testkit::TempDir dir;
  const testkit::Result batch =
      tool("run " + quoted(example("figure.lws")) + " " + quoted(example("character.lws")) +
           " --chains shape --jobs 2 --lws-dir " + quoted(dir.file("rigged")));
  ASSERT_EQ(batch.status, 0) << batch.err;
  for (const char *scene : {"figure.lws", "character.lws"}) {
    const std::string alone = dir.file(std::string("alone_") + scene);
    ASSERT_EQ(
        tool("run " + quoted(example(scene)) + " --chains shape --lws " + quoted(alone)).status, 0);
    // The batch names its files after the inputs, so each is found under the scene's own name and
    // must equal what a call for that scene writes.
    EXPECT_EQ(testkit::readFile(dir.file(std::string("rigged/") + scene)), testkit::readFile(alone))
        << scene;
  }
  // Eight is the figure's number of chains; without the option passed on, it would get more goals
  // than that.
  EXPECT_NE(batch.out.find("8 goal nulls"), std::string::npos) << batch.out;
}

} // namespace
