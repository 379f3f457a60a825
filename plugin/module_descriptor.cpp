// The module's one export. Everything here is constant data and two trivial functions,
// so loading and unloading the module runs nothing of the plug-in's.
#include <cstdint>

#include "interface/lwhost.h"
#include "plugin/activation.h"

#if defined(_WIN32)
#define PELLION2_EXPORT __declspec(dllexport)
#else
#define PELLION2_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The host takes a null start-up result for "the module cannot start" and hands any other
// value back to moduleShutdown unread. The module keeps no state, so the result is only a
// token: any value but null does.
constexpr std::uintptr_t kStartedToken = 4;

void *LWCALL moduleStartup(void) {
  return reinterpret_cast<void *>(kStartedToken);
}

void LWCALL moduleShutdown(void * /*startupResult*/) {}

#if !defined(_WIN32)
// The module's version as an ELF note (owner "Pellion2", type 1), the place an ELF file says
// such things (readelf -n shows it) where a Windows DLL has its version resource. It is data
// alone, never read by the module itself: pellion2 --version reads it from the file.
constexpr char kVersion[] = PELLION2_VERSION;
struct VersionNote {
  std::uint32_t ownerSize, versionSize, type;
  char owner[12];                               // "Pellion2" and its zero, padded to 4 bytes
  char version[(sizeof(kVersion) + 3) / 4 * 4]; // the version and its zero, padded alike
};
[[gnu::used, gnu::section(".note.Pellion2.version"),
  gnu::aligned(4)]] const VersionNote versionNote = {9, sizeof(kVersion), 1, "Pellion2",
                                                     PELLION2_VERSION};
#endif

const ServerRecord serverTable[] = {
    {"LayoutGeneric", "Varn_Pellion2", activateServer, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

} // namespace

extern "C" {
PELLION2_EXPORT ModuleDescriptor _mod_descrip = {kModuleSignature, kModuleInterfaceVersion,
                                                 kModuleMachine,   moduleStartup,
                                                 moduleShutdown,   serverTable};
}
