// The scene model: handles, derived IDs, transforms and bone deletion.
#include "host/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "host/portable_math.h"

namespace standin {

namespace {

// The top four bits of an object, light or camera ID name its kind, and the low 28 bits hold its
// index in that kind's list. idOf adds the base and find splits it off again, so the two must
// change together.
constexpr ItemId kObjectBase = 0x10000000u;
constexpr ItemId kLightBase = 0x20000000u;
constexpr ItemId kCameraBase = 0x30000000u;
// Marks a bone ID, which holds the bone's index in bits 16 to 29 and its object's index in bits 0
// to 15: bone 3 of object 2 is 0x40030002.
constexpr ItemId kBoneBit = 0x40000000u;
// Bone IDs carry only the low 16 bits of their object's ID, so more objects than this
// would give two bones the same ID.
constexpr std::size_t kMaxObjects = 0x10000;

constexpr double kDegree = std::numbers::pi / 180.0;

// The product is built in r before it is copied, so out may be the same array as a or b.
void multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

Vec3 apply(const double m[3][3], const Vec3 &v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Multiplies by the transpose, which for a pure rotation is also the inverse: a world direction
// comes back in the axes of the frame m.
Vec3 applyTransposed(const double m[3][3], const Vec3 &v) {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

} // namespace

// The position is turned by the parent alone, and the item's own rotation stands on the right of
// the product. localFrom undoes exactly this, so a change of order here must be matched there.
Frame composeFrame(const Frame &parent, const Vec3 &position, const Vec3 &rotation) {
  double r[3][3];
  rotationMatrix(rotation, r);
  Frame f;
  multiply(parent.rot, r, f.rot);
  const Vec3 t = apply(parent.rot, position);
  f.pos = {parent.pos.x + t.x, parent.pos.y + t.y, parent.pos.z + t.z};
  return f;
}

// Angles are in degrees: x turns about the y axis, y about the x axis and z about the z axis. The
// product Ry * Rx * Rz applies z to a vector first and x last. decomposeRotation reads its
// formulas off this product, so the order cannot change here alone.
void rotationMatrix(const Vec3 &hpb, double out[3][3]) {
  const double h = hpb.x * kDegree, p = hpb.y * kDegree, b = hpb.z * kDegree;
  const double ch = pmath::cos(h), sh = pmath::sin(h), cp = pmath::cos(p), sp = pmath::sin(p),
               cb = pmath::cos(b), sb = pmath::sin(b);
  const double ry[3][3] = {{ch, 0, sh}, {0, 1, 0}, {-sh, 0, ch}};
  const double rx[3][3] = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
  const double rz[3][3] = {{cb, -sb, 0}, {sb, cb, 0}, {0, 0, 1}};
  double yx[3][3];
  multiply(ry, rx, yx);
  multiply(yx, rz, out);
}

// Inverse of rotationMatrix. In its product, [1][2] is -sin p, [0][2] and [2][2] are sin h and cos
// h times cos p, and [1][0] and [1][1] are sin b and cos b times cos p. While cos p is above zero,
// atan2 of each pair gives the angle.
Vec3 decomposeRotation(const double m[3][3]) {
  const double s = std::clamp(-m[1][2], -1.0, 1.0);
  // cos(pitch) from the matrix itself: near a pitch of 90 degrees, asin of a sine that
  // rounding left just below 1 is 1e-8 short of it, and heading and bank read from
  // entries that are only rounding noise would turn the item.
  const double c = std::sqrt(m[0][2] * m[0][2] + m[2][2] * m[2][2]);
  // c is a square root, so it is not negative, and the pitch stays between -90 and 90 degrees.
  const double p = pmath::atan2(s, c);
  double h, b;
  if (c > 1e-9) {
    h = pmath::atan2(m[0][2], m[2][2]);
    b = pmath::atan2(m[1][0], m[1][1]);
  } else {
    // With the pitch at 90 degrees up or down, heading and bank turn about the same axis and
    // cannot be told apart. Bank becomes 0 and the heading takes the whole turn: 30, 90, 10 comes
    // back as 20, 90, 0, which gives the same matrix.
    b = 0.0;
    h = s > 0 ? pmath::atan2(m[0][1], m[0][0]) : pmath::atan2(-m[0][1], m[0][0]);
  }
  return {h / kDegree, p / kDegree, b / kDegree};
}

// Packs the first four characters, the first in the highest byte, and pads shorter text with
// spaces: "AB" gives 0x41422020. Null gives 0.
std::uint32_t fourCC(const char *text) {
  if (text == nullptr)
    return 0;
  std::uint32_t code = 0;
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    // Once the terminator is met, text is not read again, since what follows may lie outside the
    // string.
    if (!ended && text[i] == '\0')
      ended = true;
    const unsigned char c = ended ? ' ' : static_cast<unsigned char>(text[i]);
    code = (code << 8) | c;
  }
  return code;
}

// Reads the highest byte first, as fourCC packs it. The padding stays: 0x41422020 gives "AB" and
// two spaces.
std::string fourCCText(std::uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i)
    s[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

// ---------------------------------------------------------------- adding

Handle Scene::addObject(const std::string &name, std::optional<Mesh> mesh) {
  if (objects.size() >= kMaxObjects)
    throw std::length_error("a scene holds at most 65536 objects");
  Item item;
  item.type = ItemType::Object;
  item.name = name;
  item.mesh = std::move(mesh);
  // The index is the place in objects, the handle the place in items; both are read before the
  // pushes that fill those places.
  item.index = static_cast<std::int32_t>(objects.size());
  const Handle h = static_cast<Handle>(items.size());
  items.push_back(std::move(item));
  objects.push_back(h);
  return h;
}

namespace {

// A light or camera at the end of its list; its index is its place there.
Handle appendItem(Scene &scene, ItemType type, const std::string &name, std::vector<Handle> &list) {
  Item item;
  item.type = type;
  item.name = name;
  item.index = static_cast<std::int32_t>(list.size());
  const Handle h = static_cast<Handle>(scene.items.size());
  scene.items.push_back(std::move(item));
  list.push_back(h);
  return h;
}

} // namespace

Handle Scene::addLight(const std::string &name) {
  return appendItem(*this, ItemType::Light, name, lights);
}

Handle Scene::addCamera(const std::string &name) {
  return appendItem(*this, ItemType::Camera, name, cameras);
}

Handle Scene::addBone(Handle object, const std::string &name, bool active) {
  if (object < 0 || object >= static_cast<Handle>(items.size()) || !items[object].alive ||
      items[object].type != ItemType::Object)
    throw std::invalid_argument("addBone: not an object");
  // Pending deletions are squeezed out first, so that the list's size is the new bone's true index
  // and dead bones do not count against the limit.
  settleBones(object);
  if (items[object].bones.size() >= static_cast<std::size_t>(kMaxBonesPerObject))
    throw std::length_error("an object holds at most 16384 bones");
  Item item;
  item.type = ItemType::Bone;
  item.name = name;
  item.object = object;
  item.active = active;
  item.index = static_cast<std::int32_t>(items[object].bones.size());
  const Handle h = static_cast<Handle>(items.size());
  items.push_back(std::move(item));
  // The push above may have moved the items, so the object is looked up again by handle; a
  // reference taken earlier could dangle.
  items[object].bones.push_back(h);
  return h;
}

// ---------------------------------------------------------------- IDs

ItemId Scene::idOf(Handle h) const {
  // 0 stands for no ID. The bases and the bone bit are non-zero, so no live item gets it.
  if (h < 0 || h >= static_cast<Handle>(items.size()))
    return 0;
  const Item &item = items[h];
  if (!item.alive)
    return 0;
  auto index = static_cast<ItemId>(item.index);
  if (item.type == ItemType::Bone) {
    // A bone whose deletion is pending still fills its place in the list, so the index drops by
    // the pending positions before it. With 1 and 3 pending, the bone at position 5 gets index 3.
    // The search needs deletedBones in ascending order.
    const std::vector<std::int32_t> &deleted = items[item.object].deletedBones;
    index -= static_cast<ItemId>(std::lower_bound(deleted.begin(), deleted.end(), item.index) -
                                 deleted.begin());
  }
  switch (item.type) {
  case ItemType::Object:
    return kObjectBase + index;
  case ItemType::Light:
    return kLightBase + index;
  case ItemType::Camera:
    return kCameraBase + index;
  case ItemType::Bone:
    return kBoneBit | (index << 16) | (idOf(item.object) & 0xFFFFu);
  }
  return 0;
}

Handle Scene::find(ItemId id) const {
  Handle h = kNoItem;
  if (id & kBoneBit) {
    const ItemId objectIndex = id & 0xFFFFu;
    const ItemId boneIndex = (id >> 16) & 0x3FFFu;
    if (objectIndex < objects.size()) {
      const Item &object = items[objects[objectIndex]];
      // The position of the live bone with that index: past k pending deletions, where k
      // counts those standing at or before it (deleted[j] - j grows with j).
      const std::vector<std::int32_t> &deleted = object.deletedBones;
      // The reverse of idOf's count. With 1 and 3 pending and index 3, both 1 - 0 and 3 - 1 are at
      // most 3, so low ends at 2 and the position is 5.
      std::size_t low = 0, high = deleted.size();
      while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (static_cast<ItemId>(deleted[mid]) - mid <= boneIndex)
          low = mid + 1;
        else
          high = mid;
      }
      const std::size_t position = boneIndex + low;
      if (position < object.bones.size())
        h = object.bones[position];
    }
  } else {
    const ItemId base = id & 0xF0000000u;
    const ItemId index = id & 0x0FFFFFFFu;
    const std::vector<Handle> *list = base == kObjectBase   ? &objects
                                      : base == kLightBase  ? &lights
                                      : base == kCameraBase ? &cameras
                                                            : nullptr;
    if (list != nullptr && index < list->size())
      h = (*list)[index];
  }
  // Re-deriving rejects IDs with stray bits set.
  return h != kNoItem && idOf(h) == id ? h : kNoItem;
}

Handle Scene::objectOf(Handle h) const {
  if (h < 0 || h >= static_cast<Handle>(items.size()) || !items[h].alive)
    return kNoItem;
  if (items[h].type == ItemType::Object)
    return h;
  if (items[h].type == ItemType::Bone)
    return items[h].object;
  // Lights and cameras belong to no object.
  return kNoItem;
}

Handle Scene::effectiveParent(Handle h) const {
  if (h < 0 || h >= static_cast<Handle>(items.size()))
    return kNoItem;
  const Item &item = items[h];
  // A parent is returned even when it is dead; survivingParent and deleteBones need to climb
  // through dead bones.
  if (item.parent != kNoItem)
    return item.parent;
  return item.type == ItemType::Bone ? item.object : kNoItem;
}

Handle Scene::survivingParent(Handle h) const {
  // A dead bone without a parent of its own leads on to its object, so the climb does not stop at
  // the bones.
  Handle p = effectiveParent(h);
  while (p != kNoItem && !items[p].alive)
    p = effectiveParent(p);
  return p;
}

bool Scene::isSelected(Handle h) const {
  return std::find(selection.begin(), selection.end(), h) != selection.end();
}

// ---------------------------------------------------------------- transforms

Frame Scene::world(Handle h) const {
  // Iterative, so that a long bone chain cannot exhaust the stack.
  std::vector<Handle> chain;
  for (Handle a = h; a != kNoItem; a = effectiveParent(a)) {
    chain.push_back(a);
    // A chain without repeats cannot hold more entries than there are items, so a longer one
    // proves a loop and ends a climb that would not end by itself.
    if (chain.size() > items.size())
      throw std::logic_error("parent links form a loop");
  }
  Frame f;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    f = composeFrame(f, items[*it].position, items[*it].rotation);
  return f;
}

Vec3 Scene::worldPosition(Handle h) const {
  return world(h).pos;
}

Vec3 Scene::tipWorldPosition(Handle bone) const {
  const Frame f = world(bone);
  // The tip lies restLength along the bone's own z axis, so the offset is turned by the bone's
  // world rotation.
  const Vec3 t = apply(f.rot, Vec3{0, 0, items[bone].restLength});
  return {f.pos.x + t.x, f.pos.y + t.y, f.pos.z + t.z};
}

namespace {

// The local frame that puts an item at itemWorld under a parent at parentWorld.
Frame localFrom(const Frame &parentWorld, const Frame &itemWorld) {
  // Undoes composeFrame by multiplying with the parent's transposed rotation. Under a parent at
  // (1, 0, 0) with heading 90, an item at (3, 0, 0) is offset by (2, 0, 0) and gets the local
  // position (0, 0, 2).
  Frame f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      f.rot[i][j] = parentWorld.rot[0][i] * itemWorld.rot[0][j] +
                    parentWorld.rot[1][i] * itemWorld.rot[1][j] +
                    parentWorld.rot[2][i] * itemWorld.rot[2][j];
  f.pos = applyTransposed(parentWorld.rot, Vec3{itemWorld.pos.x - parentWorld.pos.x,
                                                itemWorld.pos.y - parentWorld.pos.y,
                                                itemWorld.pos.z - parentWorld.pos.z});
  return f;
}

void placeUnder(Item &item, Handle parent, const Frame &parentWorld, const Frame &itemWorld) {
  // A bone directly under its own object is stored with no parent, which effectiveParent reads as
  // the object.
  if (item.type == ItemType::Bone && parent == item.object)
    parent = kNoItem;
  item.parent = parent;
  const Frame local = localFrom(parentWorld, itemWorld);
  item.position = local.pos;
  item.rotation = decomposeRotation(local.rot);
}

} // namespace

void Scene::setParentKeepingWorld(Handle h, Handle parent, const Frame &parentWorld,
                                  const Frame &itemWorld) {
  // parentWorld must be the world of the effective parent, which for a bone given kNoItem is its
  // object; with another frame the item would move.
  placeUnder(items[h], parent, parentWorld, itemWorld);
}

void Scene::setParentKeepingWorld(Handle h, Handle parent) {
  // Taken before the link changes, because world climbs through the current parent.
  const Frame itemWorld = world(h);
  Handle effective = parent;
  if (effective == kNoItem && items[h].type == ItemType::Bone)
    effective = items[h].object;
  const Frame parentWorld = effective == kNoItem ? Frame{} : world(effective);
  placeUnder(items[h], parent, parentWorld, itemWorld);
}

// ---------------------------------------------------------------- deleting

void Scene::deleteBones(const std::vector<Handle> &bones) {
  // Marking as we go also drops repeats.
  std::vector<Handle> doomed;
  for (Handle b : bones)
    if (b >= 0 && b < static_cast<Handle>(items.size()) && items[b].alive &&
        items[b].type == ItemType::Bone) {
      items[b].alive = false;
      doomed.push_back(b);
    }
  if (doomed.empty())
    return;
  // A survivor whose parent is dying, with its nearest live ancestor and the old world frames of
  // both.
  struct Orphan {
    Handle item;
    Handle parent;
    Frame world, parentWorld;
  };
  // Every world is taken before anything changes: the survivors keep theirs, so the old
  // world of a new parent is also its new one.
  std::vector<Orphan> orphans;
  for (Handle h = 0; h < static_cast<Handle>(items.size()); ++h) {
    Item &item = items[h];
    if (!item.alive)
      continue;
    // A goal is dropped, not passed on to an ancestor as a parent is.
    if (item.goal != kNoItem && !items[item.goal].alive)
      item.goal = kNoItem;
    // A bone with no explicit parent hangs from its object, which is not deleted here, so it needs
    // no new place. The dead bones keep their links and transforms, so world can still climb
    // through them.
    if (item.parent != kNoItem && !items[item.parent].alive) {
      const Handle parent = survivingParent(h);
      orphans.push_back({h, parent, world(h), parent == kNoItem ? Frame{} : world(parent)});
    }
  }
  for (const Orphan &o : orphans)
    placeUnder(items[o.item], o.parent, o.parentWorld, o.world);

  // Renumber what follows each deleted bone in its object (pending deletions go too).
  std::vector<Handle> touchedObjects;
  for (Handle b : doomed)
    if (std::find(touchedObjects.begin(), touchedObjects.end(), items[b].object) ==
        touchedObjects.end())
      touchedObjects.push_back(items[b].object);
  for (Handle o : touchedObjects) {
    std::vector<Handle> &list = items[o].bones;
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!items[list[i]].alive)
        continue;
      // Live bones close up in their old order: of a, b, c, d without b, c moves from 2 to 1 and d
      // from 3 to 2.
      items[list[i]].index = static_cast<std::int32_t>(out);
      list[out++] = list[i];
    }
    list.resize(out);
    // These positions referred to the old list; left in place, they would make idOf lower the new
    // indexes again.
    items[o].deletedBones.clear();
  }

  // The dead items stay in items, so that handles keep their meaning, but the selection and the
  // current item must not refer to them.
  std::erase_if(selection, [&](Handle h) { return !items[h].alive; });
  if (current != kNoItem && !items[current].alive)
    current = kNoItem;
}

void Scene::settleBones(Handle object) {
  Item &o = items[object];
  if (o.deletedBones.empty())
    return;
  std::vector<Handle> &list = o.bones;
  // Bones before the first pending position are already in place. With 1 and 3 pending in a list
  // of five, the bones at 2 and 4 move to 1 and 2, and the list shrinks to three.
  std::size_t out = static_cast<std::size_t>(o.deletedBones.front());
  for (std::size_t i = out; i < list.size(); ++i) {
    if (!items[list[i]].alive)
      continue;
    items[list[i]].index = static_cast<std::int32_t>(out);
    list[out++] = list[i];
  }
  list.resize(out);
  o.deletedBones.clear();
}

void Scene::settleAllBones() {
  for (Handle o : objects)
    settleBones(o);
}

std::size_t Scene::boneCount(Handle object) const {
  // Holds while deletedBones names each dead bone still in the list exactly once.
  return items[object].bones.size() - items[object].deletedBones.size();
}

} // namespace standin
