// Loading a module file as the host does: its descriptor checked, its start-up called.
#include "host/runtime/module.h"

#include "host/model/text.h"
#include "host/runtime/internal/module_loader.h"

namespace standin {

namespace {
// Opens a plug-in library, checks the descriptor it exports and calls its start-up, then keeps the
// library open until the Module is destroyed. A file that fails a check is closed again before
// InputError is thrown, so a caller gets a Module only for a started plug-in. Server records are
// handed out as pointers into the library's own table and stay valid only while the Module lives.
std::string hex8(std::uint32_t v) {
  return "0x" + hexId(v);
}
} // namespace

std::unique_ptr<Module> Module::load(const std::string &path) {
  std::string error;
  void *library = openLibrary(path, error);
  if (library == nullptr)
    throw InputError(path + ": cannot load the module: " + error);
  // This always throws, so the code after a failed check does not run. The message is built before
  // the call, while the descriptor it quotes is still loaded.
  auto refuse = [&](const std::string &what) {
    closeLibrary(library);
    throw InputError(path + ": " + what);
  };
  const auto *d = static_cast<const ModuleDescriptor *>(findSymbol(library, "_mod_descrip"));
  if (d == nullptr)
    refuse("not a plug-in module: it exports no _mod_descrip");
  if (d->sysSync != kModuleSignature)
    refuse("not a plug-in module: signature " + hex8(d->sysSync) + ", expected " +
           hex8(kModuleSignature));
  if (d->sysVersion != kModuleInterfaceVersion)
    refuse("module interface version " + std::to_string(d->sysVersion) + ", expected " +
           std::to_string(kModuleInterfaceVersion));
  if (d->sysMachine != kModuleMachine)
    refuse("module machine " + hex8(d->sysMachine) + ", expected " + hex8(kModuleMachine));
  if (d->startup == nullptr || d->shutdown == nullptr)
    refuse("the module descriptor has no start-up or no shutdown function");
  if (d->serverDefs == nullptr)
    refuse("the module descriptor has no server table");
  // A null start-up result is how a module says that it cannot start.
  void *started = d->startup();
  if (started == nullptr)
    refuse("the module's start-up failed (it returned null)");

  std::unique_ptr<Module> m(new Module());
  m->handle_ = library;
  m->descriptor_ = d;
  m->startupResult_ = started;
  // Copying the path comes last: if it throws, the destructor already has what it needs to shut
  // the plug-in down.
  m->path_ = path;
  return m;
}

Module::~Module() {
  // Shutdown must run before the close, because its code lies in the library.
  if (descriptor_ != nullptr)
    descriptor_->shutdown(startupResult_);
  closeLibrary(handle_);
}

std::vector<const ServerRecord *> Module::servers() const {
  std::vector<const ServerRecord *> list;
  for (const ServerRecord *s = descriptor_->serverDefs;
       s->className != nullptr || s->name != nullptr || s->activate != nullptr ||
       s->tagInfo != nullptr;
       ++s)
    list.push_back(s);
  return list;
}

const ServerRecord *Module::findServer(const std::string &className,
                                       const std::string &name) const {
  // A record without a class name, a name or an activate function is passed over here, though
  // servers() lists it.
  for (const ServerRecord *s : servers())
    if (s->className != nullptr && s->name != nullptr && s->activate != nullptr &&
        className == s->className && (name.empty() || name == s->name))
      return s;
  return nullptr;
}

} // namespace standin
