// Whole Layout projects (tests/fixtures/projects): scenes of versions 3 and 5 beside the object
// files of every LightWave, found as Layout finds them from another folder, with and without
// a content directory given; an LWO3 character rigged exactly as its LWO2 twin, in a scene and
// alone; envelopes of 0 keys over one Key line read and written back byte for byte; object
// files that cannot be read left out of a scene that is rigged and written all the same.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/rig_check.h"
#include "tests/support/rig_run.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

using standin::Handle;
using standin::Item;
using standin::LwsScene;
using standin::ObjectFileRecord;
using standin::ObjectOutcome;
using standin::Scene;
using testkit::quoted;

std::string project(const std::string &name) {
  return testkit::sourceDir() + "/tests/fixtures/projects/" + name;
}

const Item &at(const Scene &scene, Handle h) {
  return scene.items[static_cast<std::size_t>(h)];
}

// The project copied into the folder, as a user who moved it to another machine has it.
std::string copied(const std::string &name, const testkit::TempDir &dir) {
  const std::string to = dir.file("moved/" + name);
  fs::create_directories(to);
  fs::copy(project(name), to, fs::copy_options::recursive);
  return to;
}

// pellion2 run from another folder (the temporary directory itself), with the arguments.
testkit::Result runFrom(const testkit::TempDir &dir, const std::string &arguments) {
  return testkit::shell("cd " + quoted(dir.file("")) + " && " + quoted(testkit::toolPath()) +
                        " run " + arguments);
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The scene read, its objects selected as the tool selects them (those with bones or
// skelegons), and rigged with all options on but those named.
Scene rigged(const LwsScene &read, const std::map<std::string, bool> &options = {}) {
  Scene scene = read.scene;
  for (const Handle o : scene.objects) {
    const Item &object = at(scene, o);
    const bool skelegons =
        object.mesh &&
        std::any_of(object.mesh->polygons.begin(), object.mesh->polygons.end(),
                    [](const standin::Polygon &p) { return p.type == standin::kBoneType; });
    if (!object.bones.empty() || skelegons)
      scene.selection.push_back(o);
  }
  standin::Host host(std::move(scene));
  testkit::expectCleanRun(testkit::runRig(host, testkit::sharedModule(), options));
  return host.scene();
}

// The summary's line for each object file: "line N: "PATH" layer L: ...".
std::vector<std::string> objectLines(const std::string &summary) {
  std::vector<std::string> lines;
  std::istringstream in(summary);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  line ", 0) == 0)
      lines.push_back(line);
  return lines;
}

std::string contentNote(const std::string &content) {
  return "pellion2: content directory " + content +
         ": the nearest folder above the scene in which its object files are found\n";
}

// ---------------------------------------------------------------- the object files

// The object files that pellion2_make_lwo makes are what it makes: made again, byte for byte.
TEST(Projects, ObjectFilesAreWhatTheGeneratorMakes) {
  const testkit::TempDir dir;
  const testkit::Result made =
      testkit::shell(quoted(project("make_objects.sh")) + " " + quoted(PELLION2_MAKE_LWO_PATH) +
                     " " + quoted(dir.file("made")));
  ASSERT_EQ(made.status, 0) << made.err;
  std::size_t files = 0;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir.file("made")))
    if (entry.is_regular_file()) {
      const std::string name = fs::relative(entry.path(), dir.file("made")).string();
      EXPECT_EQ(testkit::readFile(entry.path().string()), testkit::readFile(project(name))) << name;
      ++files;
    }
  EXPECT_EQ(files, 9u);
}

// assimp, an outside reader, reads the LWO3 character as it reads its LWO2 twin: the same layer
// and the same points.
TEST(Projects, AssimpReadsTheLwo3CharacterAsItsLwo2Twin) {
  if (!fs::exists("/usr/bin/assimp"))
    GTEST_SKIP() << "assimp (Debian's assimp-utils) is not installed; scripts/setup.sh all "
                    "installs it";
  const auto info = [](const std::string &file) {
    const testkit::Result run =
        testkit::shell("/usr/bin/assimp info " + quoted(project("hero_v5/Objects/" + file)));
    EXPECT_EQ(run.status, 0) << file << "\n" << run.err;
    const std::string &out = run.out;
    const std::size_t vertices = out.find("Vertices:");
    const std::size_t hierarchy = out.find("Node hierarchy:");
    EXPECT_NE(vertices, std::string::npos) << out;
    EXPECT_NE(hierarchy, std::string::npos) << out;
    return out.substr(vertices, out.find('\n', vertices) - vertices) + "\n" +
           out.substr(std::min(hierarchy, out.size()));
  };
  const std::string three = info("character_lwo3.lwo");
  EXPECT_EQ(three, info("character_lwo2.lwo"));
  EXPECT_NE(three.find("Vertices:           30"), std::string::npos) << three;
  EXPECT_NE(three.find("Character (mesh 0)"), std::string::npos) << three;
}

