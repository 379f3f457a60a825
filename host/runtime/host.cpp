// The stand-in host: one scene, and one activation of a server at a time.
#include <stdexcept>

#include "host/runtime/internal/host_core.h"

namespace standin {

// ---------------------------------------------------------------- the host

Host::Host(Scene scene) : scene_(std::move(scene)) {
  impl_ = std::make_unique<Impl>(*this);
  impl_->setUpRecords();
  impl_->resync();
}

Host::~Host() {
  if (activeHost == impl_.get())
    activeHost = nullptr;
}

const RunResult &Host::activate(const Module &module, const RunSetup &setup) {
  const ServerRecord *server = module.findServer(setup.serverClass, setup.serverName);
  if (server == nullptr)
    throw InputError(module.path() + ": no server of class \"" + setup.serverClass + "\"" +
                     (setup.serverName.empty() ? "" : " named \"" + setup.serverName + "\""));
  if (activeHost != nullptr)
    throw std::logic_error("another activation is running");
  impl_->beginActivation(setup);
  activeHost = impl_.get();
  std::int32_t result = 0;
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

std::uint64_t Host::itemsVisited() const {
  return impl_->itemsVisited;
}

std::int32_t Host::evaluate(const std::string &command) {
  if (activeHost != nullptr && activeHost != impl_.get())
    throw std::logic_error("another host's activation is running");
  impl_->resync();
  const std::int32_t done = impl_->command(command);
  impl_->scene().settleAllBones(); // callers read the bone lists directly
  return done;
}

} // namespace standin
