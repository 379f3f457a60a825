// What the tool writes: bytes exactly, to standard output or to files.
#ifndef PELLION2_TOOLS_PELLION2_OUTPUT_H
#define PELLION2_TOOLS_PELLION2_OUTPUT_H

#include <string>

namespace tool {

// Bytes as they are, but control bytes (below 0x20, and 0x7F) as \xNN.
std::string printable(const std::string &bytes);
// Writes the bytes exactly to standard output ("\n" stays "\n" on every system).
void writeStdout(const std::string &bytes);
// Writes the bytes exactly to a file, or to standard output for "-"; throws on failure.
void writeOutput(const std::string &path, const std::string &bytes);
// Makes standard output carry bytes unchanged; called once at start.
void useBinaryStdout();

} // namespace tool

#endif
