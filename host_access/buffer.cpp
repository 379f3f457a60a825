#include "host_access/buffer.h"

#if defined(PELLION2_ALLOCATION_FAULTS)
#include <charconv>
#include <cstring>
#endif

namespace {

// Counted from the start of each activation (or from failAllocation); the one numbered
// allocationToFail fails.
std::uint64_t allocationsMade = 0;
std::uint64_t allocationToFail = 0;

} // namespace

void beginAllocations() {
  allocationsMade = 0;
  allocationToFail = 0;
#if defined(PELLION2_ALLOCATION_FAULTS)
  // The test build: PELLION2_FAIL_ALLOCATION names the allocation to fail, from 1.
  const char *named = std::getenv("PELLION2_FAIL_ALLOCATION");
  if (named != nullptr) {
    std::from_chars(named, named + std::strlen(named), allocationToFail);
  }
#endif
}

void failAllocation(std::uint64_t nth) {
  allocationsMade = 0;
  allocationToFail = nth;
}

void *allocateBytes(std::size_t bytes) {
  if (++allocationsMade == allocationToFail) {
    return nullptr;
  }
  return std::malloc(bytes == 0 ? 1 : bytes);
}