// ---------------------------------------------------------------- scenes of projects

// Version 3: the LWO2 character is rigged beside LWOB and LWLO props, read for their points and
// faces; each object file says where it was found; written back with Cancel as it was read.
TEST(Projects, Version3SceneLoadsLwobAndLwloPropsBesideAnLwo2Character) {
  const testkit::TempDir dir;
  const std::string root = copied("stage_v3", dir);
  const std::string scene = root + "/Scenes/stage.lws";
  const testkit::Result run = runFrom(dir, quoted(scene) + " --verbose");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, contentNote(root));
  EXPECT_NE(run.out.find("objects worked on: 1 (Character)\nbones: 34\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("content directory: " + root + " (found above the scene)\n"),
            std::string::npos)
      << run.out;
  const auto in = [&](const std::string &file) { return root + "/Objects/" + file; };
  EXPECT_EQ(objectLines(run.out),
            (std::vector<std::string>{
                "  line 13: \"Objects/character.lwo\" layer 1: LWO2, found in the content "
                "directory: " +
                    in("character.lwo"),
                "  line 74: \"Objects/crate.lwo\" layer 1: LWOB, found in the content directory: " +
                    in("crate.lwo"),
                "  line 135: \"Objects/ConcavePolygon_LWOB.lwo\" layer 1: LWOB, found in the "
                "content directory: " +
                    in("ConcavePolygon_LWOB.lwo"),
                "  line 196: \"Objects/lamp.lwo\" layer 1: LWLO, found in the content directory: " +
                    in("lamp.lwo")}));

  const LwsScene read = standin::loadLwsFile(scene);
  const std::vector<std::pair<std::string, std::size_t>> props = {
      {"crate", 8}, {"ConcavePolygon_LWOB", 64}, {"Lamp", 5}}; // LWOB has no layer names
  for (std::size_t k = 0; k < props.size(); ++k) {
    const Item &prop = at(read.scene, read.scene.objects[k + 1]);
    EXPECT_EQ(prop.name, props[k].first);
    ASSERT_TRUE(prop.mesh) << prop.name;
    EXPECT_EQ(prop.mesh->points.size(), props[k].second) << prop.name;
    for (const standin::Polygon &p : prop.mesh->polygons)
      EXPECT_EQ(p.type, standin::kFaceType) << prop.name;
  }
  // The character rigs as the example scene's, which loads the same LWO2 file.
  testkit::expectSameRig(rigged(read),
                         rigged(standin::loadLwsFile(testkit::examplePath("character.lws"))),
                         "Character");
  const testkit::Result back = runFrom(dir, quoted(scene) + " --cancel --lws back.lws");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(testkit::readFile(dir.file("back.lws")), testkit::readFile(scene));
}

