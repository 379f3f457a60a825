// The stand-in host: one scene, and one activation of a server at a time.
#include <stdexcept>

#include "host/runtime/internal/host_core.h"

#if defined(_WIN32) && defined(__i386__)
#include <float.h>
#define PELLION2_X87_CONTROL 1
#endif

namespace standin {

namespace {

#if defined(PELLION2_X87_CONTROL)
// Sets the precision control the set-up asks for; gives the control word as it was.
unsigned int giveX87Precision(RunSetup::X87Precision precision) {
  const unsigned int before = _controlfp(0, 0);
  switch (precision) {
  case RunSetup::X87Precision::Unchanged:
    break;
  case RunSetup::X87Precision::Single:
    _controlfp(_PC_24, _MCW_PC);
    break;
  case RunSetup::X87Precision::Double:
    _controlfp(_PC_53, _MCW_PC);
    break;
  case RunSetup::X87Precision::Extended:
    _controlfp(_PC_64, _MCW_PC);
    break;
  }
  return before;
}
#endif

} // namespace

// ---------------------------------------------------------------- the host

Host::Host(Scene scene) : scene_(std::move(scene)) {
  // Room for a run's additions (goal nulls and bones, converted skelegons), taken once while
  // the scene is all there is: the first item added would otherwise move every item mid-run,
  // beside the run's own memory. Pages of the room that no item reaches cost nothing.
  scene_.items.reserve(itemRoomFor(scene_.items.size()));
  impl_ = std::make_unique<Impl>(*this);
  impl_->setUpRecords();
  impl_->takeScene();
  impl_->resync();
  impl_->giveScene();
  if (!impl_->state.selection.empty())
    impl_->state.current = impl_->state.selection.back();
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
  // The host calls with its own class version, then with each lower one while the plug-in
  // answers that it does not take it.
  std::vector<std::int32_t> versions;
  std::int32_t result = 0;
  for (std::int32_t version = setup.classVersion.value_or(impl_->profile.profile->classVersion);;
       --version) {
    versions.push_back(version);
#if defined(PELLION2_X87_CONTROL)
    const unsigned int ownPrecision = giveX87Precision(setup.x87Precision);
    const unsigned int given = _controlfp(0, 0) & _MCW_PC;
#endif
    try {
      result = server->activate(version, impl_->globalFunc, &impl_->generic, nullptr);
    } catch (...) {
      impl_->fault("the activation ended by an exception");
    }
#if defined(PELLION2_X87_CONTROL)
    if ((_controlfp(0, 0) & _MCW_PC) != given)
      impl_->fault("the activation left the x87 precision control changed");
    _controlfp(ownPrecision, _MCW_PC);
#endif
    if (result != AFUNC_BADVERSION || version <= 1)
      break;
  }
  activeHost = nullptr;
  impl_->endActivation();
  record_.result = result;
  record_.versions = std::move(versions);
  return record_;
}

Scene &Host::scene() {
  impl_->deferred.settleAll(impl_->scene());
  return scene_;
}

// Taking deleted bones out changes no ID, so a reader of a const host may do it too.
const Scene &Host::scene() const {
  impl_->deferred.settleAll(impl_->scene());
  return scene_;
}

std::size_t Host::pendingBoneDeletions(Handle object) const {
  return impl_->deferred.pending(object);
}

HostState &Host::state() {
  return impl_->state;
}

const HostState &Host::state() const {
  return impl_->state;
}

std::uint64_t Host::itemsVisited() const {
  return impl_->itemsVisited;
}

std::int32_t Host::evaluate(const std::string &command) {
  if (activeHost != nullptr && activeHost != impl_.get())
    throw std::logic_error("another host's activation is running");
  // Inside the host's own activation the run is already going.
  const bool ownRun = activeHost == nullptr;
  if (ownRun)
    impl_->takeScene();
  impl_->resync();
  const std::int32_t done = impl_->command(command);
  impl_->deferred.settleAll(impl_->scene()); // callers read the bone lists directly
  if (ownRun)
    impl_->giveScene();
  return done;
}

} // namespace standin
