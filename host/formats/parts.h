// Work cut into parts that run side by side where the system has threads and cores for
// them, and one after another where it has not: the same records come out either way.
#ifndef PELLION2_HOST_FORMATS_PARTS_H
#define PELLION2_HOST_FORMATS_PARTS_H

#include <cstddef>
#include <functional>

namespace standin {

// The cores this process may run on (its affinity, not the machine's count); 1 where the
// build has no threads.
std::size_t usableCores();

// How many parts `work` units are cut in, at least `perPart` units a part: one a core, but
// one in all on fewer than three cores, where the parts measured no faster than the whole.
// `forced` (not 0) asks for that many, whatever the work and the cores (for tests), though
// never more parts than units.
std::size_t partsFor(std::size_t work, std::size_t perPart, std::size_t forced = 0);

// Calls part(0) to part(count - 1), each once, and returns when all have returned: part 0 on
// the calling thread, the others on threads of their own where threads can be made (else on
// the calling thread too). Then what the first part to throw (in part order) threw is thrown
// again: the fault that doing the parts one after another would have met first.
void runParts(std::size_t count, const std::function<void(std::size_t)> &part);

} // namespace standin

#endif
