/*
 * Reads test files as bytes, lists the shipped scene files and loads one of them by its extension.
 * The paths that shippedSceneFiles returns can go straight to loadShippedScene.
 */
#include "tests/support/paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/standin.h"

std::string testkit::readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> testkit::shippedSceneFiles() {
  std::vector<std::string> files;
  for (const char *dir : {"examples", "tests/fixtures/scenes", "tests/fixtures/lws"})
    for (const auto &entry : std::filesystem::directory_iterator(sourceDir() + "/" + dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".json" || ext == ".lwo" || ext == ".lws")
        files.push_back(entry.path().string());
    }
  // Directory iteration has no specified order, so sorting keeps the list the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<standin::Scene> testkit::loadShippedScene(const std::string &path) {
  if (path.ends_with(".lwo"))
    return standin::sceneFromObjectFile(path);
  if (!path.ends_with(".lws"))
    return standin::loadSceneFile(path);
  standin::Scene scene;
  // Only an InputError from the .lws reader becomes an empty result; errors from the other two
  // loaders reach the caller.
  try {
    scene = standin::loadLwsFile(path).scene;
  } catch (const standin::InputError &) {
    return std::nullopt;
  }
  for (const standin::Handle o : scene.objects) {
    const standin::Item &object = scene.items[static_cast<std::size_t>(o)];
    // A two-point bone polygon is enough to select an object that has no bones yet.
    bool skelegons = false;
    if (object.mesh)
      for (const standin::Polygon &p : object.mesh->polygons)
        skelegons = skelegons || (p.type == standin::kBoneType && p.points.size() == 2);
    if (!object.bones.empty() || skelegons)
      scene.selection.push_back(o);
  }
  return scene;
}
