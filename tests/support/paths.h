// Where the tests find what the build made and what the project ships.
#ifndef PELLION2_TESTS_SUPPORT_PATHS_H
#define PELLION2_TESTS_SUPPORT_PATHS_H

#include <string>

namespace testpaths {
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
std::string readFile(const std::string &path);
} // namespace testpaths

#endif
