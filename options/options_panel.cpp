#include "options/options_panel.h"

#include <cstddef>

#include "options/label_utf8.h"
#include "options/option_list.h"

namespace {

constexpr const char *kPanelTitle = "Varn_Pellion2 for LW[7.5] V2.21i";
constexpr const char *kControlType = "BoolControl";

struct Toggle {
  std::int32_t RigOptions::*option;
  const char *label;     // Shift-JIS (code page 932) bytes, handed over as they stand
  const char *utf8Label; // the same in UTF-8
};

#define PELLION2_TOGGLE(field, label) {&RigOptions::field, label, label_utf8::labels::field.data()},
// In the order the panel shows them.
constexpr Toggle kToggles[] = {PELLION2_OPTION_LIST(PELLION2_TOGGLE)};
#undef PELLION2_TOGGLE
constexpr std::size_t kToggleCount = sizeof kToggles / sizeof kToggles[0];

// Panel positions, from 0.
constexpr std::size_t kMaster = 5;
constexpr std::size_t kGoalDependent[] = {6, 7, 8, 9, 10};

// The order in which values go into the controls and come back.
constexpr std::int32_t RigOptions::*kTransferOrder[] = {
    &RigOptions::processSkelegons,
    &RigOptions::convertSkelegonsInPlugin,
    &RigOptions::stripNameFlags,
    &RigOptions::goalAtEachTip,
    &RigOptions::optimizeGoalParents,
    &RigOptions::noGoalFlag,
    &RigOptions::floatingDummies,
    &RigOptions::deactivateFlagged,
    &RigOptions::goalFlag,
    &RigOptions::insertGoalBones,
    &RigOptions::fullTimeIK,
};

// The panel of the current activation; the event handler gets no useful user data, so
// it finds the controls here.
LWPanelFuncs *panelService = nullptr;
LWPanelID panel = nullptr;
LWControl *controls[kToggleCount] = {};
LWValue valueRecord = {LWT_INTEGER};
LWControlDesc controlDescription = {};

LWControl *controlOf(std::int32_t RigOptions::*option) {
  for (std::size_t i = 0; i < kToggleCount; ++i) {
    if (kToggles[i].option == option) {
      return controls[i];
    }
  }
  return nullptr;
}

void drawGoalDependent(std::int32_t mode) {
  for (std::size_t position : kGoalDependent) {
    controls[position]->draw(controls[position], mode);
  }
}

} // namespace

bool OptionsPanel::build(LWPanelFuncs *panelFuncs, GlobalFunc *global, bool utf8Labels) {
  panelService = panelFuncs;
  panel = panelFuncs->create(kPanelTitle, panelFuncs);
  if (panel == nullptr) {
    return false;
  }
  panelFuncs->globalFun = global;
  for (std::size_t i = 0; i < kToggleCount; ++i) {
    controlDescription.type = LWT_BOOLEAN;
    controls[i] = panelFuncs->addControl(panel, kControlType, &controlDescription,
                                         utf8Labels ? kToggles[i].utf8Label : kToggles[i].label);
    if (controls[i] == nullptr) {
      // A panel without all its toggles cannot show the options; give it back unseen.
      release();
      return false;
    }
  }
  LWControl *master = controls[kMaster];
  valueRecord.ptr.ptr = nullptr;
  master->set(master, CTL_USERDATA, &valueRecord);
  valueRecord.ptr.ptr = reinterpret_cast<void *>(&updateGoalControls);
  master->set(master, CTL_USEREVENT, &valueRecord);
  return true;
}

bool OptionsPanel::edit(RigOptions &options) {
  if (options.goalAtEachTip == 0) {
    drawGoalDependent(DR_GHOST);
  }
  for (std::int32_t RigOptions::*option : kTransferOrder) {
    LWControl *control = controlOf(option);
    valueRecord.intv.value = options.*option;
    control->set(control, CTL_VALUE, &valueRecord);
  }
  if (panelService->open(panel, PANF_BLOCKING | PANF_CANCEL | PANF_FRAME) == 0) {
    return false;
  }
  for (std::int32_t RigOptions::*option : kTransferOrder) {
    LWControl *control = controlOf(option);
    control->get(control, CTL_VALUE, &valueRecord);
    options.*option = valueRecord.intv.value;
  }
  return true;
}

void OptionsPanel::release() {
  panelService->destroy(panel);
  panel = nullptr;
  for (LWControl *&control : controls) {
    control = nullptr;
  }
}

void LWCALL updateGoalControls(LWControl * /*control*/, void * /*userData*/) {
  LWControl *master = controls[kMaster];
  master->get(master, CTL_VALUE, &valueRecord);
  drawGoalDependent(valueRecord.intv.value != 0 ? DR_RENDER : DR_GHOST);
}
