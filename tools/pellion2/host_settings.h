// The stand-in's host settings, asked for with --host NAME, so that a run can meet each way
// the real host may behave, and the Layout it is, asked for with --host-profile NAME. The
// settings themselves are the plan's (plan::hostSettings, plan::HostSetup::profile), so that
// a plan meets the host its run meets.
#ifndef PELLION2_TOOLS_PELLION2_HOST_SETTINGS_H
#define PELLION2_TOOLS_PELLION2_HOST_SETTINGS_H

#include <string>
#include <vector>

#include "tools/plan/plan.h"

namespace tool {

using HostSettings = plan::HostSetup;

// The settings by name, in the order --help lists them, for --help.
std::string hostSettingsHelp();
// The profiles --host-profile takes, for --help.
std::string hostProfilesHelp();
// pellion2 profiles: every profile this build of the stand-in can be, one a line, its name, a
// tab, and what its host does differently from 7.5's.
std::string profilesText();
// The settings of the names and the profile (empty: 7.5); throws UsageError for a name or
// a profile this build of the stand-in does not know, or, for a run (the plan's dry run
// included), cannot be.
HostSettings parseHostSettings(const std::vector<std::string> &names,
                               const std::string &profile = "", bool running = false);
// The module a run takes when none is named: Pellion2.p in the directory, or, in a build that
// can be hosts of both shapes of the records (the native one), for a profile whose records
// are the 64-bit Layouts', x64/Pellion2.p there. (A Windows build is hosts of one shape
// alone: its DLL lies beside it, in the build tree as in the package.)
std::string defaultModule(const std::string &directory, const HostSettings &settings);

} // namespace tool

#endif
