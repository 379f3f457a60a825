// The skelegons of one object: two-point "BONE" polygons read from its mesh, linked to
// their parents and listed parent first.
#ifndef PELLION2_RIG_SKELEGON_TABLE_H
#define PELLION2_RIG_SKELEGON_TABLE_H

#include <cstdint>

#include "interface/lwhost.h"

struct SkelegonEntry {
  LWPolID polygon = 0;
  LWPntID basePoint = 0; // vertex 0
  LWPntID tipPoint = 0;  // vertex 1
  double basePos[3] = {0.0, 0.0, 0.0};
  double tipPos[3] = {0.0, 0.0, 0.0};
  std::int32_t parentEntry = -1; // index in the skelegon table, -1 for none
  LWItemID boneId = 0;           // ID of the bone made from it, as the host showed it; 0: none
  // The bone's name (rules::skelegonName): the "PART" tag, else the "BONE" tag, else
  // "Bone"; never empty. The mesh record owns the tag texts.
  const char *partName = "";
  const char *weightMapName = nullptr; // the "BNWT" tag, or none (also for an empty one)
};

// The skelegon stage of one object, passed to the scan callbacks as their data. It owns
// the object's mesh record for the whole stage: the entries' texts are the record's.
struct SkelegonStage {
  LWMeshInfo *mesh = nullptr;
  std::int32_t count = 0;         // entries in the table
  std::int32_t fillIndex = 0;     // the next entry the fill pass writes
  SkelegonEntry *table = nullptr; // count entries, scan order
  std::int32_t *order = nullptr;  // indexes into the table, parents first
  std::int32_t orderLength = 0;   // entries placed in the order
};

// The most skelegons the stage takes from one mesh; every one of them can be placed. False,
// with nothing held, when memory for the tables cannot be had.
bool scanSkelegons(SkelegonStage &stage);
std::int32_t LWCALL countSkelegon(void *data, LWPolID polygon);
std::int32_t LWCALL fillSkelegon(void *data, LWPolID polygon);
// Both false when memory for their work cannot be had.
bool linkSkelegons(SkelegonStage &stage);
// Lists the entries parent first: roots in scan order, each followed depth first by its
// descendants. Skelegons on a closed loop of links follow, each loop broken at its member
// first in scan order.
bool orderSkelegons(SkelegonStage &stage);
// Frees the table and the order.
void releaseSkelegons(SkelegonStage &stage);
// Hands the mesh record back.
void releaseMesh(SkelegonStage &stage);

// The plug-in's own conversion of an object's skelegons into bones.
void convertSkelegons(LWItemID object);
LWItemID predictBoneId(LWItemID object, std::int32_t index);
double restLength(const SkelegonEntry &entry);
double radiansToDegrees(double angle);

#endif
