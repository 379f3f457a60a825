#include "rig/run_rig.h"

#include <vector>

#include "options/rig_options.h"
#include "plugin/command_channel.h"
#include "plugin/host_services.h"
#include "rig/bone_table.h"
#include "rig/skelegon_table.h"

void runRig() {
  // The run's own commands change the selection all the time; the snapshot fixes the work.
  std::vector<LWItemID> snapshot;
  for (const LWItemID *selected = hostServices.interfaceInfo->selItems;
       selected != nullptr && *selected != 0; ++selected) {
    if (hostServices.itemInfo->type(*selected) == LWI_OBJECT) {
      snapshot.push_back(*selected);
    }
  }

  for (const LWItemID object : snapshot) {
    // The conversion acts on the current object: never on another one.
    const bool selected = issueCommand("SelectItem %08x", object);
    if (selected && rigOptions.processSkelegons != 0) {
      if (rigOptions.convertSkelegonsInPlugin != 0) {
        convertSkelegons(object);
      } else {
        issueCommand("AutoConfirm 1");
        issueCommand("SkelegonsToBones");
        issueCommand("AutoConfirm 0");
      }
      issueCommand("SelectItem %08x", object);
    }
    BoneTable table = buildBoneTable(object);
    planGoals(table);
    buildGoals(object, table);
  }

  issueCommand("EditObjects");
  for (const LWItemID object : snapshot) {
    issueCommand("AddToSelection %08x", object);
  }
}