// Version 5: the skelegon character as LWO3 rigs exactly as its LWO2 twin, the scene written
// after the run the same but for the object's path; the real LWO3 file's three layers loaded.
TEST(Projects, Lwo3CharacterInAVersion5SceneRigsAsItsLwo2Twin) {
  const testkit::TempDir dir;
  const std::string root = copied("hero_v5", dir);
  const std::string scene = root + "/Scenes/hero.lws";
  const std::string twin = root + "/Scenes/twin.lws";
  dir.write("moved/hero_v5/Scenes/twin.lws",
            replaced(testkit::readFile(scene), "Objects/character_lwo3.lwo",
                     "Objects/character_lwo2.lwo"));
  const testkit::Result three =
      runFrom(dir, quoted(scene) + " --tree --transcript three.txt --lws three.lws");
  const testkit::Result two =
      runFrom(dir, quoted(twin) + " --tree --transcript two.txt --lws two.lws");
  ASSERT_EQ(three.status, 0) << three.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(three.err, contentNote(root));
  EXPECT_NE(three.out.find("Character [10000000] object, 34 bones"), std::string::npos)
      << three.out;
  EXPECT_EQ(three.out, two.out);
  EXPECT_EQ(testkit::readFile(dir.file("three.txt")), testkit::readFile(dir.file("two.txt")));
  EXPECT_EQ(replaced(testkit::readFile(dir.file("three.lws")), "character_lwo3", "character_lwo2"),
            testkit::readFile(dir.file("two.lws")));

  const LwsScene read = standin::loadLwsFile(scene);
  testkit::expectSameRig(rigged(read), rigged(standin::loadLwsFile(twin)), "Character");
  ASSERT_EQ(read.document.objectFiles.size(), 4u);
  for (const ObjectFileRecord &record : read.document.objectFiles) {
    EXPECT_EQ(record.outcome, ObjectOutcome::Loaded) << record.path;
    EXPECT_EQ(record.format, standin::ObjectFormat::Lwo3) << record.path;
  }
  for (std::size_t k = 1; k <= 3; ++k) {
    const Item &cube = at(read.scene, read.scene.objects[k]);
    EXPECT_EQ(cube.name, "Cube_" + std::to_string(k));
    ASSERT_TRUE(cube.mesh);
    EXPECT_EQ(cube.mesh->points.size(), 8u);
  }
  const testkit::Result back = runFrom(dir, quoted(scene) + " --cancel --lws back.lws");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(testkit::readFile(dir.file("back.lws")), testkit::readFile(scene));
}

// Run alone, the LWO3 character rigs as its LWO2 twin, and is planned alike (its weight maps
// read from its VMAP chunks as the twin's).
TEST(Projects, Lwo3CharacterRunAloneRigsAsItsLwo2Twin) {
  const std::string three = project("hero_v5/Objects/character_lwo3.lwo");
  const std::string two = project("hero_v5/Objects/character_lwo2.lwo");
  const auto rig = [](const std::string &file) {
    standin::Host host(standin::sceneFromObjectFile(file));
    testkit::expectCleanRun(testkit::runRig(host, testkit::sharedModule()));
    return host.scene();
  };
  testkit::expectSameRig(rig(three), rig(two), "Character");
  for (const std::string command : {"run", "plan", "plan --json"}) {
    const std::string options = command == "run" ? " --tree --transcript -" : "";
    const testkit::Result a = testkit::tool(command + " " + quoted(three) + options);
    const testkit::Result b = testkit::tool(command + " " + quoted(two) + options);
    EXPECT_EQ(a.status, b.status) << command;
    EXPECT_EQ(a.out, b.out) << command;
    EXPECT_EQ(a.err, "") << command;
  }
}

// Saved on another machine and opened from another folder: every path of that machine found
// by its tail in the content directory, found two folders above the scene from its one
// relative path or given; each object saying where; the paths written back as read.
TEST(Projects, WindowsSavedProjectRigsFromAnotherFolderWithAndWithoutContent) {
  const testkit::TempDir dir;
  const std::string content = copied("windows_saved", dir) + "/Content";
  const std::string scene = content + "/Scenes/Walk/walk.lws";
  const struct {
    const char *path, *format, *place, *file;
  } objects[] = {
      {"T:\\mib\\walk\\Objects\\character.lwo", "LWO2", "by its tail in", "character.lwo"},
      {"I:fra/3D/Walk/Objects/crate.lwo", "LWOB", "by its tail in", "crate.lwo"},
      {"D:/Projects/Walk/Objects/Props/lamp.lwo", "LWLO", "by its tail in", "Props/lamp.lwo"},
      {"\\\\Modding\\Walk\\Objects\\Shared\\ConcavePolygon_LWOB.lwo", "LWOB", "by its tail in",
       "Shared/ConcavePolygon_LWOB.lwo"},
      {"/Users/ann/Walk/Objects/crate.lwo", "LWOB", "by its tail in", "crate.lwo"},
      {"Objects/Props/boxuv.lwo", "LWO2", "in", "Props/boxuv.lwo"},
  };
  const std::size_t lines[] = {13, 74, 135, 196, 257, 318};
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < std::size(objects); ++k)
    expected.push_back("  line " + std::to_string(lines[k]) + ": \"" + objects[k].path +
                       "\" layer 1: " + objects[k].format + ", found " + objects[k].place +
                       " the content directory: " + content + "/Objects/" + objects[k].file);
  const testkit::Result plain = runFrom(dir, quoted(scene) + " --tree");
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "with --content" : "without --content");
    const std::string options = given ? " --content " + quoted(content) : "";
    const testkit::Result run = runFrom(dir, quoted(scene) + " --verbose" + options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, given ? "" : contentNote(content));
    EXPECT_NE(run.out.find("content directory: " + content +
                           (given ? " (given)\n" : " (found above the scene)\n")),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("object files: 6 (6 loaded, 0 left out)\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(objectLines(run.out), expected);
    // The rig is the LWO2 character's, as loaded from its own folder.
    const LwsScene read = standin::loadLwsFile(scene, {given ? content : ""});
    for (const Handle o : read.scene.objects)
      EXPECT_TRUE(at(read.scene, o).mesh) << at(read.scene, o).name;
    testkit::expectSameRig(rigged(read),
                           rigged(standin::loadLwsFile(testkit::examplePath("character.lws"))),
                           "Character");
    const testkit::Result tree = runFrom(dir, quoted(scene) + " --tree --lws rigged.lws" + options);
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out, plain.out);
    const std::string written = testkit::readFile(dir.file("rigged.lws"));
    for (const auto &object : objects)
      EXPECT_NE(written.find(std::string(" ") + object.path + "\r\n"), std::string::npos)
          << object.path;
    const testkit::Result back = runFrom(dir, quoted(scene) + " --cancel --lws back.lws" + options);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(testkit::readFile(dir.file("back.lws")), testkit::readFile(scene));
  }
}

