#include "options/options_panel.h"

#include <cstddef>

namespace {

constexpr const char *kPanelTitle = "Varn_Pellion2 for LW[7.5] V2.21i";
constexpr const char *kControlType = "BoolControl";

struct Toggle {
  std::int32_t RigOptions::*option;
  const char *label; // Shift-JIS (code page 932) bytes, handed over as they stand
};

// In the order the panel shows them.
constexpr Toggle kToggles[] = {
    {&RigOptions::processSkelegons, "Skelegon\x82\xF0\x8F\x88\x97\x9D"},
    {&RigOptions::convertSkelegonsInPlugin, "Skelegon\x82\xF0\x83v\x83\x89\x83O\x83"
                                            "C\x83\x93\x82\xAA\x8F\x88\x97\x9D"},
    {&RigOptions::stripNameFlags,
     "\x96\xBC\x91O\x82\xCC\x83t\x83\x89\x83O\x82\xF0\x8D\xED\x8F\x9C"},
    {&RigOptions::floatingDummies,
     "\x22_F\x22\x82\xC5\x8FI\x82\xED\x82\xE9"
     "Bone\x96\xBC\x82\xCD\x95\x82\x93\xAE\x83{\x81[\x83\x93\x82\xCC\x83_\x83~\x81["},
    {&RigOptions::deactivateFlagged, "\x22_I\x22\x82\xC5\x8FI\x82\xED\x82\xE9"
                                     "Bone\x96\xBC\x82\xCD\x96\xB3\x8C\xF8\x89\xBB"},
    {&RigOptions::goalAtEachTip,
     "\x8A"
     "eBone\x82\xCC\x90\xE6\x92[\x82\xC9\x83S\x81[\x83\x8B\x82\xF0\x92u\x82\xAD"},
    {&RigOptions::noGoalFlag,
     "\x22_N\x22\x82\xC5\x8FI\x82\xED\x82\xE9"
     "Bone\x96\xBC\x82\xCD\x83S\x81[\x83\x8B\x82\xF0\x8D\xEC\x82\xE7\x82\xC8\x82\xA2"},
    {&RigOptions::goalFlag,
     "\x22_G\x22\x82\xC5\x8FI\x82\xED\x82\xE9"
     "Bone\x96\xBC\x82\xC9\x82\xCD\x83S\x81[\x83\x8B\x82\xF0\x8D\xEC\x90\xAC"},
    {&RigOptions::insertGoalBones, "Goal Bone\x82\xF0\x93\xFC\x82\xEA\x82\xE9"},
    {&RigOptions::optimizeGoalParents, "\x83S\x81[\x83\x8B\x82\xCC\x90"
                                       "e\x82\xF0\x8D\xC5\x93K\x89\xBB\x82\xB7\x82\xE9"},
    {&RigOptions::fullTimeIK, "\x83t\x83\x8B\x83^\x83"
                              "C\x83\x80IK"},
};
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

bool OptionsPanel::build(LWPanelFuncs *panelFuncs, GlobalFunc *global) {
  panelService = panelFuncs;
  panel = panelFuncs->create(kPanelTitle, panelFuncs);
  if (panel == nullptr) {
    return false;
  }
  panelFuncs->globalFun = global;
  for (std::size_t i = 0; i < kToggleCount; ++i) {
    controlDescription.type = LWT_BOOLEAN;
    controls[i] =
        panelFuncs->addControl(panel, kControlType, &controlDescription, kToggles[i].label);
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
