// The panel's options as the command line asks for them, and the refusals of the tool's
// own input.
#ifndef PELLION2_TOOLS_PELLION2_OPTION_REQUESTS_H
#define PELLION2_TOOLS_PELLION2_OPTION_REQUESTS_H

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "options/option_list.h"

namespace tool {

// Input the tool refuses before anything is run (exit status 2), like standin::InputError.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The eleven options by field name, in panel order (position 1 first).
constexpr std::size_t kOptionCount = kRigOptionCount;
const std::array<const char *, kOptionCount> &optionNames();

// The values asked for with --set NAME=0|1, by panel position; the last one named wins.
using OptionRequests = std::array<std::optional<int>, kOptionCount>;
OptionRequests parseOptionRequests(const std::vector<std::string> &settings); // throws UsageError

} // namespace tool

#endif
