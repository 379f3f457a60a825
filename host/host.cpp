// The stand-in host: loading a module's descriptor and running one activation.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/host_impl.h"

namespace standin {

// ---------------------------------------------------------------- modules

namespace {
std::string hex8(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(v));
  return buf;
}
} // namespace

// Runs start-up only after every descriptor check has passed. A Module comes into being only for a
// library that started, so its destructor can call shutdown without asking.
std::unique_ptr<Module> Module::load(const std::string &path) {
  std::string error;
  void *library = openLibrary(path, error);
  if (library == nullptr)
    throw InputError(path + ": cannot load the module: " + error);
  // No Module owns the handle yet, so each refusal has to close the library itself. It always
  // throws, which lets the code after each check rely on what was checked.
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

  // The handle, descriptor and start-up result are set before the path is copied. Should that copy
  // throw, the destructor still shuts the module down and closes it.
  std::unique_ptr<Module> m(new Module());
  m->handle_ = library;
  m->descriptor_ = d;
  m->startupResult_ = started;
  m->path_ = path;
  return m;
}

// Shutdown goes first because its code and the descriptor lie inside the library being closed. It
// gets back the pointer that start-up returned.
Module::~Module() {
  if (descriptor_ != nullptr)
    descriptor_->shutdown(startupResult_);
  closeLibrary(handle_);
}

// The table ends at a record with all four tested fields null; a record with only some of them
// null is still listed. The pointers lead into the module's own table and must not outlive the
// Module.
std::vector<const ServerRecord *> Module::servers() const {
  std::vector<const ServerRecord *> list;
  for (const ServerRecord *s = descriptor_->serverDefs;
       s->className != nullptr || s->name != nullptr || s->activate != nullptr ||
       s->tagInfo != nullptr;
       ++s)
    list.push_back(s);
  return list;
}

// Half-filled records are passed over, since comparing a std::string with a null pointer is
// undefined. Of duplicates, the first in the table wins.
const ServerRecord *Module::findServer(const std::string &className,
                                       const std::string &name) const {
  for (const ServerRecord *s : servers())
    if (s->className != nullptr && s->name != nullptr && s->activate != nullptr &&
        className == s->className && name == s->name)
      return s;
  return nullptr;
}

// ---------------------------------------------------------------- the host

Host::Host(Scene scene) : scene_(std::move(scene)) {
  impl_ = std::make_unique<Impl>(*this);
  impl_->setUpRecords();
  impl_->resync();
}

Host::~Host() {
  // Keeps activeHost from pointing at a destroyed Impl; another host's activation is left alone.
  if (activeHost == impl_.get())
    activeHost = nullptr;
}

const RunResult &Host::activate(const Module &module, const RunSetup &setup) {
  const ServerRecord *server = module.findServer(setup.serverClass, setup.serverName);
  if (server == nullptr)
    throw InputError(module.path() + ": no server of class \"" + setup.serverClass + "\" named \"" +
                     setup.serverName + "\"");
  if (activeHost != nullptr)
    throw std::logic_error("another activation is running");
  // activeHost is set only after this returns, so an exception here leaves no activation marked as
  // running.
  impl_->beginActivation(setup);
  activeHost = impl_.get();
  std::int32_t result = 0;
  // An exception must not skip the clean-up below, or activeHost would stay set and block later
  // activations. The result is then 0, with the fault noted.
  try {
    result = server->activate(setup.version, impl_->globalFunc, &impl_->generic, nullptr);
  } catch (...) {
    impl_->fault("the activation ended by an exception");
  }
  activeHost = nullptr;
  impl_->endActivation();
  record_.result = result;
  return record_;
}

std::int32_t Host::evaluate(const std::string &command) {
  // A command issued from within this host's own activation passes.
  if (activeHost != nullptr && activeHost != impl_.get())
    throw std::logic_error("another host's activation is running");
  impl_->resync();
  const std::int32_t done = impl_->command(command);
  impl_->scene().settleAllBones(); // callers read the bone lists directly
  return done;
}

} // namespace standin
