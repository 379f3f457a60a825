// pellion2 chains: the chains of the skeletons by their shape, and copies of the input whose
// skelegons or bones carry the chain names, for an animator who runs the plug-in in Layout.
// And the run's --chains shape: those names for the run, every bone's own name given back.
#ifndef PELLION2_TOOLS_PELLION2_CHAINS_COMMAND_H
#define PELLION2_TOOLS_PELLION2_CHAINS_COMMAND_H

#include <optional>
#include <string>
#include <vector>

#include "host/model/scene.h"
#include "tools/chains/run_names.h"
#include "tools/pellion2/option_requests.h"

namespace tool {

struct ChainsArgs {
  std::string input;
  std::string content;             // Layout's content directory; empty: beside the scene
  std::vector<std::string> select; // the objects, by name, in this order
  OptionRequests options;          // the conversion the run would make
  std::optional<std::string> lwo;  // a copy of an object file
  std::optional<std::string> lws;  // a copy of a Layout scene
  std::optional<std::string> out;  // the scene as JSON
};
int chainsCommand(const ChainsArgs &args);

// For run --chains shape: the chain names given to the scene for the run of those options,
// a line of the summary for what was renamed ("" for nothing), and a warning on standard
// error for each chain left as named.
chains::RunNames nameChainsForRun(standin::Scene &scene,
                                  const std::vector<standin::Handle> &objects,
                                  const OptionRequests &options);
std::string chainsSummaryLine(const chains::RunNames &names);

} // namespace tool

#endif
