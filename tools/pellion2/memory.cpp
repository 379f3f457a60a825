// The tool's memory: a run on a large scene touches a few hundred megabytes once, and on
// Linux the faults of that many small pages take longer than reading and writing the
// scene. The heap is grown once, far ahead, and asked for transparent huge pages.
#include "tools/pellion2/output.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tool {

void useLargePages() {
#if defined(__linux__) && defined(__GLIBC__)
  // Address space only: pages are made as they are touched.
  constexpr std::size_t kHeapAhead = std::size_t{512} << 20;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr int kDefaultMmapMax = 65536; // glibc's
  // Every block from the one heap (the largest threshold malloc takes), which grows by
  // kHeapAhead at a time and is never trimmed, so that the advice below holds for all of it;
  // the threads that read and write a large scene in parts too (each would otherwise take a
  // heap of its own, of small pages).
  if (mallopt(M_ARENA_MAX, 1) == 0 || mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapAhead)) == 0)
    return;
  // The kernel makes a huge page only where none of its 2 MB is there yet, and the heap's
  // first touch used to come before the advice and below a huge page's bound (up to 2 MB of
  // small pages, each a fault). So the heap goes on from just below a bound (its header word
  // lands in the small page before it), grown by one block that takes all of it and is
  // freed, which touches its two ends alone.
  constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (end + kHeader + kHugePage - 1) & ~(kHugePage - 1);
  if (sbrk(static_cast<std::intptr_t>(start - kHeader - end)) == reinterpret_cast<void *>(-1))
    return;
  // The block from the heap (not mapped on its own), and the heap grown by that much alone.
  if (mallopt(M_TOP_PAD, 0) == 0 || mallopt(M_MMAP_MAX, 0) == 0)
    return;
  void *volatile probe = std::malloc(kHeapAhead);
  std::free(probe);
  // From here on it grows by kHeapAhead at a time.
  if (mallopt(M_MMAP_MAX, kDefaultMmapMax) == 0 ||
      mallopt(M_TOP_PAD, static_cast<int>(kHeapAhead)) == 0)
    return;
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (after > start + kHugePage)
    madvise(reinterpret_cast<void *>(start), after - start, MADV_HUGEPAGE); // advice only
#endif
}

} // namespace tool
