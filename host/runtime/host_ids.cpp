// Item IDs as the host shows them to the plug-in: the scene's own (deleted bones still
// listed accounted for), or for the bones a counter numbered, the counter's.
#include "host/runtime/internal/host_core.h"

namespace standin {

namespace {

constexpr std::uint32_t kIndexField = 0x3FFFu;

std::uint64_t numberKey(Handle object, std::uint32_t field) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(object)) << 32 | field;
}

} // namespace

ItemId HostCore::idOf(Handle h) const {
  const Scene &s = scene_;
  if (boneNumbers.empty())
    return deferred.idOf(s, h);
  const auto numbered = boneNumbers.find(h);
  const ItemId id = deferred.idOf(s, h);
  if (numbered == boneNumbers.end() || id == 0)
    return id;
  const Item &bone = s.items[static_cast<std::size_t>(h)];
  return kBoneBit | numbered->second << 16 | (deferred.idOf(s, bone.object) & 0xFFFFu);
}

Handle HostCore::find(ItemId id) const {
  const Scene &s = scene_;
  if (boneNumbers.empty())
    return deferred.find(s, id);
  if ((id & kBoneBit) != 0) {
    const ItemId objectIndex = id & 0xFFFFu;
    if (objectIndex < s.objects.size()) {
      const Handle object = s.objects[objectIndex];
      const auto found = bonesByNumber.find(numberKey(object, (id >> 16) & kIndexField));
      if (found != bonesByNumber.end() && idOf(found->second) == id)
        return found->second;
    }
  }
  // A counted bone answers only to its number.
  const Handle h = deferred.find(s, id);
  return h != kNoItem && boneNumbers.count(h) != 0 ? kNoItem : h;
}

void HostCore::numberBone(Handle bone) {
  const Handle object = scene_.items[static_cast<std::size_t>(bone)].object;
  std::uint32_t &given = numbersGivenOut[object];
  // From the top down; an object's 16384 numbers suffice for the bones it can hold at once
  // only while none is reused, so the counter wraps rather than fail.
  const std::uint32_t field = kIndexField - (given++ & kIndexField);
  const auto previous = bonesByNumber.find(numberKey(object, field));
  if (previous != bonesByNumber.end())
    boneNumbers.erase(previous->second);
  boneNumbers[bone] = field;
  bonesByNumber[numberKey(object, field)] = bone;
}

} // namespace standin
