// World frames remembered between commands.
#include <stdexcept>

#include "host/runtime/internal/world_cache.h"

namespace standin {

void WorldCache::fit(std::size_t n) {
  if (frames_.size() < n) {
    frames_.resize(n);
    stamps_.resize(n, 0);
    children_.resize(n, 0);
  }
}

void WorldCache::reset(const Scene &s) {
  ++epoch_;
  // As much room as the scene's items have, so that the items a run adds do not move the
  // entries each time the lists double.
  frames_.reserve(s.items.capacity());
  stamps_.reserve(s.items.capacity());
  children_.reserve(s.items.capacity());
  children_.assign(s.items.size(), 0);
  fit(s.items.size());
  for (Handle h = 0; h < static_cast<Handle>(s.items.size()); ++h) {
    if (!s.items[h].alive)
      continue;
    const Handle p = s.effectiveParent(h);
    if (p != kNoItem)
      ++children_[p];
  }
}

Frame WorldCache::world(const Scene &s, Handle h) {
  fit(s.items.size());
  // Climb to the nearest ancestor with a valid entry, then compose down, keeping each.
  std::vector<Handle> chain;
  Frame above;
  for (Handle a = h; a != kNoItem; a = s.effectiveParent(a)) {
    if (stamps_[a] == epoch_) {
      above = frames_[a];
      break;
    }
    chain.push_back(a);
    if (chain.size() > s.items.size())
      throw std::logic_error("parent links form a loop");
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    above = composeFrame(above, s.items[*it].position, s.items[*it].rotation);
    frames_[*it] = above;
    stamps_[*it] = epoch_;
  }
  return above;
}

void WorldCache::changed(Handle h) {
  if (h < 0 || static_cast<std::size_t>(h) >= stamps_.size())
    return;
  if (children_[h] > 0)
    ++epoch_;
  else
    stamps_[h] = 0;
}

void WorldCache::added(const Scene &s, Handle h) {
  fit(s.items.size());
  stamps_[h] = 0;
  children_[h] = 0;
  const Handle p = s.effectiveParent(h);
  if (p != kNoItem)
    ++children_[p];
}

void WorldCache::reparented(Handle from, Handle to) {
  if (from != kNoItem)
    --children_[from];
  if (to != kNoItem)
    ++children_[to];
}

} // namespace standin
