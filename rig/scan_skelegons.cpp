/*
 * Two passes over the mesh, one that counts and one that fills, turn an object's skelegons into a
 * table, whose entries are then linked to their parents and listed parents first. The caller sets
 * the stage's mesh before scanSkelegons, which runs these steps in order; the stage carries the
 * state from one to the next and reaches the callbacks as their data pointer. Entries point to
 * texts of the mesh record, so releaseMesh comes after the last use of the table.
 */
#include <algorithm>
#include <new>

#include "host_access/buffer.h"
#include "rig/skelegon_table.h"
#include "rig_rules/skelegon_rules.h"

namespace {

// Both passes use this one test, so the count is comparable with what the fill meets. The size
// test also guarantees the vertices 0 and 1 that fillSkelegon reads.
bool isSkelegon(const SkelegonStage &stage, LWPolID polygon) {
  LWMeshInfo *mesh = stage.mesh;
  return mesh->polType(mesh, polygon) == LWPOLTYPE_BONE && mesh->polSize(mesh, polygon) == 2;
}

// Gives a reference because the rules write links through it as well as read them.
std::int32_t &parentOf(SkelegonStage &stage, std::int32_t e) {
  return stage.table[e].parentEntry;
}

} // namespace

std::int32_t LWCALL countSkelegon(void *data, LWPolID polygon) {
  SkelegonStage &stage = *static_cast<SkelegonStage *>(data);
  if (isSkelegon(stage, polygon)) {
    ++stage.count;
  }
  // Zero lets the host go on with the scan; another value would end it early.
  return 0;
}

std::int32_t LWCALL fillSkelegon(void *data, LWPolID polygon) {
  SkelegonStage &stage = *static_cast<SkelegonStage *>(data);
  // A host that hands out more skelegons the second time gets no writes past the table.
  if (!isSkelegon(stage, polygon) || stage.fillIndex >= stage.count) {
    return 0;
  }
  LWMeshInfo *mesh = stage.mesh;
  const LWPntID base = mesh->polVertex(mesh, polygon, 0);
  const LWPntID tip = mesh->polVertex(mesh, polygon, 1);
  // A polygon whose points the host does not give is unreadable, and skipped.
  if (base == 0 || tip == 0) {
    return 0;
  }
  SkelegonEntry &entry = stage.table[stage.fillIndex];
  entry.polygon = polygon;
  entry.basePoint = base;
  entry.tipPoint = tip;
  // The host gives floats; the copies widen them to the doubles that restLength and the rotation
  // are computed in.
  float position[3];
  mesh->pntBasePos(mesh, entry.basePoint, position);
  for (int axis = 0; axis < 3; ++axis) {
    entry.basePos[axis] = position[axis];
  }
  mesh->pntBasePos(mesh, entry.tipPoint, position);
  for (int axis = 0; axis < 3; ++axis) {
    entry.tipPos[axis] = position[axis];
  }
  const char *part = mesh->polTag(mesh, polygon, LWPTAG_PART);
  // The "BONE" tag is asked for only when the name needs it, as the host is asked.
  entry.partName = rules::skelegonName(
      part, rules::isEmptyTag(part) ? mesh->polTag(mesh, polygon, LWPTAG_BONE) : nullptr);
  // A null name makes addBone send no weight map command.
  const char *weightMap = mesh->polTag(mesh, polygon, LWPTAG_BNWT);
  entry.weightMapName = rules::isEmptyTag(weightMap) ? nullptr : weightMap;
  // Advanced only once the entry is complete, so skipped polygons leave no gap: of three skelegons
  // with the second unreadable, the first and third take entries 0 and 1.
  ++stage.fillIndex;
  return 0;
}

bool linkSkelegons(SkelegonStage &stage) {
  Buffer<rules::PointEnding> endings;
  if (!endings.resize(static_cast<std::size_t>(stage.count), rules::PointEnding{0, 0})) {
    return false;
  }
  // The rules see point IDs and no positions, so two points that merely lie at the same place
  // cannot be recognised as joined.
  const auto ends = [&stage](std::int32_t e) {
    return rules::SkelegonEnds{static_cast<std::uintptr_t>(stage.table[e].basePoint),
                               static_cast<std::uintptr_t>(stage.table[e].tipPoint)};
  };
  const auto parent = [&stage](std::int32_t e) -> std::int32_t & { return parentOf(stage, e); };
  rules::linkSkelegons(stage.count, ends, parent,
                       std::span<rules::PointEnding>(endings.data(), endings.size()));
  return true;
}

bool orderSkelegons(SkelegonStage &stage) {
  const auto count = static_cast<std::size_t>(stage.count);
  Buffer<std::int32_t> childStart, childList, stack, seenFrom;
  Buffer<std::uint8_t> placed;
  if (!childStart.resize(count + 1, 0) || !childList.resize(count, 0) || !stack.resize(count, 0) ||
      !seenFrom.resize(count, 0) || !placed.resize(count, 0)) {
    return false;
  }
  const rules::OrderRoom room{{childStart.data(), childStart.size()},
                              {childList.data(), childList.size()},
                              {stack.data(), stack.size()},
                              {seenFrom.data(), seenFrom.size()},
                              {placed.data(), placed.size()}};
  const auto parent = [&stage](std::int32_t e) -> std::int32_t & { return parentOf(stage, e); };
  // The order was allocated for the first pass's count, so it has room for the entries left after
  // the fill.
  stage.orderLength =
      rules::orderSkelegons(stage.count, parent, std::span<std::int32_t>(stage.order, count), room);
  stage.fillIndex = stage.orderLength;
  return true;
}

bool scanSkelegons(SkelegonStage &stage) {
  LWMeshInfo *mesh = stage.mesh;
  stage.count = 0;
  mesh->scanPolys(mesh, countSkelegon, &stage);
  const auto count = static_cast<std::size_t>(stage.count);
  void *table = allocateBytes(count * sizeof(SkelegonEntry));
  stage.table = static_cast<SkelegonEntry *>(table);
  stage.order = static_cast<std::int32_t *>(allocateBytes(count * sizeof(std::int32_t)));
  if (stage.table == nullptr || stage.order == nullptr) {
    // One of the two allocations may have succeeded; freeing the null one does nothing. The mesh
    // stays with the caller, who hands it back on failure too.
    releaseSkelegons(stage);
    return false;
  }
  for (std::size_t e = 0; e < count; ++e) {
    // The allocation is raw bytes, so the defaults must be constructed: convertSkelegons takes a
    // boneId of 0 to mean that no bone was made.
    new (&stage.table[e]) SkelegonEntry();
  }
  stage.fillIndex = 0;
  mesh->scanPolys(mesh, fillSkelegon, &stage);
  // Entries the second pass did not reach are dropped rather than converted unfilled.
  stage.count = stage.fillIndex;
  // Linking comes first, as the order is built from the parentEntry values it writes.
  if (!linkSkelegons(stage) || !orderSkelegons(stage)) {
    releaseSkelegons(stage);
    return false;
  }
  return true;
}

// Entries hold only plain values and borrowed pointers, so no destructors are run. The cleared
// pointers make a repeated call harmless.
void releaseSkelegons(SkelegonStage &stage) {
  std::free(stage.table);
  stage.table = nullptr;
  std::free(stage.order);
  stage.order = nullptr;
  stage.count = 0;
  stage.orderLength = 0;
}

void releaseMesh(SkelegonStage &stage) {
  if (stage.mesh != nullptr && stage.mesh->destroy != nullptr) {
    stage.mesh->destroy(stage.mesh);
  }
  stage.mesh = nullptr;
}
