// The host's own skelegon conversion, as "SkelegonsToBones" carries it out.
#ifndef PELLION2_HOST_RUNTIME_SKELEGONS_TO_BONES_H
#define PELLION2_HOST_RUNTIME_SKELEGONS_TO_BONES_H

#include "host/model/scene.h"

namespace standin {

// Appends one bone per skelegon of the object's mesh, parents first, each posed at its
// skelegon, up to the object's bone limit.
void skelegonsToBones(Scene &scene, Handle object);

} // namespace standin

#endif
