// LWO2 object files. (Being written.)
#include "host/standin.h"

namespace standin {
std::vector<ObjectLayer> loadObjectFile(const std::string &path) { throw InputError(path + ": object files are not read yet"); }
Scene sceneFromObjectFile(const std::string &path) { throw InputError(path + ": object files are not read yet"); }
} // namespace standin
