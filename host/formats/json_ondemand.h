// simdjson's On-Demand API, as the JSON scene reader uses it. Where the library itself is not
// built for the target (the Windows tool), json_library.cpp gives the few parts of it that the
// header leaves to the library.
#ifndef PELLION2_HOST_FORMATS_JSON_ONDEMAND_H
#define PELLION2_HOST_FORMATS_JSON_ONDEMAND_H

#include <cstddef>
#include <cstdint>

// mingw-w64 defines _MT, which makes the header ask for std::mutex, which its win32 thread
// model lacks; the reader runs on one thread and uses no part that takes a lock.
#if defined(__MINGW32__) && defined(_MT)
#define PELLION2_MINGW_MT 1
#undef _MT
#endif
#define SIMDJSON_NO_PORTABILITY_WARNING 1 // the 32-bit tool reads small scenes
#include <simdjson.h>
#ifdef PELLION2_MINGW_MT
#define _MT
#undef PELLION2_MINGW_MT
#endif

#endif
