// What the tool writes: bytes exactly, to standard output or to files.
#ifndef PELLION2_TOOLS_PELLION2_OUTPUT_H
#define PELLION2_TOOLS_PELLION2_OUTPUT_H

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tool {

// Bytes as they are, but control bytes (below 0x20, and 0x7F) as \xNN.
std::string printable(const std::string &bytes);
// Writes the bytes exactly to standard output ("\n" stays "\n" on every system).
void writeStdout(const std::string &bytes);
// Writes the bytes exactly to a file, or to standard output for "-"; throws on failure.
void writeOutput(const std::string &path, const std::string &bytes);
// The same for bytes made in pieces: produce gives each piece to its argument in order, and
// each is written as it comes (a producer of many short pieces gathers them). The file is
// opened at the first piece, so a producer that throws before it leaves no file made or
// emptied.
using PieceSink = std::function<void(std::string_view)>;
void writeOutput(const std::string &path, const std::function<void(const PieceSink &)> &produce);
// A value made to last until the process ends, and never freed: the system takes a large
// scene's memory back at exit at once, where freeing its thousands of items one by one takes
// longer than writing the output. It stays reachable (leak checkers do not count it); make
// at most one of each type.
template <typename T, typename... Args> T &keptToExit(Args &&...args) {
  static T *kept = nullptr;
  kept = new T(std::forward<Args>(args)...);
  return *kept;
}

// Makes standard output carry bytes unchanged; called once at start.
void useBinaryStdout();
// Large scenes are faster on huge pages where the system has them (Linux); elsewhere nothing.
void useLargePages();

} // namespace tool

#endif
