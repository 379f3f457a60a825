/*
 * Holds the shared host record pointers, null until an activation fills them.
 */
#include "plugin/host_services.h"

HostServices hostServices = {nullptr, nullptr, nullptr, nullptr, nullptr};
