// pellion2 run: one activation of the module on a scene.
#ifndef PELLION2_TOOLS_PELLION2_RUN_H
#define PELLION2_TOOLS_PELLION2_RUN_H

#include <optional>
#include <string>
#include <vector>

#include "tools/pellion2/host_settings.h"
#include "tools/pellion2/option_requests.h"

namespace tool {

struct RunArgs {
  std::string input; // a scene file, or an LWO2 object file (".lwo")
  std::string module;
  OptionRequests options;
  bool cancel = false;
  std::optional<std::string> transcript; // a file, or "-" for standard output
  std::optional<std::string> out;
  bool tree = false;
  bool verbose = false; // the summary says where each object file of a Layout scene was found
  std::optional<std::string> svg;  // a picture of the rig after the run
  std::optional<std::string> lws;  // the scene after the run as a Layout scene file
  std::optional<int> lwsVersion;   // of a new Layout scene (3 when not given)
  std::optional<std::string> html; // the page of the plan of the run
  std::string content;             // Layout's content directory; empty: beside the scene
  std::vector<std::string> select; // the objects to work on, by name, in this order
  HostSettings host;
  // "shape": chains found by the skeleton's shape take numbered names for the run, and every
  // bone its own name back after it; "names" (the default): the names as they are.
  std::string chains = "names";
  // The x87 precision the host leaves for the activation: "" (as it is), "single",
  // "double" or "extended"; only a 32-bit Windows build of the tool sets it.
  std::string x87Precision;
  // For a call on several scenes: what the run did, as one JSON line on standard output.
  bool batchRecord = false;
};
int runCommand(const RunArgs &args);

} // namespace tool

#endif
