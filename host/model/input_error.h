// Input the stand-in refuses: a scene file, an object file or a module.
#ifndef PELLION2_HOST_MODEL_INPUT_ERROR_H
#define PELLION2_HOST_MODEL_INPUT_ERROR_H

#include <stdexcept>

namespace standin {

// The message names the file and the place, so that it can be shown as it stands.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A limit of the scene (objects, bones per object) that an addition would pass. Readers
// turn it into an InputError naming the file and the place.
struct SceneLimitError : std::length_error {
  using std::length_error::length_error;
};

} // namespace standin

#endif
