// The system's part of loading a module; one source file per system implements it.
#ifndef PELLION2_HOST_RUNTIME_INTERNAL_MODULE_LOADER_H
#define PELLION2_HOST_RUNTIME_INTERNAL_MODULE_LOADER_H

#include <string>

namespace standin {

void *openLibrary(const std::string &path, std::string &error);
void *findSymbol(void *library, const char *name);
void closeLibrary(void *library);

} // namespace standin

#endif
