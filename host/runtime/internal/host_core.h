// The stand-in host's inner state, shared by the activation, the command interpreter and
// the service records. Not part of the stand-in's public interface.
#ifndef PELLION2_HOST_RUNTIME_INTERNAL_HOST_CORE_H
#define PELLION2_HOST_RUNTIME_INTERNAL_HOST_CORE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/runtime/host.h"
#include "host/runtime/internal/deferred_bones.h"
#include "host/runtime/internal/scene_index.h"
#include "host/runtime/internal/world_cache.h"
#include "host/runtime/profiles.h"
#include "interface/lwhost.h"

namespace standin {

// A mesh record handed out by meshInfo, in the shape of the host's records (the other stays
// unused). The record itself outlives destroy until the end of the activation, so that a use
// after destroy is recognised rather than read from freed memory.
struct MeshRecord {
  LWRecords75::MeshInfo info75{};
  LWRecords96::MeshInfo info96{};
  int serial = 0;
  ItemId object = 0;
  std::unique_ptr<Mesh> mesh; // a copy of the object's mesh; freed by destroy
  bool destroyed = false;
};

struct PanelState;

struct ControlState {
  LWControl control{};
  PanelState *panel = nullptr;
  int position = 0; // from 1, in the order added
  void *userData = nullptr;
  LWCtlEventFunc *handler = nullptr;
};

struct PanelState {
  int serial = 0; // from 1; the panel's place in RunResult::panels is serial - 1
  std::vector<std::unique_ptr<ControlState>> controls;
  bool destroyed = false;
  bool globalFunFaulted = false; // the missing globalFun is told once per panel
};

// The records whose shape depends on the host's interface (interface/lwhost.h), and the
// selection arrays handed out in it: each lookup of the interface record that found the
// selection changed keeps its array readable until the activation ends.
template <class R> struct ShapedRecords {
  typename R::ItemInfo itemInfo{};
  typename R::ObjectInfo objectInfo{};
  typename R::InterfaceInfo interfaceInfo{};
  typename R::BoneInfo boneInfo{};
  std::vector<std::unique_ptr<std::vector<typename R::ItemID>>> selSnapshots;
};

// Everything of a Host but its scene and record, which it refers to.
struct HostCore {
  HostCore(Scene &scene, RunResult &record) : scene_(scene), record_(record) {}
  HostCore(const HostCore &) = delete;
  HostCore &operator=(const HostCore &) = delete;

  Scene &scene_;
  RunResult &record_;
  RunSetup setup;
  HostState state;
  GlobalFunc *globalFunc = nullptr;

  // The Layout the host is, for the activation.
  ProfileChoice profile{&hostProfiles()[0], ServedNames::NewestAndOlder};
  bool records75() const { return servesRecords75(*profile.profile); }
  bool utf8() const { return textsInUtf8(*profile.profile); }

  // The records handed to the plug-in: those of the profile's shape.
  LWLayoutGeneric generic{};
  ShapedRecords<LWRecords75> shaped75;
  ShapedRecords<LWRecords96> shaped96;
  template <class R> ShapedRecords<R> &shaped();
  LWPanelFuncs panelFuncs{};
  char dataToken = 0; // generic.data points here

  // Selection flags by handle, mirroring state.selection; selIds the selection as it is now.
  std::vector<std::uint8_t> selected;
  std::vector<ItemId> selIds{0};
  bool selDirty = true;
  std::uint64_t itemsVisited = 0; // by the passes over the scene or the selection below

  WorldCache worlds;
  SceneIndex links;
  DeferredBones deferred;

  // Per handle, the identity that CommandEffect reports; made items get theirs when made.
  std::vector<std::string> identities;
  std::unordered_map<std::string, int> nullsMade; // per name, for the identities of nulls
  const std::string &identity(Handle h);

  // Names handed out by name() (in UTF-8 for a host that hands texts so), kept until the item
  // is renamed.
  std::vector<std::unique_ptr<std::string>> names;

  std::vector<std::unique_ptr<MeshRecord>> meshes;
  std::unordered_map<const void *, MeshRecord *> meshByPointer;
  std::vector<std::unique_ptr<PanelState>> panels;
  std::unordered_map<const void *, PanelState *> panelByPointer;
  std::unordered_map<const LWControl *, ControlState *> controlByPointer;

  // Item IDs as this host shows them: the scene's as if deleted bones were out of their
  // lists, but for bones numbered by the counter of RunSetup::numbersBonesOtherwise (which
  // keep their numbers for the host's life).
  ItemId idOf(Handle h) const;
  Handle find(ItemId id) const; // kNoItem for an ID this host does not show
  void numberBone(Handle bone); // gives a new bone the next number of its object's counter
  std::unordered_map<Handle, std::uint32_t> boneNumbers;     // bone, its index field
  std::unordered_map<std::uint64_t, Handle> bonesByNumber;   // object << 32 | index field
  std::unordered_map<Handle, std::uint32_t> numbersGivenOut; // per object

  Scene &scene() { return scene_; }
  RunResult &record() { return record_; }
  void fault(std::string text) { record().faults.push_back(std::move(text)); }
  // Call-log texts are built only when the run keeps a call log.
  bool logging() const { return setup.keepCallLog; }
  // Command effects and positions asked are kept with the call log, or on their own.
  bool keepingEffects() const { return setup.keepCallLog || setup.keepEffects; }
  void log(std::string text) { record().callLog.push_back(std::move(text)); }

  // A run's start and end: the scene's selection and Parent In Place become the working
  // state, and the working state goes back into the scene.
  void takeScene();
  void giveScene();
  // Brings the selection flags in line with a scene that may have been changed from
  // outside since the last command.
  void resync();
  void refreshSelItems();
  // Fills the interface record's data members as the scene is now: done at each lookup.
  void snapshotInterface();
  template <class R> void snapshotInterfaceOf();
  bool isSelected(Handle h) const {
    return h >= 0 && static_cast<std::size_t>(h) < selected.size() && selected[h] != 0;
  }
  void clearSelection();
  void addToSelection(Handle h);
  void selectOnly(Handle h);

  // Carries out one command text: transcript, rejections; 1 done, 0 rejected.
  std::int32_t command(std::string_view text);
  // The reason a command is rejected, or none when it was carried out.
  std::optional<std::string> execute(std::string_view text);

  // Per-call faults: counts the member's call; true when the run's set-up makes it fail.
  std::unordered_map<std::string, std::size_t> callCounts;
  bool callFails(std::string_view member);

  // The records (services/).
  void setUpRecords();
  void beginActivation(const RunSetup &s);
  void endActivation();
  // The record a name gives, as the profile serves its names; null for any other name.
  void *global(const char *name, std::int32_t useMode);
  template <class R> void *serviceRecord(LWService service);
  template <class R> void setUpShapedRecords();
};

template <> inline ShapedRecords<LWRecords75> &HostCore::shaped<LWRecords75>() {
  return shaped75;
}
template <> inline ShapedRecords<LWRecords96> &HostCore::shaped<LWRecords96>() {
  return shaped96;
}

struct Host::Impl : HostCore {
  explicit Impl(Host &h) : HostCore(h.scene_, h.record_) {}
};

// The host whose activation is running; the records' plain functions reach it here.
extern HostCore *activeHost;

} // namespace standin

#endif
