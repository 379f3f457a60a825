// How the plug-in's own conversion reads an object's skelegons: the name each bone takes, the
// links between skelegons and the order the bones are made in. The skelegon stage applies
// them, and the plan of a run reads the skelegons the same way to say what became of each.
// No allocation: the caller hands over the room each walk needs.
#ifndef PELLION2_RIG_RULES_SKELEGON_RULES_H
#define PELLION2_RIG_RULES_SKELEGON_RULES_H

#include <algorithm>
#include <cstdint>
#include <span>

namespace rules {

// The name of a skelegon that carries none.
inline constexpr const char *kDefaultBoneName = "Bone";

// An absent tag and an empty one both count as none.
inline bool isEmptyTag(const char *tag) {
  return tag == nullptr || *tag == '\0';
}

// The host asks the animator for a name it is not given, which would stop the run: a
// skelegon without a "PART" name takes the "BONE" tag's, where modellers keep it too, and
// one without either is named kDefaultBoneName. Never empty.
inline const char *skelegonName(const char *part, const char *boneTag) {
  return !isEmptyTag(part) ? part : !isEmptyTag(boneTag) ? boneTag : kDefaultBoneName;
}

// A skelegon's two points, by whatever identifies a point.
struct SkelegonEnds {
  std::uintptr_t base = 0;
  std::uintptr_t tip = 0;
};
struct PointEnding {
  std::uintptr_t point;
  std::int32_t entry;
};

// Links each of the count skelegons (in scan order) to the last one whose tip is its base:
// its parent, or -1 for none. ends(e) gives a skelegon's points, parent(e) its link (a
// reference); endings has room for count.
template <class Ends, class Parent>
void linkSkelegons(std::int32_t count, Ends ends, Parent parent, std::span<PointEnding> endings) {
  for (std::int32_t e = 0; e < count; ++e) {
    endings[static_cast<std::size_t>(e)] = {ends(e).tip, e};
  }
  const auto last = endings.begin() + count;
  const auto before = [](const PointEnding &a, const PointEnding &b) {
    return a.point != b.point ? a.point < b.point : a.entry < b.entry;
  };
  std::sort(endings.begin(), last, before);
  for (std::int32_t e = 0; e < count; ++e) {
    const std::uintptr_t base = ends(e).base;
    // Past the last ending at the base point; the one before it, if it ends there.
    const auto after = std::upper_bound(
        endings.begin(), last, base,
        [](std::uintptr_t point, const PointEnding &x) { return point < x.point; });
    parent(e) = after != endings.begin() && (after - 1)->point == base ? (after - 1)->entry : -1;
  }
}

// The room orderSkelegons walks in, for count skelegons.
struct OrderRoom {
  std::span<std::int32_t> childStart; // count + 1
  std::span<std::int32_t> childList;  // count
  std::span<std::int32_t> stack;      // count
  std::span<std::int32_t> seenFrom;   // count
  std::span<std::uint8_t> placed;     // count
};

namespace detail {

// Places an entry and then, depth first, those of its descendants not yet placed. Each
// entry is pushed once at most, so a stack with room for every entry is enough.
inline void placeSkelegon(std::int32_t root, const OrderRoom &room, std::span<std::int32_t> order,
                          std::int32_t &placedCount) {
  std::size_t height = 0;
  room.stack[height++] = root;
  while (height > 0) {
    const auto e = static_cast<std::size_t>(room.stack[--height]);
    if (room.placed[e] != 0) {
      continue;
    }
    room.placed[e] = 1;
    order[static_cast<std::size_t>(placedCount++)] = static_cast<std::int32_t>(e);
    const auto first = static_cast<std::size_t>(room.childStart[e]);
    for (auto child = static_cast<std::size_t>(room.childStart[e + 1]); child-- > first;) {
      const std::int32_t c = room.childList[child];
      if (room.placed[static_cast<std::size_t>(c)] == 0) {
        room.stack[height++] = c;
      }
    }
  }
}

} // namespace detail

// Lists the count skelegons parents first into order: roots in scan order, each followed
// depth first by its descendants in scan order. Skelegons on a closed loop of links follow,
// each loop broken at its member first in scan order, whose link becomes -1, so that every
// skelegon is placed and each loop loses one link. Gives the number placed (count).
template <class Parent>
std::int32_t orderSkelegons(std::int32_t count, Parent parent, std::span<std::int32_t> order,
                            const OrderRoom &room) {
  const auto n = static_cast<std::size_t>(count);
  // Children of each entry in scan order: childList[childStart[e] .. childStart[e + 1]).
  for (std::size_t i = 0; i <= n; ++i) {
    room.childStart[i] = 0;
  }
  for (std::int32_t e = 0; e < count; ++e) {
    if (parent(e) >= 0) {
      ++room.childStart[static_cast<std::size_t>(parent(e)) + 1];
    }
  }
  for (std::size_t i = 1; i <= n; ++i) {
    room.childStart[i] += room.childStart[i - 1];
  }
  for (std::size_t e = 0; e < n; ++e) {
    room.stack[e] = room.childStart[e]; // the next free place of each entry's children
  }
  for (std::int32_t e = 0; e < count; ++e) {
    if (parent(e) >= 0) {
      room.childList[static_cast<std::size_t>(room.stack[static_cast<std::size_t>(parent(e))]++)] =
          e;
    }
  }
  for (std::size_t e = 0; e < n; ++e) {
    room.placed[e] = 0;
    room.seenFrom[e] = -1;
  }

  std::int32_t placedCount = 0;
  for (std::int32_t e = 0; e < count; ++e) {
    if (parent(e) < 0) {
      detail::placeSkelegon(e, room, order, placedCount);
    }
  }
  // What is left hangs on closed loops of links, which no root reaches. Every ancestor of an
  // unplaced entry is unplaced, so each walk up is new.
  for (std::int32_t e = 0; e < count; ++e) {
    if (room.placed[static_cast<std::size_t>(e)] != 0) {
      continue;
    }
    std::int32_t walker = e;
    while (room.seenFrom[static_cast<std::size_t>(walker)] != e) {
      room.seenFrom[static_cast<std::size_t>(walker)] = e;
      walker = parent(walker);
    }
    std::int32_t first = walker;
    for (std::int32_t member = parent(walker); member != walker; member = parent(member)) {
      first = std::min(first, member);
    }
    parent(first) = -1;
    detail::placeSkelegon(first, room, order, placedCount);
  }
  return placedCount;
}

} // namespace rules

#endif