// Envelopes that say they hold 0 keys over one Key line, as Layout saves them, in versions 3
// and 5: read as that key (the scene is the one whose envelopes say 1), written back byte for
// byte, and after a run every line the run did not change stands as it was.
TEST(Projects, KeyCountScenesAreReadAndWrittenBackByteForByte) {
  const auto noSkelegons = testkit::optionsWith();
  for (const char *name : {"keycount_v3.lws", "keycount_v5.lws"}) {
    SCOPED_TRACE(name);
    const testkit::TempDir dir;
    const std::string root = copied("keycount", dir);
    const std::string scene = root + "/Scenes/" + name;
    const std::string text = testkit::readFile(scene);
    const std::string newline = text.find('\r') != std::string::npos ? "\r\n" : "\n";
    const std::string none = "{ Envelope" + newline + "  0" + newline + "  Key";
    const std::string one = "{ Envelope" + newline + "  1" + newline + "  Key";
    ASSERT_EQ(std::count(text.begin(), text.end(), '{'), 69);
    const LwsScene read = standin::loadLwsFile(scene);
    const LwsScene counted = standin::parseLws(replaced(text, none, one), scene);
    EXPECT_EQ(standin::writeScene(read.scene), standin::writeScene(counted.scene));
    testkit::expectSameRig(rigged(read, noSkelegons), rigged(counted, noSkelegons), "Leg");

    const testkit::Result back = runFrom(dir, quoted(scene) + " --cancel --lws back.lws");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(testkit::readFile(dir.file("back.lws")), text);
    const testkit::Result rig = runFrom(
        dir, quoted(scene) + " --set processSkelegons=0 --tree --lws " + quoted(root + "/r.lws"));
    ASSERT_EQ(rig.status, 0) << rig.err;
    EXPECT_NE(rig.out.find("Leg [10000000] object, 9 bones"), std::string::npos) << rig.out;
    // The original's lines, in order, within the rigged scene's: all but the two renamed.
    std::vector<std::string> left;
    std::istringstream original(text), written(testkit::readFile(root + "/r.lws"));
    std::string line;
    std::getline(written, line);
    for (std::string want; std::getline(original, want);) {
      while (written && line != want)
        std::getline(written, line);
      if (!written) {
        left.push_back(want);
        written.clear();
        written.str(testkit::readFile(root + "/r.lws"));
        std::getline(written, line);
      }
    }
    const std::string cr = newline == "\r\n" ? "\r" : "";
    EXPECT_EQ(left, (std::vector<std::string>{"BoneName Foot_G" + cr, "BoneName Toe_N" + cr}));
    const testkit::Result again = runFrom(dir, quoted(root + "/r.lws") + " --cancel --tree");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, rig.out);
  }
}

