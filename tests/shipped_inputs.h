// Every example and fixture the tool reads, read as the tool reads it: for the tests that hold
// something to every shipped input (the plan to the run, the host profiles to 7.5's).
#ifndef PELLION2_TESTS_SHIPPED_INPUTS_H
#define PELLION2_TESTS_SHIPPED_INPUTS_H

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/formats/lws.h"
#include "host/standin.h"
#include "tests/support/paths.h"
#include "tools/pellion2/layout_scene.h"

namespace testkit {

// Scenes, object files and Layout scenes, and the scenes of the fixture projects (their
// objects are inputs of those scenes), sorted.
inline std::vector<std::string> shippedInputs() {
  std::vector<std::string> files;
  for (const char *dir :
       {"examples", "tests/fixtures/scenes", "tests/fixtures/lws", "tests/fixtures/lwo"})
    for (const auto &entry : std::filesystem::directory_iterator(sourceDir() + "/" + dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".json" || ext == ".lwo" || ext == ".lws")
        files.push_back(entry.path().string());
    }
  for (const auto &entry :
       std::filesystem::recursive_directory_iterator(sourceDir() + "/tests/fixtures/projects"))
    if (entry.path().extension() == ".lws")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The fixtures the tool refuses to read, kept to show that it does (relative to the source).
inline const std::vector<std::string> &refusedInputs() {
  static const std::vector<std::string> refused = {
      "tests/fixtures/lws/move_x_oldformat_56.lws",
  };
  return refused;
}
inline bool isRefusedInput(const std::string &relative) {
  return std::find(refusedInputs().begin(), refusedInputs().end(), relative) !=
         refusedInputs().end();
}

// Read as the tool reads it; of a Layout scene, the objects the tool works on by default.
inline standin::Scene loadInput(const std::string &path) {
  if (path.ends_with(".lwo"))
    return standin::sceneFromObjectFile(path);
  if (!path.ends_with(".lws"))
    return standin::loadSceneFile(path);
  standin::LwsScene read = standin::loadLwsFile(path);
  tool::selectObjects(read.scene, {}, &read.document);
  return std::move(read.scene);
}

} // namespace testkit

#endif
