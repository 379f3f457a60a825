// The scene model: handles, derived IDs, parents and world frames.
#include "host/model/scene.h"

#include <algorithm>
#include <stdexcept>

namespace standin {

// ---------------------------------------------------------------- adding

Handle Scene::addObject(const std::string &name, std::optional<Mesh> mesh) {
  // The limit is checked before anything changes, so a throw leaves items and objects as they
  // were. It also keeps the highest index at 0xFFFF, which still fits the 16 bits a bone's ID has
  // for its object.
  if (objects.size() >= kMaxObjects)
    throw SceneLimitError("a scene holds at most 65536 objects");
  Item item;
  item.type = ItemType::Object;
  item.name = name;
  item.mesh = std::move(mesh);
  item.index = static_cast<std::int32_t>(objects.size());
  // The handle is the item's position in items, so it is taken before the push. The push may move
  // every item: a reference or pointer to an Item does not outlive an addition, a handle does.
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
  // The highest bone index is 0x3FFF, which idOf shifts to 0x3FFF0000, just below kBoneBit. One
  // bone more would run into that bit.
  if (items[object].bones.size() >= static_cast<std::size_t>(kMaxBonesPerObject))
    throw SceneLimitError("an object holds at most 16384 bones");
  Item item;
  item.type = ItemType::Bone;
  item.name = name;
  item.object = object;
  item.active = active;
  item.index = static_cast<std::int32_t>(items[object].bones.size());
  const Handle h = static_cast<Handle>(items.size());
  items.push_back(std::move(item));
  // The object is looked up again by handle, since the push above may have moved it.
  items[object].bones.push_back(h);
  return h;
}

// ---------------------------------------------------------------- IDs

ItemId Scene::idOf(Handle h) const {
  if (h < 0 || h >= static_cast<Handle>(items.size()))
    return 0;
  const Item &item = items[h];
  if (!item.alive)
    return 0;
  const auto index = static_cast<ItemId>(item.index);
  switch (item.type) {
  case ItemType::Object:
    return kObjectBase + index;
  case ItemType::Light:
    return kLightBase + index;
  case ItemType::Camera:
    return kCameraBase + index;
  case ItemType::Bone:
    // Bone 2 of object 3 gives 0x40000000 | 0x00020000 | 0x0003 = 0x40020003. The inner call goes
    // one level deep, because addBone accepts nothing but an object as the owner.
    return kBoneBit | (index << 16) | (idOf(item.object) & 0xFFFFu);
  }
  return 0;
}

Handle Scene::find(ItemId id) const {
  Handle h = kNoItem;
  // The bone bit has to be tested first: a bone index of 0x1000 or more sets bits that would
  // otherwise read as the kind of an object, light or camera.
  if (id & kBoneBit) {
    const ItemId objectIndex = id & 0xFFFFu;
    const ItemId boneIndex = (id >> 16) & 0x3FFFu;
    if (objectIndex < objects.size()) {
      const Item &object = items[objects[objectIndex]];
      if (boneIndex < object.bones.size())
        h = object.bones[boneIndex];
    }
  } else {
    // 0x20000005 splits into kLightBase and 5, the sixth light. An unknown kind leaves list null
    // and h at kNoItem.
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
  return kNoItem;
}

Handle Scene::effectiveParent(Handle h) const {
  if (h < 0 || h >= static_cast<Handle>(items.size()))
    return kNoItem;
  // Deleted items are answered too, unlike in idOf and objectOf, because survivingParent climbs
  // through them.
  const Item &item = items[h];
  if (item.parent != kNoItem)
    return item.parent;
  return item.type == ItemType::Bone ? item.object : kNoItem;
}

std::vector<Handle> Scene::firstParentLoop() const {
  // Each item is walked once: what a walk passed is done, so a later walk stops there.
  std::vector<std::uint8_t> state(items.size(), 0); // 0 new, 1 on this walk, 2 done
  std::vector<Handle> walk;
  for (std::size_t start = 0; start < items.size(); ++start) {
    walk.clear();
    Handle h = static_cast<Handle>(start);
    // The walk ends at the top of a chain, at an item done earlier, or at one from this same walk;
    // the last of these is a loop.
    while (h != kNoItem && state[static_cast<std::size_t>(h)] == 0) {
      state[static_cast<std::size_t>(h)] = 1;
      walk.push_back(h);
      h = effectiveParent(h);
    }
    // With links 0 to 1, 1 to 2 and 2 to 1, the walk from 0 passes 0, 1, 2 and meets 1 again. The
    // result is {1, 2}: item 0 leads into the loop but is not part of it.
    if (h != kNoItem && state[static_cast<std::size_t>(h)] == 1)
      return {std::find(walk.begin(), walk.end(), h), walk.end()};
    for (const Handle w : walk)
      state[static_cast<std::size_t>(w)] = 2;
  }
  return {};
}

// The climb starts above h, so h may itself be deleted. It relies on parent links without a loop,
// since nothing here counts the steps.
Handle Scene::survivingParent(Handle h) const {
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
    // A chain without a loop passes each item at most once, so more links than items proves a
    // loop. Without this test the vector would grow until memory ran out.
    if (chain.size() > items.size())
      throw std::logic_error("parent links form a loop");
  }
  // Composition runs from the root down, each item's local transform applied within the frame
  // built so far; the order matters because rotations do not commute. For kNoItem the chain is
  // empty and the identity frame comes back.
  Frame f;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    f = composeFrame(f, items[*it].position, items[*it].rotation);
  return f;
}

Vec3 Scene::worldPosition(Handle h) const {
  return world(h).pos;
}

Vec3 Scene::tipWorldPosition(Handle bone) const {
  return transformPoint(world(bone), Vec3{0, 0, items[bone].restLength});
}

namespace {

// Stores a bone's own object as kNoItem, so that a root bone has one form whichever way the caller
// named its parent; effectiveParent turns it back into the object. The rotation goes through
// decomposeRotation, so its angles may differ from those stored before while meaning the same
// rotation.
void placeUnder(Item &item, Handle parent, const Frame &parentWorld, const Frame &itemWorld) {
  if (item.type == ItemType::Bone && parent == item.object)
    parent = kNoItem;
  item.parent = parent;
  const Frame local = frameInParent(parentWorld, itemWorld);
  item.position = local.pos;
  item.rotation = decomposeRotation(local.rot);
}

} // namespace

void Scene::setParentKeepingWorld(Handle h, Handle parent, const Frame &parentWorld,
                                  const Frame &itemWorld) {
  placeUnder(items[h], parent, parentWorld, itemWorld);
}

void Scene::setParentKeepingWorld(Handle h, Handle parent) {
  // Both world frames are worked out before placeUnder overwrites the link and local values they
  // are read from. The new parent must not be h or one of its descendants: that would close a
  // loop, and world would throw from then on.
  const Frame itemWorld = world(h);
  Handle effective = parent;
  // A bone without a parent still hangs from its object, so its local values must be relative to
  // the object's frame, not the identity.
  if (effective == kNoItem && items[h].type == ItemType::Bone)
    effective = items[h].object;
  const Frame parentWorld = effective == kNoItem ? Frame{} : world(effective);
  placeUnder(items[h], parent, parentWorld, itemWorld);
}

// ---------------------------------------------------------------- deleting

void Scene::markBoneDead(Handle bone) {
  items[static_cast<std::size_t>(bone)].alive = false;
}

void Scene::removeDeadBones(Handle object) {
  std::vector<Handle> &list = items[object].bones;
  // Bones before the first deleted one keep their places.
  auto out = static_cast<std::size_t>(
      std::find_if(list.begin(), list.end(), [&](Handle b) { return !items[b].alive; }) -
      list.begin());
  // For a list of handles 10, 11, 12, 13 with 11 deleted, out starts at 1; 12 moves to place 1, 13
  // to place 2, and the list shrinks to three. The IDs of 12 and 13 change with their index, while
  // their handles stay. With no deleted bone, out is the list's size and nothing changes.
  for (std::size_t i = out; i < list.size(); ++i) {
    if (!items[list[i]].alive)
      continue;
    items[list[i]].index = static_cast<std::int32_t>(out);
    list[out++] = list[i];
  }
  list.resize(out);
}

std::size_t Scene::boneCount(Handle object) const {
  return items[object].bones.size();
}

} // namespace standin
