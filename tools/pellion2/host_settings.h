// The stand-in's host settings, asked for with --host NAME, so that a run can meet each way
// the real host may behave.
#ifndef PELLION2_TOOLS_PELLION2_HOST_SETTINGS_H
#define PELLION2_TOOLS_PELLION2_HOST_SETTINGS_H

#include <string>
#include <vector>

#include "host/model/scene.h"
#include "host/runtime/run_record.h"

namespace tool {

struct HostSettings {
  bool addsActive = false;            // adds-active: added bones are active
  bool noBoneInfo = false;            // no-bone-info: no "LW Bone Info 3"
  bool clearsDescendants = false;     // clears-descendants: "ClearSelected" takes descendants
  bool numbersBonesOtherwise = false; // numbers-bones-otherwise: added bones counted, not placed
  bool selectsNothingAdded = false;   // selects-nothing-added: nothing selected after adding
  bool parentInPlaceOff = false;      // parent-in-place-off: the scene has Parent In Place off
};

// The settings by name, in the order --help lists them, for --help.
std::string hostSettingsHelp();
HostSettings parseHostSettings(const std::vector<std::string> &names); // throws UsageError
// The run's set-up and the scene as the settings make them.
void applyHostSettings(const HostSettings &settings, standin::RunSetup &setup,
                       standin::Scene &scene);

} // namespace tool

#endif
