// The object-file reader on any bytes (LWO2 and every other format it reads), held to
// fuzz/object_round_trip.h.
#include <cstdint>
#include <string>

#include "fuzz/object_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzzing::checkObjectReading(std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
