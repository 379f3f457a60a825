// The skelegon stage when the memory for its tables cannot be had: the object is left as it
// is, with its bones, and no command is issued for it. The plug-in's own code runs here in
// the test program, against a small mesh record, with the array allocations it asks for
// made to fail on purpose, one by one.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_access/buffer.h"
#include "host_access/host_services.h"
#include "rig/skelegon_table.h"

namespace {

// Two skelegons in a chain: points 1, 2 and 3, polygons 1 and 2.
LWMeshInfo mesh{};

std::int32_t LWCALL scanPolys(LWMeshInfo *m, LWPolScanFunc *callback, void *data) {
  for (LWPolID p = 1; p <= 2; ++p)
    if (const std::int32_t stop = callback(data, p); stop != 0)
      return stop;
  (void)m;
  return 0;
}
LWID LWCALL polType(LWMeshInfo *, LWPolID) {
  return LWPOLTYPE_BONE;
}
std::int32_t LWCALL polSize(LWMeshInfo *, LWPolID) {
  return 2;
}
LWPntID LWCALL polVertex(LWMeshInfo *, LWPolID p, std::int32_t i) {
  return p + static_cast<LWPntID>(i);
}
void LWCALL pntBasePos(LWMeshInfo *, LWPntID point, float out[3]) {
  out[0] = 0.0f;
  out[1] = static_cast<float>(point);
  out[2] = 0.0f;
}
const char *LWCALL polTag(LWMeshInfo *, LWPolID, LWID) {
  return nullptr;
}
int destroyed = 0;
void LWCALL destroy(LWMeshInfo *) {
  ++destroyed;
}
LWMeshInfo *LWCALL meshInfo(LWItemID, std::int32_t) {
  return &mesh;
}

std::vector<std::string> issued;
std::int32_t LWCALL evaluate(void *, const char *command) {
  issued.emplace_back(command);
  return 1;
}

} // namespace

TEST(SkelegonMemory, TablesThatCannotBeHadLeaveTheObjectAsItIs) {
  mesh.destroy = destroy;
  mesh.scanPolys = scanPolys;
  mesh.pntBasePos = pntBasePos;
  mesh.polType = polType;
  mesh.polSize = polSize;
  mesh.polVertex = polVertex;
  mesh.polTag = polTag;
  LWObjectInfo objects{};
  objects.meshInfo = meshInfo;
  LWLayoutGeneric generic{};
  generic.evaluate = evaluate;
  hostServices.objectInfo = &objects;
  hostServices.layoutGeneric = &generic;

  // With memory the two skelegons are scanned and ordered parent first.
  SkelegonStage stage;
  stage.mesh = &mesh;
  ASSERT_TRUE(scanSkelegons(stage));
  EXPECT_EQ(stage.count, 2);
  EXPECT_EQ(stage.orderLength, 2);
  EXPECT_EQ(stage.table[1].parentEntry, 0);
  releaseSkelegons(stage);

  // Each allocation of the stage in turn: the stage gives up and holds nothing, until the
  // one to fail is past the last it makes.
  std::uint64_t nth = 1;
  for (; nth < 100; ++nth) {
    failAllocation(nth);
    const bool scanned = scanSkelegons(stage);
    failAllocation(0);
    if (scanned) {
      EXPECT_EQ(stage.orderLength, 2);
      releaseSkelegons(stage);
      break;
    }
    EXPECT_EQ(stage.table, nullptr) << nth;
    EXPECT_EQ(stage.order, nullptr) << nth;
    EXPECT_EQ(stage.count, 0) << nth;
  }
  EXPECT_GT(nth, 5u); // the tables, the links and the order each need memory

  // The conversion then issues nothing (no "ClearAllBones": the bones stay) and gives the
  // mesh record back.
  destroyed = 0;
  failAllocation(1);
  convertSkelegons(0x10000000u);
  failAllocation(0);
  EXPECT_TRUE(issued.empty()) << issued.front();
  EXPECT_EQ(destroyed, 1);
  hostServices = {};
}