// Object files that cannot be read (cut short, a FORM of another kind, not IFF, without the
// layer loaded) leave their objects out: one warning each naming the file, the byte and the
// problem, the rest rigged and written, exit status 3. Only an object --select names, or the
// object file given as the input, is refused.
TEST(Projects, UnreadableObjectFilesLeaveTheirObjectsOutAndTheRestIsRigged) {
  const testkit::TempDir dir;
  const std::string root = copied("stage_v3", dir);
  const std::string scene = root + "/Scenes/stage.lws";
  const testkit::Result whole = runFrom(dir, quoted(scene) + " --tree");
  const std::string crate = root + "/Objects/crate.lwo", lamp = root + "/Objects/lamp.lwo",
                    concave = root + "/Objects/ConcavePolygon_LWOB.lwo";
  const std::string bytes = testkit::readFile(crate);
  dir.write("moved/stage_v3/Objects/crate.lwo", bytes.substr(0, 40));
  dir.write("moved/stage_v3/Objects/lamp.lwo", std::string("FORM\0\0\0\4ILBM", 12));
  dir.write("moved/stage_v3/Objects/ConcavePolygon_LWOB.lwo", "not an object file");
  const std::string warning = "pellion2: warning: " + scene + ":";
  const std::string keptOut = "; the object is kept without a mesh\n";
  const std::string rigged = root + "/Scenes/rigged.lws";
  const testkit::Result run = runFrom(dir, quoted(scene) + " --tree --lws " + quoted(rigged));
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, whole.out);
  EXPECT_EQ(run.err,
            contentNote(root) + warning +
                "74: object file \"Objects/crate.lwo\" found in the content directory but "
                "not readable: " +
                crate + ": cut short: the FORM at byte 0 claims " +
                std::to_string(bytes.size() - 8) + " bytes but the file holds only 32" + keptOut +
                warning +
                "135: object file \"Objects/ConcavePolygon_LWOB.lwo\" found in the content "
                "directory but not readable: " +
                concave + ": not an IFF file (no FORM header at byte 0)" + keptOut + warning +
                "196: object file \"Objects/lamp.lwo\" found in the content directory but "
                "not readable: " +
                lamp +
                ": not a LightWave object file: the FORM at byte 0 is of type 'ILBM' (byte "
                "8; LWO2, LWO3, LWOB and LWLO are read)" +
                keptOut);
  const std::string written = testkit::readFile(rigged);
  for (const char *load :
       {"\nLoadObject Objects/crate.lwo\n", "\nLoadObjectLayer 1 Objects/ConcavePolygon_LWOB.lwo\n",
        "\nLoadObjectLayer 1 Objects/lamp.lwo\n"})
    EXPECT_NE(written.find(load), std::string::npos) << load;
  const testkit::Result back = runFrom(dir, quoted(rigged) + " --cancel --tree");
  EXPECT_EQ(back.status, 3) << back.err;
  EXPECT_EQ(back.out, whole.out);
  // Named with --select, or given as the input, the file is refused, naming the byte.
  const testkit::Result chosen = runFrom(dir, quoted(scene) + " --select crate");
  EXPECT_EQ(chosen.status, 2);
  EXPECT_EQ(chosen.err, "pellion2: " + scene +
                            ":74: --select crate: object file \"Objects/crate.lwo\" found in the "
                            "content directory but not readable: " +
                            crate + ": cut short: the FORM at byte 0 claims " +
                            std::to_string(bytes.size() - 8) +
                            " bytes but the file holds only 32\n");
  const testkit::Result other = runFrom(dir, quoted(scene) + " --select Character");
  EXPECT_EQ(other.status, 3) << other.err;
  const testkit::Result alone = runFrom(dir, quoted(lamp));
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "pellion2: " + lamp +
                           ": not a LightWave object file: the FORM at byte 0 is of type 'ILBM' "
                           "(byte 8; LWO2, LWO3, LWOB and LWLO are read)\n");
}

// ---------------------------------------------------------------- finding object files

