#include "rig/run_rig.h"

#include "host_access/host_services.h"
#include "options/rig_options.h"
#include "rig/bone_table.h"
#include "rig/commands.h"
#include "rig/skelegon_table.h"

namespace {

bool parentInPlaceOn(const LWInterfaceInfo *ui) {
  return (ui->generalFlags & LWGENF_PARENT_IN_PLACE) != 0;
}

// The run positions goal nulls and converted bones before it parents them, which keeps
// them in place only while Parent In Place is on. Switches it on when it is off; true when
// it was switched, so that the run switches it back at its end.
bool switchParentInPlaceOn(const LWInterfaceInfo *ui) {
  if (parentInPlaceOn(ui)) {
    return false;
  }
  const bool done = issue<Command::ParentInPlace>();
  const LWInterfaceInfo *now = interfaceNow();
  return now != nullptr ? parentInPlaceOn(now) : done;
}

} // namespace

void runRig() {
  // The selection as it is now; the record of the activation's start shows it as it was.
  const LWInterfaceInfo *ui = interfaceNow();
  if (ui == nullptr) {
    ui = hostServices.interfaceInfo;
  }
  // The run's own commands change the selection all the time; the snapshot fixes the work.
  // Without memory for it nothing is done.
  Buffer<LWItemID> snapshot;
  for (const LWItemID *selected = ui->selItems; *selected != 0; ++selected) {
    if (hostServices.itemInfo->type(*selected) == LWI_OBJECT && !snapshot.push(*selected)) {
      return;
    }
  }
  const bool restoreParentInPlace = !snapshot.empty() && switchParentInPlaceOn(ui);

  for (const LWItemID object : snapshot) {
    // The conversion acts on the current object: never on another one.
    const bool selected = issue<Command::SelectItem>(object);
    if (selected && rigOptions.processSkelegons != 0) {
      if (rigOptions.convertSkelegonsInPlugin != 0) {
        convertSkelegons(object);
      } else {
        issue<Command::AutoConfirmOn>();
        issue<Command::SkelegonsToBones>();
        issue<Command::AutoConfirmOff>();
      }
      issue<Command::SelectItem>(object);
    }
    // Where memory runs short the run stops, keeping what it built, and ends as always.
    BoneTable table;
    if (!buildBoneTable(object, table)) {
      break;
    }
    chooseGoals(table);
    if (!buildGoals(object, table)) {
      break;
    }
  }

  issue<Command::EditObjects>();
  for (const LWItemID object : snapshot) {
    issue<Command::AddToSelection>(object);
  }
  // The animator's setting as it was.
  if (restoreParentInPlace) {
    issue<Command::ParentInPlace>();
  }
}
