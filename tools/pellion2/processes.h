// The tool running copies of itself, one a scene, for calls on several scenes: each scene is
// rigged in a process of its own, as a single call rigs it, so that the module is loaded
// afresh for each (it keeps the panel's options while it stays loaded), the stand-in's one
// active host is never shared, and a scene that fails or crashes ends only its own process.
#ifndef PELLION2_TOOLS_PELLION2_PROCESSES_H
#define PELLION2_TOOLS_PELLION2_PROCESSES_H

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct ChildProcess {
  std::intptr_t id = 0; // the process ID (POSIX) or the process handle (Windows)
};
// Starts PROGRAM with ARGUMENTS (the first is its name), standard input from nothing and its
// standard output and error into the two files; throws std::runtime_error when it cannot.
ChildProcess startChild(const std::string &program, const std::vector<std::string> &arguments,
                        const std::string &outFile, const std::string &errFile);
struct ChildEnding {
  std::size_t index = 0; // into the list waited on
  int status = 0;        // the exit status, when it exited
  std::string killedBy;  // else what ended it ("signal 11", "exception 0xc0000005")
};
// Waits until one of the running children ends.
ChildEnding waitForAny(const std::vector<ChildProcess> &running);
// The most children waitForAny can wait on.
std::size_t childLimit();

// The running program's file.
std::string selfPath(const char *argv0);
// The processors the tool may run on (its affinity, where the system has one).
unsigned availableCores();
bool stderrIsTerminal();
// A new empty folder for temporary files, removed by its destructor with all it holds.
struct TemporaryFolder {
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder &) = delete;
  TemporaryFolder &operator=(const TemporaryFolder &) = delete;
  std::string path;
};

} // namespace tool

#endif
