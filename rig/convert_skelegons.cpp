#include <cmath>

#include "host_access/command_channel.h"
#include "host_access/host_services.h"
#include "portable_math/portable_math.h"
#include "rig/skelegon_table.h"
#include "rig_rules/named_commands.h"

namespace {

// Bone IDs carry the index in 14 bits; beyond them the predicted numbering runs out.
constexpr std::int32_t kMaxPredictedBones = 0x4000;

// Adds the entry's bone; false when it could not be added. Its ID is the one the host
// shows selected, else the predicted one when that names a bone of the name, else unknown
// (0): then nothing is parented by it, and its state is not read.
bool addBone(const SkelegonEntry &entry, LWItemID predicted, LWItemID &bone) {
  bone = 0;
  if (!issueCommand(rules::kAddBoneCommand, entry.partName)) {
    return false;
  }
  bone = addedBoneShown(entry.partName);
  if (bone == 0 && isBoneNamed(predicted, entry.partName)) {
    bone = predicted;
  }
  // A toggle: a host that makes added bones active would have them switched off.
  if (!(bone != 0 && boneStateKnown() && boneIsActive(bone))) {
    issueCommand("BoneActive");
  }
  issueCommand("Position %lf %lf %lf", entry.basePos[0], entry.basePos[1], entry.basePos[2]);
  const double length = restLength(entry);
  issueCommand("BoneRestLength %lf", length);
  const double dx = (entry.tipPos[0] - entry.basePos[0]) / length;
  const double dy = (entry.tipPos[1] - entry.basePos[1]) / length;
  const double dz = (entry.tipPos[2] - entry.basePos[2]) / length;
  double heading = 0.0;
  double pitch = 0.0;
  // A zero-length skelegon has no direction; it keeps the rest rotation of a new bone.
  if (std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz)) {
    heading = pmath::atan2(dx, dz);
    pitch = -pmath::asin(dy);
  }
  const double bank = 0.0;
  issueCommand("Rotation %lf %lf %lf", radiansToDegrees(heading), radiansToDegrees(pitch),
               radiansToDegrees(bank));
  issueCommand("RecordRestPosition");
  issueCommand("CreateKey 0");
  if (entry.weightMapName != nullptr) {
    issueCommand(rules::kWeightMapCommand, entry.weightMapName);
  }
  return true;
}

} // namespace

LWItemID predictBoneId(LWItemID object, std::int32_t index) {
  constexpr LWItemID kObjectBits = 0xFFFFu;   // the object's own low 16 bits
  constexpr LWItemID kBoneMark = 0x40000000u; // bit 30: the ID is a bone's
  constexpr int kIndexShift = 16;             // the bone's index from 0, in bits 16 to 29
  return (object & kObjectBits) | kBoneMark | (static_cast<LWItemID>(index) << kIndexShift);
}

double restLength(const SkelegonEntry &entry) {
  const double ex = entry.tipPos[0] - entry.basePos[0];
  const double ey = entry.tipPos[1] - entry.basePos[1];
  const double ez = entry.tipPos[2] - entry.basePos[2];
  return std::sqrt((ex * ex + ey * ey) + ez * ez);
}

double radiansToDegrees(double angle) {
  return angle * 180.0 / 3.141592653589793;
}

void convertSkelegons(LWItemID object) {
  SkelegonStage stage;
  stage.mesh = hostServices.objectInfo->meshInfo(object, 0);
  // Without a mesh there are no skelegons to replace the bones with: keep the bones.
  if (stage.mesh == nullptr) {
    return;
  }
  if (!scanSkelegons(stage)) {
    releaseMesh(stage);
    return;
  }
  issueCommand("EditBones");
  // A host that shows no added bone leaves the IDs to prediction, from an empty object;
  // with the old bones still there they would name old bones, so the object keeps its
  // bones unconverted.
  if (hostServices.itemInfo->first(LWI_BONE, object) != 0 && !issueCommand("ClearAllBones")) {
    releaseSkelegons(stage);
    releaseMesh(stage);
    return;
  }

  std::int32_t index = 0;
  for (std::int32_t k = 0; k < stage.orderLength && index < kMaxPredictedBones; ++k) {
    SkelegonEntry &entry = stage.table[stage.order[k]];
    LWItemID bone = 0;
    if (addBone(entry, predictBoneId(object, index), bone)) {
      entry.boneId = bone;
      ++index;
    }
  }

  // A bone whose own or whose parent's bone was not made stays a child of the object.
  for (std::int32_t k = 0; k < stage.orderLength; ++k) {
    const SkelegonEntry &entry = stage.table[stage.order[k]];
    if (entry.boneId == 0 || entry.parentEntry < 0) {
      continue;
    }
    const LWItemID parentBone = stage.table[entry.parentEntry].boneId;
    if (parentBone == 0) {
      continue;
    }
    if (issueCommand("SelectItem %08x", entry.boneId)) {
      issueCommand("ParentItem %08x", parentBone);
    }
  }

  releaseSkelegons(stage);
  releaseMesh(stage);
}
