// Plug-in module files: loaded as the host loads them, through their module descriptor.
#ifndef PELLION2_HOST_RUNTIME_MODULE_H
#define PELLION2_HOST_RUNTIME_MODULE_H

#include <memory>
#include <string>
#include <vector>

#include "host/model/input_error.h"
#include "interface/lwhost.h"

namespace standin {

// A loaded plug-in module file. Loading reads _mod_descrip, checks its signature and
// calls its start-up; destroying calls its shutdown and unloads the file.
class Module {
public:
  static std::unique_ptr<Module> load(const std::string &path); // throws InputError
  ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  const ModuleDescriptor &descriptor() const { return *descriptor_; }
  const std::string &path() const { return path_; }
  // Every server of the table, in table order, up to the all-null record.
  std::vector<const ServerRecord *> servers() const;
  // The server of the class and name, or null; with an empty name, the table's first server
  // of the class.
  const ServerRecord *findServer(const std::string &className, const std::string &name) const;

private:
  Module() = default;
  void *handle_ = nullptr;
  const ModuleDescriptor *descriptor_ = nullptr;
  void *startupResult_ = nullptr;
  std::string path_;
};

} // namespace standin

#endif
