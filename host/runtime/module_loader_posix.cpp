// Loading a module file on POSIX systems.
#include <dlfcn.h>

#include "host/runtime/internal/module_loader.h"

namespace standin {

void *openLibrary(const std::string &path, std::string &error) {
  // A bare file name means the file here, not a search of the system's library paths.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char *e = dlerror();
    error = e != nullptr ? e : "unknown error";
  }
  return library;
}

void *findSymbol(void *library, const char *name) {
  return dlsym(library, name);
}

void closeLibrary(void *library) {
  if (library != nullptr)
    dlclose(library);
}

} // namespace standin
