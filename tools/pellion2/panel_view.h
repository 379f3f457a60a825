// pellion2 panel: the options panel as the animator sees it.
#ifndef PELLION2_TOOLS_PELLION2_PANEL_VIEW_H
#define PELLION2_TOOLS_PELLION2_PANEL_VIEW_H

#include <string>

#include "tools/pellion2/option_requests.h"

namespace tool {

struct PanelArgs {
  std::string module;
  OptionRequests options;
};
int panelCommand(const PanelArgs &args);

} // namespace tool

#endif
