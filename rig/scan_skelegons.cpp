#include <algorithm>
#include <new>

#include "host_access/buffer.h"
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

// Children of each entry in scan order: list[start[e] .. start[e + 1]).
struct Children {
  Buffer<std::int32_t> start;
  Buffer<std::int32_t> list;
};

bool indexChildren(const SkelegonStage &stage, Children &children) {
  const auto count = static_cast<std::size_t>(stage.count);
  Buffer<std::int32_t> next;
  if (!children.start.resize(count + 1, 0) || !next.resize(count)) {
    return false;
  }
  for (std::size_t e = 0; e < count; ++e) {
    if (stage.table[e].parentEntry >= 0) {
      ++children.start[static_cast<std::size_t>(stage.table[e].parentEntry) + 1];
    }
  }
  for (std::size_t i = 1; i <= count; ++i) {
    children.start[i] += children.start[i - 1];
  }
  if (!children.list.resize(static_cast<std::size_t>(children.start[count]))) {
    return false;
  }
  for (std::size_t e = 0; e < count; ++e) {
    next[e] = children.start[e];
  }
  for (std::size_t e = 0; e < count; ++e) {
    const std::int32_t parent = stage.table[e].parentEntry;
    if (parent >= 0) {
      children.list[static_cast<std::size_t>(next[static_cast<std::size_t>(parent)]++)] =
          static_cast<std::int32_t>(e);
    }
  }
  return true;
}

// Places an entry and then, depth first, those of its descendants not yet placed. Each
// entry is pushed once at most, so a stack with room for every entry never grows.
void orderSkelegon(SkelegonStage &stage, std::int32_t root, const Children &children,
                   Buffer<std::uint8_t> &placed, Buffer<std::int32_t> &stack) {
  stack.clear();
  stack.push(root);
  while (!stack.empty()) {
    const std::int32_t e = stack.back();
    stack.pop();
    if (placed[static_cast<std::size_t>(e)] != 0) {
      continue;
    }
    placed[static_cast<std::size_t>(e)] = 1;
    stage.order[stage.fillIndex++] = e;
    const std::int32_t *begin = children.list.data() + children.start[static_cast<std::size_t>(e)];
    const std::int32_t *end =
        children.list.data() + children.start[static_cast<std::size_t>(e) + 1];
    for (const std::int32_t *child = end; child != begin;) {
      --child;
      if (placed[static_cast<std::size_t>(*child)] == 0) {
        stack.push(*child);
      }
    }
  }
}

// A point and the entry that ends there.
struct Ending {
  LWPntID point;
  std::int32_t entry;
};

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

bool linkSkelegons(SkelegonStage &stage) {
  // The last entry in scan order that ends at a point is the parent of those starting there.
  Buffer<Ending> endings;
  if (!endings.reserve(static_cast<std::size_t>(stage.count))) {
    return false;
  }
  for (std::int32_t e = 0; e < stage.count; ++e) {
    endings.push({stage.table[e].tipPoint, e});
  }
  const auto before = [](const Ending &a, const Ending &b) {
    return a.point != b.point ? a.point < b.point : a.entry < b.entry;
  };
  std::sort(endings.begin(), endings.end(), before);
  for (std::int32_t e = 0; e < stage.count; ++e) {
    const LWPntID base = stage.table[e].basePoint;
    // Past the last ending at the base point; the one before it, if it ends there.
    const Ending *after =
        std::upper_bound(endings.begin(), endings.end(), base,
                         [](LWPntID point, const Ending &x) { return point < x.point; });
    if (after != endings.begin() && (after - 1)->point == base) {
      stage.table[e].parentEntry = (after - 1)->entry;
    }
  }
  return true;
}

bool orderSkelegons(SkelegonStage &stage) {
  Children children;
  Buffer<std::uint8_t> placed;
  Buffer<std::int32_t> stack;
  Buffer<std::int32_t> seenFrom;
  const auto count = static_cast<std::size_t>(stage.count);
  if (!indexChildren(stage, children) || !placed.resize(count, 0) || !stack.reserve(count) ||
      !seenFrom.resize(count, -1)) {
    return false;
  }
  stage.fillIndex = 0;
  for (std::int32_t e = 0; e < stage.count; ++e) {
    if (stage.table[e].parentEntry < 0) {
      orderSkelegon(stage, e, children, placed, stack);
    }
  }
  // What is left hangs on closed loops of links, which no root reaches. Each loop is broken
  // at its member first in scan order, so that every skelegon becomes a bone and each loop
  // loses one link. Every ancestor of an unplaced entry is unplaced, so each walk up is new.
  for (std::int32_t e = 0; e < stage.count; ++e) {
    if (placed[static_cast<std::size_t>(e)] != 0) {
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
    orderSkelegon(stage, first, children, placed, stack);
  }
  stage.orderLength = stage.fillIndex;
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
    releaseSkelegons(stage);
    return false;
  }
  for (std::size_t e = 0; e < count; ++e) {
    new (&stage.table[e]) SkelegonEntry();
  }
  stage.fillIndex = 0;
  mesh->scanPolys(mesh, fillSkelegon, &stage);
  // Entries the second pass did not reach are dropped rather than converted unfilled.
  stage.count = stage.fillIndex;
  if (!linkSkelegons(stage) || !orderSkelegons(stage)) {
    releaseSkelegons(stage);
    return false;
  }
  return true;
}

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
