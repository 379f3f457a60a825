#ifndef PELLION2_HOST_RUNTIME_INTERNAL_SCENE_INDEX_H
#define PELLION2_HOST_RUNTIME_INTERNAL_SCENE_INDEX_H

#include <vector>

#include "host/model/scene.h"
#include "host/runtime/internal/deferred_bones.h"
#include "host/runtime/internal/world_cache.h"

namespace standin {

// Who links to an item: the items whose parent field names it, and the bones whose goal
// names it. Lists are only ever appended to; an entry counts while the link still holds,
// so a changed link needs no search. With it, deleting a bone costs what links to it
// and the renumbering of its object, not a pass over the scene.
class SceneIndex {
public:
  void rebuild(const Scene &s);
  void linked(Handle h, Handle parent); // the parent field of h now names parent
  void goalSet(Handle bone, Handle goal);
  // Deletes the bones as the host does: each item whose parent was a deleted bone takes
  // the nearest surviving ancestor as its parent, keeping its world transform; goals that
  // named a deleted bone become none. The caller clears the selection first. The bones stay
  // in their object's list until deferred settles it.
  void deleteBones(Scene &s, const std::vector<Handle> &bones, WorldCache &worlds,
                   DeferredBones &deferred);
  // Deletes the bones with everything below them: their child bones, and the nulls and
  // objects parented to any of them, with those objects' bones; later objects renumber at
  // once. Goals that named a deleted item become none.
  void deleteBranches(Scene &s, const std::vector<Handle> &bones, WorldCache &worlds,
                      DeferredBones &deferred);

  // The live items whose parent is h now, as the host walks them: for an object its root
  // bones first; then child bones in their object's order; then objects, lights, cameras.
  std::vector<Handle> childrenOf(const Scene &s, Handle h);

private:
  void fit(std::size_t n);
  std::vector<std::vector<Handle>> children_, goalOf_;
};

} // namespace standin

#endif
