#ifndef PELLION2_HOST_RUNTIME_INTERNAL_WORLD_CACHE_H
#define PELLION2_HOST_RUNTIME_INTERNAL_WORLD_CACHE_H

#include <cstdint>
#include <vector>

#include "host/model/scene.h"

namespace standin {

// World frames remembered between commands, so that queries and in-place parenting on
// long bone chains cost the links that changed, not the whole chain each time. An entry
// is computed exactly as Scene::world computes it, so the cache never changes a result.
// Every change of an item's transform or parent goes through changed(): for an item
// without children only its own entry goes, otherwise every entry.
class WorldCache {
public:
  void reset(const Scene &s); // after changes the cache did not see
  Frame world(const Scene &s, Handle h);
  void changed(Handle h);
  void added(const Scene &s, Handle h);    // a new item, already linked to its parent
  void reparented(Handle from, Handle to); // effective parents before and after
  void dropAll() { ++epoch_; }             // after a change of many items at once

private:
  void fit(std::size_t n);
  std::vector<Frame> frames_;
  std::vector<std::uint64_t> stamps_;
  std::vector<std::int32_t> children_; // by handle: items whose effective parent it is
  std::uint64_t epoch_ = 1;
};

} // namespace standin

#endif
