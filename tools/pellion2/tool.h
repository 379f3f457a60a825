// The command-line host: runs the plug-in module in the stand-in on a scene, or shows its
// options panel, and reports what happened.
#ifndef PELLION2_TOOLS_PELLION2_TOOL_H
#define PELLION2_TOOLS_PELLION2_TOOL_H

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/formats/lws.h"
#include "host/model/scene.h"

namespace tool {

// Input the tool refuses before anything is run (exit status 2), like standin::InputError.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The eleven options by field name, in panel order (position 1 first).
constexpr std::size_t kOptionCount = 11;
const std::array<const char *, kOptionCount> &optionNames();

// The values asked for with --set NAME=0|1, by panel position; the last one named wins.
using OptionRequests = std::array<std::optional<int>, kOptionCount>;
OptionRequests parseOptionRequests(const std::vector<std::string> &settings); // throws UsageError

struct RunArgs {
  std::string input; // a scene file, or an LWO2 object file (".lwo")
  std::string module;
  OptionRequests options;
  bool cancel = false;
  std::optional<std::string> transcript; // a file, or "-" for standard output
  std::optional<std::string> out;
  bool tree = false;
  std::optional<std::string> svg;  // a picture of the rig after the run
  std::optional<std::string> lws;  // the scene after the run as a Layout scene file
  std::optional<int> lwsVersion;   // of a new Layout scene (3 when not given)
  std::string content;             // Layout's content directory; empty: beside the scene
  std::vector<std::string> select; // the objects to work on, by name, in this order
};
int runCommand(const RunArgs &args);

// The scene of an input file: a scene file, or an LWO2 object file (".lwo").
// The input of run and plan: a JSON scene, an LWO2 object or a Layout scene (with the
// document its write-back needs), the objects to work on chosen by name, or for a Layout
// scene every object with bones or skelegons. A Layout scene's warnings (object files not
// found) go to standard error.
struct Input {
  standin::Scene scene;
  std::optional<standin::LwsDocument> document;
};
Input loadInput(const std::string &path, const std::string &contentDir,
                const std::vector<std::string> &select);

struct PlanArgs {
  std::string input;
  std::string content;             // Layout's content directory; empty: beside the scene
  std::vector<std::string> select; // the objects to plan for, by name, in this order
  OptionRequests options;
  bool json = false;
  std::optional<std::string> svg; // a picture of the rig the plan predicts
};
// Exit status as linters give it: 0 nothing to warn about, 1 warnings.
int planCommand(const PlanArgs &args);

struct PanelArgs {
  std::string module;
  OptionRequests options;
};
int panelCommand(const PanelArgs &args);

// Layout scene files (.lws): input by extension; the objects to work on (by name, or every
// object with bones or skelegons but one using another's bones), and the scene after the run
// written over the file read (document) or, without one, as a whole new scene.
bool isLayoutScene(const std::string &path);
void selectObjects(standin::Scene &scene, const std::vector<std::string> &names,
                   const standin::LwsDocument *document = nullptr);
void writeLayoutScene(const std::string &out, const std::string &contentDir,
                      const standin::Scene &after, const standin::LwsDocument *document,
                      int version = 3);

// The bones of each object as an indented tree, with the items hanging on them.
std::string treeText(const standin::Scene &scene, const std::vector<standin::Handle> &objects);

// Shift-JIS (code page 932) bytes as UTF-8: ASCII, half-width and JIS X 0208 kana, the
// long-vowel mark and the kanji of the panel's labels; any other byte as \xNN.
std::string decodeShiftJis(const std::string &bytes);

// ---------------------------------------------------------------- output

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
