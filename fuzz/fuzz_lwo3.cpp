// The LWO3 reader: any bytes, made an LWO3 FORM (the type at byte 8 set to "LWO3"), so that
// every input reaches it; held to fuzz/object_round_trip.h.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/object_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  if (bytes.size() >= 12)
    bytes.replace(8, 4, "LWO3");
  const auto format = fuzzing::checkObjectReading(bytes);
  if (format && *format != standin::ObjectFormat::Lwo3)
    std::abort();
  return 0;
}
