// The stand-in's host settings, asked for with --host NAME, so that a run can meet each way
// the real host may behave. The settings themselves are the plan's (plan::hostSettings), so
// that a plan meets the host its run meets.
#ifndef PELLION2_TOOLS_PELLION2_HOST_SETTINGS_H
#define PELLION2_TOOLS_PELLION2_HOST_SETTINGS_H

#include <string>
#include <vector>

#include "tools/plan/plan.h"

namespace tool {

using HostSettings = plan::HostSetup;

// The settings by name, in the order --help lists them, for --help.
std::string hostSettingsHelp();
HostSettings parseHostSettings(const std::vector<std::string> &names); // throws UsageError

} // namespace tool

#endif
