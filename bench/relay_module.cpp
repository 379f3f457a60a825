// A module whose one server hands its activation to whatever the benchmark program put in
// relay_activate: so that the program sits between the stand-in and the plug-in, and can
// write down every answer the stand-in gives.
#include "interface/lwhost.h"

extern "C" {
__attribute__((visibility("default"))) ActivateFunc *relay_activate = nullptr;
}

namespace {

void *LWCALL startup() {
  return &relay_activate;
}

void LWCALL shutdown(void *) {}

std::int32_t LWCALL activate(std::int32_t version, GlobalFunc *global, void *local,
                             void *serverData) {
  return relay_activate != nullptr ? relay_activate(version, global, local, serverData)
                                   : AFUNC_BADAPP;
}

const ServerRecord servers[] = {
    {"LayoutGeneric", "Varn_Pellion2", &activate, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

} // namespace

extern "C" {
__attribute__((visibility("default"))) ModuleDescriptor _mod_descrip = {
    kModuleSignature, kModuleInterfaceVersion, kModuleMachine, &startup, &shutdown, servers};
}
