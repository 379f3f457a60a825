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
