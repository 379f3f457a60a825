// The stand-in host: one scene, and activations of a module's server on it.
#ifndef PELLION2_HOST_RUNTIME_HOST_H
#define PELLION2_HOST_RUNTIME_HOST_H

#include <cstdint>
#include <memory>
#include <string>

#include "host/model/scene.h"
#include "host/runtime/module.h"
#include "host/runtime/run_record.h"

namespace standin {

// The host's working state. The current item and the modes no scene file holds: a new
// host makes the last selected item current, as a scene opened in the host shows it. The
// selection and Parent In Place are the scene's at the start of each run (an activation,
// or a command evaluated on its own) and go back into it when the run ends.
struct HostState {
  Handle current = kNoItem;
  bool autoConfirm = false;
  std::string editMode;          // "EditBones" or "EditObjects" once one was issued
  std::vector<Handle> selection; // in selection order
  bool parentInPlace = true;
};

// The host: one scene and everything an activation needs. One Host may be active at a
// time (the records are plain function pointers).
class Host {
public:
  explicit Host(Scene scene);
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // Finds the server in the module and activates it once; throws InputError when the
  // module has no such server. The record lasts until the next activate or evaluate.
  const RunResult &activate(const Module &module, const RunSetup &setup);

  // Carries out one command as evaluate would (transcript, rejections); 1 done, 0 rejected.
  std::int32_t evaluate(const std::string &command);

  // The scene, with the bones deleted during a run taken out of their objects' lists first.
  Scene &scene();
  const Scene &scene() const;
  HostState &state();
  const HostState &state() const;
  const RunResult &record() const { return record_; } // of the last activation (or evaluate calls)

  // Items visited by the host's passes over the whole scene or the selection since it was
  // made: what its commands cost beyond the items they name.
  std::uint64_t itemsVisited() const;
  // Bones of the object deleted and still in its list, until the scene is next given out or
  // a command needs the list.
  std::size_t pendingBoneDeletions(Handle object) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Scene scene_;
  RunResult record_;
  friend struct HostAccess;
};

} // namespace standin

#endif
