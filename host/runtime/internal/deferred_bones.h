#ifndef PELLION2_HOST_RUNTIME_INTERNAL_DEFERRED_BONES_H
#define PELLION2_HOST_RUNTIME_INTERNAL_DEFERRED_BONES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/model/scene.h"

namespace standin {

// Bones deleted during a run and not yet taken out of their object's list. Taking them out
// renumbers every bone after them, so a host that deletes many bones one command at a time
// leaves it to the next reader of the list; meanwhile every ID answered is that of the
// renumbered scene. Every conversion between handles and IDs in a run goes through here.
class DeferredBones {
public:
  void remove(Scene &s, Handle bone); // a live bone: deleted, still listed
  // Takes the object's deleted bones out of its list: before the list or a bone's index
  // field is read, or a bone added.
  void settle(Scene &s, Handle object);
  void settleAll(Scene &s); // before the scene leaves the host
  std::size_t pending(Handle object) const;

  // As the scene's own, with the deleted bones already taken out.
  ItemId idOf(const Scene &s, Handle h) const;
  Handle find(const Scene &s, ItemId id) const;
  std::size_t boneCount(const Scene &s, Handle object) const;

private:
  const std::vector<std::int32_t> *deletedOf(Handle object) const; // null when none
  // By object handle, the positions in its list of its deleted bones, ascending.
  std::vector<std::vector<std::int32_t>> deleted_;
  std::vector<Handle> objects_; // those with deleted bones listed
};

} // namespace standin

#endif
