// Loading a module file on Windows.
#include <windows.h>

#include <cstring>

#include "host/runtime/internal/module_loader.h"

namespace standin {

void *openLibrary(const std::string &path, std::string &error) {
  // A bare file name means the file here, not a search of the DLL search path.
  const std::string file = path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
  HMODULE library = LoadLibraryA(file.c_str());
  if (library == nullptr)
    error = "Windows error " + std::to_string(GetLastError());
  return reinterpret_cast<void *>(library);
}

void *findSymbol(void *library, const char *name) {
  FARPROC p = GetProcAddress(static_cast<HMODULE>(library), name);
  void *symbol = nullptr;
  std::memcpy(&symbol, &p, sizeof symbol);
  return symbol;
}

void closeLibrary(void *library) {
  if (library != nullptr)
    FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace standin
