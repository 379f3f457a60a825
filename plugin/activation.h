// The server's activation: version check, host services, the options panel and the run.
#ifndef PELLION2_PLUGIN_ACTIVATION_H
#define PELLION2_PLUGIN_ACTIVATION_H

#include <cstdint>

#include "interface/lwhost.h"

extern "C" std::int32_t LWCALL activateServer(std::int32_t version, GlobalFunc *global, void *local,
                                              void *serverData);

// One activation of a class version the plug-in takes, after the check; gives the
// activation's result.
std::int32_t runActivation(std::int32_t version, GlobalFunc *global, void *local);

#endif
