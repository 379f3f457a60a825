// Deleted bones left in their objects' lists, and the IDs that account for them.
#include <algorithm>

#include "host/runtime/internal/deferred_bones.h"

namespace standin {

const std::vector<std::int32_t> *DeferredBones::deletedOf(Handle object) const {
  if (object < 0 || static_cast<std::size_t>(object) >= deleted_.size() ||
      deleted_[static_cast<std::size_t>(object)].empty())
    return nullptr;
  return &deleted_[static_cast<std::size_t>(object)];
}

void DeferredBones::remove(Scene &s, Handle bone) {
  const Item &b = s.items[static_cast<std::size_t>(bone)];
  const auto object = static_cast<std::size_t>(b.object);
  s.markBoneDead(bone);
  if (deleted_.size() <= object)
    deleted_.resize(object + 1);
  std::vector<std::int32_t> &deleted = deleted_[object];
  if (deleted.empty())
    objects_.push_back(b.object);
  // The host dumps dummies from the highest index down: each lands at the front.
  deleted.insert(std::upper_bound(deleted.begin(), deleted.end(), b.index), b.index);
}

void DeferredBones::settle(Scene &s, Handle object) {
  if (deletedOf(object) == nullptr)
    return;
  s.removeDeadBones(object);
  deleted_[static_cast<std::size_t>(object)].clear();
  std::erase(objects_, object);
}

void DeferredBones::settleAll(Scene &s) {
  for (Handle object : objects_) {
    s.removeDeadBones(object);
    deleted_[static_cast<std::size_t>(object)].clear();
  }
  objects_.clear();
}

std::size_t DeferredBones::pending(Handle object) const {
  const std::vector<std::int32_t> *deleted = deletedOf(object);
  return deleted == nullptr ? 0 : deleted->size();
}

ItemId DeferredBones::idOf(const Scene &s, Handle h) const {
  const ItemId id = s.idOf(h);
  if (id == 0 || objects_.empty() || s.items[static_cast<std::size_t>(h)].type != ItemType::Bone)
    return id;
  const Item &bone = s.items[static_cast<std::size_t>(h)];
  const std::vector<std::int32_t> *deleted = deletedOf(bone.object);
  if (deleted == nullptr)
    return id;
  // The scene numbers the bone by its position; its index leaves out the deleted before it.
  const auto before =
      std::lower_bound(deleted->begin(), deleted->end(), bone.index) - deleted->begin();
  return id - (static_cast<ItemId>(before) << 16);
}

Handle DeferredBones::find(const Scene &s, ItemId id) const {
  if (objects_.empty() || (id & kBoneBit) == 0)
    return s.find(id);
  const ItemId objectIndex = id & 0xFFFFu;
  if (objectIndex >= s.objects.size())
    return kNoItem;
  const Handle object = s.objects[objectIndex];
  const std::vector<std::int32_t> *deleted = deletedOf(object);
  if (deleted == nullptr)
    return s.find(id);
  // The position of the live bone with that index: past k deleted bones, where k counts
  // those standing at or before it (deleted[j] - j grows with j).
  const ItemId boneIndex = (id >> 16) & 0x3FFFu;
  std::size_t low = 0, high = deleted->size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (static_cast<ItemId>((*deleted)[mid]) - mid <= boneIndex)
      low = mid + 1;
    else
      high = mid;
  }
  const std::size_t position = boneIndex + low;
  const std::vector<Handle> &bones = s.items[static_cast<std::size_t>(object)].bones;
  const Handle h = position < bones.size() ? bones[position] : kNoItem;
  // Re-deriving rejects IDs with stray bits set.
  return h != kNoItem && idOf(s, h) == id ? h : kNoItem;
}

std::size_t DeferredBones::boneCount(const Scene &s, Handle object) const {
  return s.boneCount(object) - pending(object);
}

} // namespace standin
