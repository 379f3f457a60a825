// The host's own skelegon conversion. (Being written.)
#include "host/standin.h"

namespace standin {
void skelegonsToBones(Scene &, Handle) {}
} // namespace standin
