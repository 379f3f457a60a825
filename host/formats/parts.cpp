/*
 * Decides how many parts a job is worth and runs them, on threads where the build has them.
 * partsFor weighs the work against usableCores, and its result is meant as the count for runParts,
 * which gathers what the parts throw and rethrows one exception after all have ended.
 */
#include "host/formats/parts.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <vector>

// libstdc++ says whether std::thread is there (the Windows build's thread model has none).
#include <version>
#if defined(_GLIBCXX_HAS_GTHREADS) || defined(_LIBCPP_VERSION)
#define PELLION2_PARTS_THREADS 1
#include <thread>
#endif

#if defined(__linux__)
#include <sched.h>
#endif

namespace standin {

std::size_t usableCores() {
#if !defined(PELLION2_PARTS_THREADS)
  return 1;
#else
#if defined(__linux__)
  // A process pinned to some cores (taskset, a container's share) runs no faster with more.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

std::size_t partsFor(std::size_t work, std::size_t perPart, std::size_t forced) {
  constexpr std::size_t kFewestCores = 3, kMostParts = 16;
  if (forced != 0)
    return std::max<std::size_t>(1, std::min(forced, work));
  const std::size_t cores = usableCores();
  if (cores < kFewestCores || perPart == 0)
    return 1;
  // With 8 cores, 1000 units and 300 a part this is min(8, 3, 16) = 3; work below one part's worth
  // gives 0, raised to 1.
  return std::max<std::size_t>(1, std::min({cores, work / perPart, kMostParts}));
}

void runParts(std::size_t count, const std::function<void(std::size_t)> &part) {
  // One slot a part, so threads never write the same one and need no lock.
  std::vector<std::exception_ptr> thrown(count);
  const auto run = [&](std::size_t k) {
    try {
      part(k);
    } catch (...) {
      thrown[k] = std::current_exception();
    }
  };
  std::vector<std::size_t> here; // parts no thread could be made for
#if defined(PELLION2_PARTS_THREADS)
  std::vector<std::thread> threads;
  // Room is made before a thread starts: a failed growth later would destroy joinable threads,
  // which ends the process.
  threads.reserve(count > 0 ? count - 1 : 0);
  for (std::size_t k = 1; k < count; ++k) {
    try {
      threads.emplace_back(run, k);
    } catch (const std::system_error &) {
      here.push_back(k);
    }
  }
#else
  for (std::size_t k = 1; k < count; ++k)
    here.push_back(k);
#endif
  if (count > 0)
    run(0);
  for (const std::size_t k : here)
    run(k);
#if defined(PELLION2_PARTS_THREADS)
  // Every thread uses thrown and part by reference, so all must end before anything is rethrown.
  for (std::thread &t : threads)
    t.join();
#endif
  for (const std::exception_ptr &e : thrown)
    if (e)
      std::rethrow_exception(e);
}

} // namespace standin