TEST(ObjectFiles, PathKindsAndTheirTails) {
  using K = standin::ObjectPathKind;
  const struct {
    const char *path;
    K kind;
    std::vector<std::string> tails;
  } cases[] = {
      {"T:\\mib\\malone\\head.lwo",
       K::Drive,
       {"mib/malone/head.lwo", "malone/head.lwo", "head.lwo"}},
      {"I:fra/3D/x.lwo", K::Drive, {"fra/3D/x.lwo", "3D/x.lwo", "x.lwo"}},
      {"\\\\Modding\\Data\\Telepthings.lwo", K::Share, {"Data/Telepthings.lwo", "Telepthings.lwo"}},
      {"/home/ann/./Objects//a.lwo",
       K::Rooted,
       {"home/ann/Objects/a.lwo", "ann/Objects/a.lwo", "Objects/a.lwo", "a.lwo"}},
      {"objects/examples/nebman.lwo",
       K::Relative,
       {"objects/examples/nebman.lwo", "examples/nebman.lwo", "nebman.lwo"}},
      {"C:/up/../Objects/a.lwo", K::Drive, {"Objects/a.lwo", "a.lwo"}},
      {"C:", K::Drive, {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(standin::objectPathKind(c.path), c.kind) << c.path;
    EXPECT_EQ(standin::pathTails(c.path), c.tails) << c.path;
  }
}

// The content directory is the nearest folder at or above the scene that holds the most of
// its relative paths; a path is looked for in it, then beside the scene and in the scene's
// parent folder; a path of another machine by its tails, longest first, in each in turn.
TEST(ObjectFiles, FoundAsLayoutFindsThem) {
  const testkit::TempDir dir;
  for (const char *file :
       {"Content/Objects/a.lwo", "Content/Objects/b.lwo", "Content/Scenes/Sub/Objects/a.lwo",
        "Content/Scenes/head.lwo", "Content/Scenes/Sub/x.lwo", "Content/Objects/Sub/tail.lwo",
        "Content/Scenes/Objects/Sub/tail.lwo"}) {
    fs::create_directories(fs::path(dir.file(file)).parent_path());
    dir.write(file, "");
  }
  const std::string content = dir.file("Content"), scenes = content + "/Scenes/Sub";
  EXPECT_EQ(standin::findContentDirectory(scenes, "", {"Objects/a.lwo", "Objects/b.lwo"}).path,
            content);
  EXPECT_EQ(standin::findContentDirectory(scenes, "", {"Objects/a.lwo"}).from,
            standin::ContentFrom::SceneFolder);
  EXPECT_EQ(standin::findContentDirectory(scenes, "", {"Objects/none.lwo"}).from,
            standin::ContentFrom::None);
  EXPECT_EQ(standin::findContentDirectory(scenes, "/given", {"Objects/a.lwo"}).from,
            standin::ContentFrom::Given);
  const standin::ContentDirectory found{content, standin::ContentFrom::Above};
  const struct {
    std::string path;
    std::string at;
    standin::ObjectPlace place;
  } cases[] = {
      {"Objects/b.lwo", content + "/Objects/b.lwo", standin::ObjectPlace::Content},
      {"x.lwo", scenes + "/x.lwo", standin::ObjectPlace::SceneFolder},
      {"head.lwo", content + "/Scenes/head.lwo", standin::ObjectPlace::ParentFolder},
      {"Q:\\old\\Objects\\Sub\\tail.lwo", content + "/Objects/Sub/tail.lwo",
       standin::ObjectPlace::ContentByTail},
      {"//host/share/x.lwo", scenes + "/x.lwo", standin::ObjectPlace::SceneByTail},
      {"Q:head.lwo", content + "/Scenes/head.lwo", standin::ObjectPlace::ParentByTail},
      {content + "/Objects/a.lwo", content + "/Objects/a.lwo", standin::ObjectPlace::AsWritten},
  };
  for (const auto &c : cases) {
    ObjectFileRecord record;
    record.path = c.path;
    standin::locateObjectFile(record, scenes, found);
    EXPECT_EQ(record.outcome, ObjectOutcome::Loaded) << c.path;
    EXPECT_EQ(record.foundAt, c.at) << c.path;
    EXPECT_EQ(record.place, c.place) << c.path;
  }
  ObjectFileRecord missing;
  missing.path = "/gone/Objects/none.lwo";
  standin::locateObjectFile(missing, scenes, found);
  EXPECT_EQ(missing.outcome, ObjectOutcome::NotFound);
  EXPECT_EQ(standin::objectFileText(missing),
            "not found (looked for it as written, then for gone/Objects/none.lwo, "
            "Objects/none.lwo and none.lwo in " +
                content + ", " + scenes + " and " + content + "/Scenes)");
}

} // namespace
