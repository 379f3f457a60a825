// The LWOB and LWLO reader: any bytes, made an LWOB FORM (the type at byte 8 set to "LWOB",
// but where it says "LWLO"), so that every input reaches it; held to
// fuzz/object_round_trip.h. What it reads holds faces alone, without tags.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/object_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  if (bytes.size() >= 12 && bytes.compare(8, 4, "LWLO") != 0)
    bytes.replace(8, 4, "LWOB");
  const auto format = fuzzing::checkObjectReading(bytes);
  if (format && *format != standin::ObjectFormat::Lwob && *format != standin::ObjectFormat::Lwlo)
    std::abort();
  if (format)
    for (const standin::ObjectLayer &layer : standin::parseObjectFile(bytes, "fuzz.lwo"))
      for (const standin::Polygon &p : layer.mesh.polygons)
        if (p.type != standin::kFaceType || !p.tags.empty())
          std::abort();
  return 0;
}
