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
  // Every block from the one heap (the largest threshold malloc takes), which grows by
  // kHeapAhead at a time and is never trimmed, so that the advice below holds for all of it.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 || mallopt(M_TOP_PAD, kHeapAhead) == 0 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapAhead)) == 0)
    return;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void *volatile probe = std::malloc(kHugePage); // more than the heap holds: it grows now
  std::free(probe);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (after > start + kHugePage)
    madvise(reinterpret_cast<void *>(start), after - start, MADV_HUGEPAGE); // advice only
#endif
}

} // namespace tool
