// The host's own skelegon conversion, as "SkelegonsToBones" carries it out.
#ifndef PELLION2_HOST_RUNTIME_SKELEGONS_TO_BONES_H
#define PELLION2_HOST_RUNTIME_SKELEGONS_TO_BONES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/model/scene.h"

namespace standin {

// How skelegons link, as the host links them: each to the last one in scan order whose tip is
// its base; the order roots in scan order, each followed depth-first by its children in scan
// order, then what hangs on closed loops, each loop broken at its member first in scan order.
struct SkelegonLinks {
  std::vector<int> parent;             // by skelegon; -1 for a root and a loop's breaking member
  std::vector<int> order;              // skelegon indexes, parents first
  std::vector<std::vector<int>> loops; // the members of each loop, in scan order
};
// ends: each skelegon's base and tip point, in scan order; every point below pointCount.
SkelegonLinks linkSkelegons(const std::vector<std::array<std::uint32_t, 2>> &ends,
                            std::size_t pointCount);

// Appends one bone per skelegon of the object's mesh, parents first, each posed at its
// skelegon, up to the object's bone limit.
void skelegonsToBones(Scene &scene, Handle object);

} // namespace standin

#endif
