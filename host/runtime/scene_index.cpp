// Deleting bones by what links to them, rather than by a pass over the whole scene (the plain
// reading, which the tests keep as tests/support/delete_bones_oracle.h).
#include <algorithm>

#include "host/runtime/internal/scene_index.h"

namespace standin {

// Keeps, for each item, the handles linked to it as children and the handles that have it as goal,
// so that deletions and child lookups visit linked items instead of the whole scene. An entry is
// not removed when a child moves or a goal changes; readers therefore compare it with the parent
// or goal in the scene before acting on it. rebuild() makes both tables afresh, and linked() and
// goalSet() add later links. The tables share one size, grown here and never shrunk here.
void SceneIndex::fit(std::size_t n) {
  if (children_.size() < n) {
    children_.resize(n);
    goalOf_.resize(n);
  }
}

// Starting from empty lists also drops the outdated and repeated entries that appending leaves
// behind.
void SceneIndex::rebuild(const Scene &s) {
  children_.assign(s.items.size(), {});
  goalOf_.assign(s.items.size(), {});
  for (Handle h = 0; h < static_cast<Handle>(s.items.size()); ++h) {
    const Item &i = s.items[h];
    if (!i.alive)
      continue;
    if (i.parent != kNoItem)
      children_[i.parent].push_back(h);
    if (i.goal != kNoItem)
      goalOf_[i.goal].push_back(h);
  }
}

void SceneIndex::linked(Handle h, Handle parent) {
  if (parent == kNoItem)
    return;
  // Both handles must fit: linking child 7 to parent 3 needs 8 entries.
  fit(static_cast<std::size_t>(std::max(h, parent)) + 1);
  children_[parent].push_back(h);
}

void SceneIndex::goalSet(Handle bone, Handle goal) {
  if (goal == kNoItem)
    return;
  fit(static_cast<std::size_t>(std::max(bone, goal)) + 1);
  goalOf_[goal].push_back(bone);
}

void SceneIndex::deleteBones(Scene &s, const std::vector<Handle> &bones, WorldCache &worlds,
                             DeferredBones &deferred) {
  fit(s.items.size());
  std::vector<Handle> doomed;
  for (Handle b : bones)
    if (b >= 0 && b < static_cast<Handle>(s.items.size()) && s.items[b].alive &&
        s.items[b].type == ItemType::Bone) {
      deferred.remove(s, b);
      doomed.push_back(b);
    }
  if (doomed.empty())
    return;

  struct Orphan {
    Handle item;
    Handle parent;
    Frame world, parentWorld;
  };
  // Every world is taken before anything changes, so that no orphan's world is read through a
  // parent already moved.
  std::vector<Orphan> orphans;
  // Children are found through the links, and a child that has since moved fails the parent test.
  // Goals pointing at a deleted bone are cleared in the same pass.
  for (Handle d : doomed) {
    for (Handle c : children_[d])
      if (s.items[c].alive && s.items[c].parent == d) {
        const Handle parent = s.survivingParent(c);
        orphans.push_back(
            {c, parent, worlds.world(s, c), parent == kNoItem ? Frame{} : worlds.world(s, parent)});
      }
    for (Handle b : goalOf_[d])
      if (s.items[b].alive && s.items[b].goal == d)
        s.items[b].goal = kNoItem;
  }
  for (const Orphan &o : orphans) {
    // The old parent has to be read before the move, since the world cache is told both the old
    // and the new one.
    const Handle before = s.effectiveParent(o.item);
    s.setParentKeepingWorld(o.item, o.parent, o.parentWorld, o.world);
    linked(o.item, s.items[o.item].parent);
    worlds.reparented(before, s.effectiveParent(o.item));
  }
  for (Handle d : doomed) {
    worlds.reparented(s.effectiveParent(d), kNoItem);
    children_[d].clear();
    goalOf_[d].clear();
  }

  worlds.dropAll();
}

void SceneIndex::deleteBranches(Scene &s, const std::vector<Handle> &bones, WorldCache &worlds,
                                DeferredBones &deferred) {
  fit(s.items.size());
  std::vector<Handle> doomedBones, doomedObjects;
  std::vector<std::uint8_t> seen(s.items.size(), 0);
  std::vector<Handle> stack;
  for (Handle b : bones)
    if (b >= 0 && b < static_cast<Handle>(s.items.size()) && s.items[b].alive &&
        s.items[b].type == ItemType::Bone)
      stack.push_back(b);
  // Walks down with an explicit stack. A bone can be reached both through its object's bone list
  // and through its parent's links, so seen keeps it from being collected twice.
  while (!stack.empty()) {
    const Handle h = stack.back();
    stack.pop_back();
    if (seen[h] != 0 || !s.items[h].alive)
      continue;
    seen[h] = 1;
    Item &item = s.items[h];
    if (item.type == ItemType::Bone)
      doomedBones.push_back(h);
    else
      doomedObjects.push_back(h);
    if (item.type == ItemType::Object)
      for (Handle b : item.bones)
        stack.push_back(b);
    for (Handle c : children_[h])
      if (s.items[c].parent == h)
        stack.push_back(c);
  }
  // Items other than bones first, so that the bones' deletion finds none of them to move.
  for (Handle o : doomedObjects) {
    s.items[o].alive = false;
    for (Handle b : goalOf_[o])
      if (s.items[b].alive && s.items[b].goal == o)
        s.items[b].goal = kNoItem;
    children_[o].clear();
    goalOf_[o].clear();
  }
  for (std::vector<Handle> *list : {&s.objects, &s.lights, &s.cameras}) {
    const auto before = list->size();
    // Positions are renumbered after a removal because an item's index must match its place in the
    // list: if handles 4, 7, 9 lose 7, handle 9 goes from index 2 to 1.
    std::erase_if(*list, [&](Handle h) { return !s.items[h].alive; });
    if (list->size() != before)
      for (std::size_t i = 0; i < list->size(); ++i)
        s.items[(*list)[i]].index = static_cast<std::int32_t>(i);
  }
  deleteBones(s, doomedBones, worlds, deferred);
  worlds.dropAll();
}

std::vector<Handle> SceneIndex::childrenOf(const Scene &s, Handle h) {
  std::vector<Handle> found;
  if (h < 0 || h >= static_cast<Handle>(s.items.size()) || !s.items[h].alive)
    return found;
  fit(s.items.size());
  if (s.items[h].type == ItemType::Object)
    for (Handle b : s.items[h].bones)
      if (s.items[b].alive && s.items[b].parent == kNoItem)
        found.push_back(b);
  // Root bones keep the order of the object's bone list; only what follows this position is sorted
  // and freed of repeats.
  const std::size_t roots = found.size();
  for (Handle c : children_[h])
    if (s.items[c].alive && s.items[c].parent == h)
      found.push_back(c);
  // Links are only appended, so a child linked twice stands twice.
  const auto rank = [&](Handle c) {
    const Item &i = s.items[c];
    // The -1 puts bones ahead of types numbered from 0; within a type the index decides.
    return std::pair(i.type == ItemType::Bone ? -1 : static_cast<int>(i.type), i.index);
  };
  std::sort(found.begin() + static_cast<std::ptrdiff_t>(roots), found.end(),
            [&](Handle a, Handle b) { return rank(a) < rank(b); });
  found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(roots), found.end()),
              found.end());
  return found;
}

} // namespace standin
