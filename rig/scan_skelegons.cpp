#include <new>
#include <unordered_map>
#include <vector>

#include "rig/skelegon_table.h"

std::int32_t skelegonCount = 0;
std::int32_t fillIndex = 0;
SkelegonEntry *skelegonTable = nullptr;
std::int32_t *skelegonOrder = nullptr;
std::int32_t orderLength = 0;

namespace {

// An absent tag and an empty one both count as none.
bool isEmpty(const char *tag) {
  return tag == nullptr || *tag == '\0';
}

bool isSkelegon(MeshHolder &holder, LWPolID polygon) {
  LWMeshInfo *mesh = holder.mesh;
  return mesh->polType(mesh, polygon) == LWPOLTYPE_BONE && mesh->polSize(mesh, polygon) == 2;
}

// Children of each entry in scan order: childList[childStart[e] .. childStart[e + 1]).
struct Children {
  std::vector<std::int32_t> start;
  std::vector<std::int32_t> list;
};

Children indexChildren() {
  Children children;
  const auto count = static_cast<std::size_t>(skelegonCount);
  children.start.assign(count + 1, 0);
  for (std::size_t e = 0; e < count; ++e) {
    if (skelegonTable[e].parentEntry >= 0) {
      ++children.start[static_cast<std::size_t>(skelegonTable[e].parentEntry) + 1];
    }
  }
  for (std::size_t i = 1; i <= count; ++i) {
    children.start[i] += children.start[i - 1];
  }
  children.list.resize(static_cast<std::size_t>(children.start[count]));
  std::vector<std::int32_t> next(children.start.begin(), children.start.end() - 1);
  for (std::size_t e = 0; e < count; ++e) {
    const std::int32_t parent = skelegonTable[e].parentEntry;
    if (parent >= 0) {
      children.list[static_cast<std::size_t>(next[static_cast<std::size_t>(parent)]++)] =
          static_cast<std::int32_t>(e);
    }
  }
  return children;
}

// Places an entry and then, depth first, those of its descendants not yet placed.
void orderSkelegon(std::int32_t root, const Children &children, std::vector<bool> &placed) {
  std::vector<std::int32_t> stack{root};
  while (!stack.empty()) {
    const std::int32_t e = stack.back();
    stack.pop_back();
    if (placed[static_cast<std::size_t>(e)]) {
      continue;
    }
    placed[static_cast<std::size_t>(e)] = true;
    skelegonOrder[fillIndex++] = e;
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
  if (isSkelegon(*static_cast<MeshHolder *>(data), polygon)) {
    ++skelegonCount;
  }
  return 0;
}

std::int32_t LWCALL fillSkelegon(void *data, LWPolID polygon) {
  MeshHolder &holder = *static_cast<MeshHolder *>(data);
  // A host that hands out more skelegons the second time gets no writes past the table.
  if (!isSkelegon(holder, polygon) || fillIndex >= skelegonCount) {
    return 0;
  }
  LWMeshInfo *mesh = holder.mesh;
  SkelegonEntry &entry = skelegonTable[fillIndex];
  entry.polygon = polygon;
  entry.basePoint = mesh->polVertex(mesh, polygon, 0);
  entry.tipPoint = mesh->polVertex(mesh, polygon, 1);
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
  ++fillIndex;
  return 0;
}

void linkSkelegons() {
  // The last entry in scan order that ends at a point is the parent of those starting there.
  std::unordered_map<LWPntID, std::int32_t> lastEndingAt;
  lastEndingAt.reserve(static_cast<std::size_t>(skelegonCount));
  for (std::int32_t e = 0; e < skelegonCount; ++e) {
    lastEndingAt[skelegonTable[e].tipPoint] = e;
  }
  for (std::int32_t e = 0; e < skelegonCount; ++e) {
    const auto found = lastEndingAt.find(skelegonTable[e].basePoint);
    if (found != lastEndingAt.end()) {
      skelegonTable[e].parentEntry = found->second;
    }
  }
}

void orderSkelegons() {
  const Children children = indexChildren();
  std::vector<bool> placed(static_cast<std::size_t>(skelegonCount), false);
  fillIndex = 0;
  for (std::int32_t e = 0; e < skelegonCount; ++e) {
    if (skelegonTable[e].parentEntry < 0) {
      orderSkelegon(e, children, placed);
    }
  }
  // What is left hangs on closed loops of links, which no root reaches. Each loop is broken
  // at its member first in scan order, so that every skelegon becomes a bone and each loop
  // loses one link. Every ancestor of an unplaced entry is unplaced, so each walk up is new.
  std::vector<std::int32_t> seenFrom(static_cast<std::size_t>(skelegonCount), -1);
  for (std::int32_t e = 0; e < skelegonCount; ++e) {
    if (placed[static_cast<std::size_t>(e)]) {
      continue;
    }
    std::int32_t walker = e;
    while (seenFrom[static_cast<std::size_t>(walker)] != e) {
      seenFrom[static_cast<std::size_t>(walker)] = e;
      walker = skelegonTable[walker].parentEntry;
    }
    std::int32_t first = walker;
    for (std::int32_t member = skelegonTable[walker].parentEntry; member != walker;
         member = skelegonTable[member].parentEntry) {
      if (member < first) {
        first = member;
      }
    }
    skelegonTable[first].parentEntry = -1;
    orderSkelegon(first, children, placed);
  }
  orderLength = fillIndex;
}

bool scanSkelegons(MeshHolder &holder) {
  LWMeshInfo *mesh = holder.mesh;
  skelegonCount = 0;
  mesh->scanPolys(mesh, countSkelegon, &holder);
  skelegonTable = new (std::nothrow) SkelegonEntry[static_cast<std::size_t>(skelegonCount)];
  skelegonOrder = new (std::nothrow) std::int32_t[static_cast<std::size_t>(skelegonCount)];
  if (skelegonTable == nullptr || skelegonOrder == nullptr) {
    releaseSkelegons();
    return false;
  }
  fillIndex = 0;
  mesh->scanPolys(mesh, fillSkelegon, &holder);
  // Entries the second pass did not reach are dropped rather than converted unfilled.
  skelegonCount = fillIndex;
  linkSkelegons();
  orderSkelegons();
  return true;
}

void releaseSkelegons() {
  delete[] skelegonTable;
  skelegonTable = nullptr;
  delete[] skelegonOrder;
  skelegonOrder = nullptr;
  skelegonCount = 0;
  orderLength = 0;
}

void releaseMeshHolder(MeshHolder &holder) {
  if (holder.mesh != nullptr && holder.mesh->destroy != nullptr) {
    holder.mesh->destroy(holder.mesh);
  }
  holder.mesh = nullptr;
}
