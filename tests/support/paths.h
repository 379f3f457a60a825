// Where the tests find what the build made and what the project ships.
#ifndef PELLION2_TESTS_SUPPORT_PATHS_H
#define PELLION2_TESTS_SUPPORT_PATHS_H

#include <string>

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

} // namespace testkit

#endif
