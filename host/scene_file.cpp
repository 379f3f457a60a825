// Scene files: JSON reader and writer. (Being written.)
#include "host/standin.h"

namespace standin {
Scene loadSceneFile(const std::string &path) { throw InputError(path + ": scene files are not read yet"); }
Scene parseScene(const std::string &, const std::string &path) { throw InputError(path + ": scene files are not read yet"); }
std::string writeScene(const Scene &) { return "{}\n"; }
void saveSceneFile(const Scene &, const std::string &path) { throw InputError(path + ": scene files are not written yet"); }
} // namespace standin
