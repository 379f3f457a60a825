// The modal panel of eleven toggles shown at the start of every activation.
#ifndef PELLION2_OPTIONS_OPTIONS_PANEL_H
#define PELLION2_OPTIONS_OPTIONS_PANEL_H

#include "interface/lwhost.h"
#include "options/rig_options.h"

namespace OptionsPanel {

// Creates the panel and its toggles, labelled in UTF-8 for a host that takes its texts so,
// else in Shift-JIS; false when the host gives no panel or no control (a half-built panel is
// destroyed at once).
bool build(LWPanelFuncs *panelFuncs, GlobalFunc *global, bool utf8Labels);
// Shows the options, opens the panel and, on OK, reads every toggle back; true on OK.
bool edit(RigOptions &options);
// Hands the panel back to the host.
void release();

} // namespace OptionsPanel

// The master toggle's event handler: ghosts the five goal-dependent toggles while it is off.
void LWCALL updateGoalControls(LWControl *control, void *userData);

#endif
