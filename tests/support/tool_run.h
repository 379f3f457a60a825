// Running built programs through the shell and reading what they wrote.
#ifndef PELLION2_TESTS_SUPPORT_TOOL_RUN_H
#define PELLION2_TESTS_SUPPORT_TOOL_RUN_H

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"

namespace testkit {

struct Result {
  int status = -1;
  std::string out, err;
};

// A text in single quotes for the shell (the text holds none itself).
inline std::string quoted(const std::string &text) {
  return "'" + text + "'";
}

// The command line (words already quoted as needed), its output captured.
inline Result shell(const std::string &command) {
  static const testkit::TempDir capture;
  const std::string out = capture.file("stdout"), err = capture.file("stderr");
  const int raw = std::system((command + " >" + quoted(out) + " 2>" + quoted(err)).c_str());
  Result result;
  result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = testkit::readFile(out);
  result.err = testkit::readFile(err);
  return result;
}

// The built pellion2 tool with the arguments.
inline Result tool(const std::string &arguments) {
  return shell(quoted(testkit::toolPath()) + " " + arguments);
}

} // namespace testkit

#endif
