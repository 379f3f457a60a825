// Where the tests find what the build made and what the project ships.
#ifndef PELLION2_TESTS_SUPPORT_PATHS_H
#define PELLION2_TESTS_SUPPORT_PATHS_H

#include <optional>
#include <string>
#include <vector>

#include "host/model/scene.h"

namespace testkit {

inline std::string modulePath() {
  return PELLION2_MODULE_PATH;
}
inline std::string toolPath() {
  return PELLION2_TOOL_PATH;
}
inline std::string sourceDir() {
  return PELLION2_SOURCE_DIR;
}
inline std::string binaryDir() {
  return PELLION2_BINARY_DIR;
}
// A shipped example (examples/NAME) and a scene of the test fixtures (tests/fixtures/scenes/NAME).
inline std::string examplePath(const std::string &name) {
  return sourceDir() + "/examples/" + name;
}
inline std::string sceneFixturePath(const std::string &name) {
  return sourceDir() + "/tests/fixtures/scenes/" + name;
}

// The whole file as bytes ("" when it cannot be read).
std::string readFile(const std::string &path);

// Every example and fixture scene file (.json, .lwo, .lws), sorted.
std::vector<std::string> shippedSceneFiles();
// One of them read as the tool reads it; of a Layout scene, every object that holds bones or
// skelegons is worked on, as the tool's default selection is. None for a Layout scene the
// reader refuses (of another version).
std::optional<standin::Scene> loadShippedScene(const std::string &path);

} // namespace testkit

#endif
