#include <new>
#include <unordered_map>
#include <vector>

#include "rig/skelegon_table.h"

namespace {

// An absent tag and an empty one both count as none.
bool isEmpty(const char *tag) {
  return tag == nullptr || *tag == '\0';
}

bool isSkelegon(const SkelegonStage &stage, LWPolID polygon) {
  LWMeshInfo *mesh = stage.mesh;
  return mesh->polType(mesh, polygon) == LWPOLTYPE_BONE && mesh->polSize(mesh, polygon) == 2;
}

// Children of each entry in scan order: childList[childStart[e] .. childStart[e + 1]).
struct Children {
  std::vector<std::int32_t> start;
  std::vector<std::int32_t> list;
};

Children indexChildren(const SkelegonStage &stage) {
  Children children;
  const auto count = static_cast<std::size_t>(stage.count);
  children.start.assign(count + 1, 0);
  for (std::size_t e = 0; e < count; ++e) {
    if (stage.table[e].parentEntry >= 0) {
      ++children.start[static_cast<std::size_t>(stage.table[e].parentEntry) + 1];
    }
  }
  for (std::size_t i = 1; i <= count; ++i) {
    children.start[i] += children.start[i - 1];
  }
  children.list.resize(static_cast<std::size_t>(children.start[count]));
  std::vector<std::int32_t> next(children.start.begin(), children.start.end() - 1);
  for (std::size_t e = 0; e < count; ++e) {
    const std::int32_t parent = stage.table[e].parentEntry;
    if (parent >= 0) {
      children.list[static_cast<std::size_t>(next[static_cast<std::size_t>(parent)]++)] =
          static_cast<std::int32_t>(e);
    }
  }
  return children;
}

// Places an entry and then, depth first, those of its descendants not yet placed.
void orderSkelegon(SkelegonStage &stage, std::int32_t root, const Children &children,
                   std::vector<bool> &placed) {
  std::vector<std::int32_t> stack{root};
  while (!stack.empty()) {
    const std::int32_t e = stack.back();
    stack.pop_back();
    if (placed[static_cast<std::size_t>(e)]) {
      continue;
    }
    placed[static_cast<std::size_t>(e)] = true;
    stage.order[stage.fillIndex++] = e;
    const auto begin = children.list.begin() + children.start[static_cast<std::size_t>(e)];
    const auto end = children.list.begin() + children.start[static_cast<std::size_t>(e) + 1];
    for (auto child = end; child != begin;) {
      --child;
      if (!placed[static_cast<std::size_t>(*child)]) {
        stack.push_back(*child);
      }
    }
  }
}

} // namespace

std::int32_t LWCALL countSkelegon(void *data, LWPolID polygon) {
  SkelegonStage &stage = *static_cast<SkelegonStage *>(data);
  if (isSkelegon(stage, polygon)) {
    ++stage.count;
  }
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
  float position[3];
  mesh->pntBasePos(mesh, entry.basePoint, position);
  for (int axis = 0; axis < 3; ++axis) {
    entry.basePos[axis] = position[axis];
  }
  mesh->pntBasePos(mesh, entry.tipPoint, position);
  for (int axis = 0; axis < 3; ++axis) {
    entry.tipPos[axis] = position[axis];
  }
  // The host asks the animator for a name it is not given, which would stop the run: a
  // skelegon without a "PART" name takes the "BONE" tag's, where modellers keep it too.
  const char *name = mesh->polTag(mesh, polygon, LWPTAG_PART);
  if (isEmpty(name)) {
    name = mesh->polTag(mesh, polygon, LWPTAG_BONE);
  }
  entry.partName = isEmpty(name) ? kDefaultBoneName : name;
  const char *weightMap = mesh->polTag(mesh, polygon, LWPTAG_BNWT);
  entry.weightMapName = isEmpty(weightMap) ? nullptr : weightMap;
  ++stage.fillIndex;
  return 0;
}

void linkSkelegons(SkelegonStage &stage) {
  // The last entry in scan order that ends at a point is the parent of those starting there.
  std::unordered_map<LWPntID, std::int32_t> lastEndingAt;
  lastEndingAt.reserve(static_cast<std::size_t>(stage.count));
  for (std::int32_t e = 0; e < stage.count; ++e) {
    lastEndingAt[stage.table[e].tipPoint] = e;
  }
  for (std::int32_t e = 0; e < stage.count; ++e) {
    const auto found = lastEndingAt.find(stage.table[e].basePoint);
    if (found != lastEndingAt.end()) {
      stage.table[e].parentEntry = found->second;
    }
  }
}

void orderSkelegons(SkelegonStage &stage) {
  const Children children = indexChildren(stage);
  std::vector<bool> placed(static_cast<std::size_t>(stage.count), false);
  stage.fillIndex = 0;
  for (std::int32_t e = 0; e < stage.count; ++e) {
    if (stage.table[e].parentEntry < 0) {
      orderSkelegon(stage, e, children, placed);
    }
  }
  // What is left hangs on closed loops of links, which no root reaches. Each loop is broken
  // at its member first in scan order, so that every skelegon becomes a bone and each loop
  // loses one link. Every ancestor of an unplaced entry is unplaced, so each walk up is new.
  std::vector<std::int32_t> seenFrom(static_cast<std::size_t>(stage.count), -1);
  for (std::int32_t e = 0; e < stage.count; ++e) {
    if (placed[static_cast<std::size_t>(e)]) {
      continue;
    }
    std::int32_t walker = e;
    while (seenFrom[static_cast<std::size_t>(walker)] != e) {
      seenFrom[static_cast<std::size_t>(walker)] = e;
      walker = stage.table[walker].parentEntry;
    }
    std::int32_t first = walker;
    for (std::int32_t member = stage.table[walker].parentEntry; member != walker;
         member = stage.table[member].parentEntry) {
      if (member < first) {
        first = member;
      }
    }
    stage.table[first].parentEntry = -1;
    orderSkelegon(stage, first, children, placed);
  }
  stage.orderLength = stage.fillIndex;
}

bool scanSkelegons(SkelegonStage &stage) {
  LWMeshInfo *mesh = stage.mesh;
  stage.count = 0;
  mesh->scanPolys(mesh, countSkelegon, &stage);
  stage.table = new (std::nothrow) SkelegonEntry[static_cast<std::size_t>(stage.count)];
  stage.order = new (std::nothrow) std::int32_t[static_cast<std::size_t>(stage.count)];
  if (stage.table == nullptr || stage.order == nullptr) {
    releaseSkelegons(stage);
    return false;
  }
  stage.fillIndex = 0;
  mesh->scanPolys(mesh, fillSkelegon, &stage);
  // Entries the second pass did not reach are dropped rather than converted unfilled.
  stage.count = stage.fillIndex;
  linkSkelegons(stage);
  orderSkelegons(stage);
  return true;
}

void releaseSkelegons(SkelegonStage &stage) {
  delete[] stage.table;
  stage.table = nullptr;
  delete[] stage.order;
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
