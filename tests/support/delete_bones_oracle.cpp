#include "tests/support/delete_bones_oracle.h"

#include <algorithm>

namespace testkit {

using namespace standin;

void oracleDeleteBones(Scene &scene, const std::vector<Handle> &bones) {
  std::vector<Item> &items = scene.items;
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
    if (item.goal != kNoItem && !items[item.goal].alive)
      item.goal = kNoItem;
    if (item.parent != kNoItem && !items[item.parent].alive) {
      const Handle parent = scene.survivingParent(h);
      orphans.push_back(
          {h, parent, scene.world(h), parent == kNoItem ? Frame{} : scene.world(parent)});
    }
  }
  for (const Orphan &o : orphans)
    scene.setParentKeepingWorld(o.item, o.parent, o.parentWorld, o.world);

  // Renumber what follows each deleted bone in its object.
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
      items[list[i]].index = static_cast<std::int32_t>(out);
      list[out++] = list[i];
    }
    list.resize(out);
  }

  std::erase_if(scene.selection, [&](Handle h) { return !items[h].alive; });
}

} // namespace testkit
