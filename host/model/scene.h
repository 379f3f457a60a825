// The stand-in's scene model: objects, lights, cameras and bones held by stable handles,
// with item IDs derived from where each item stands.
#ifndef PELLION2_HOST_MODEL_SCENE_H
#define PELLION2_HOST_MODEL_SCENE_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/model/fourcc.h"
#include "host/model/input_error.h"
#include "host/model/transform.h"

namespace standin {

using ItemId = std::uint32_t;
// Index into Scene::items; stays valid for the scene's life, across renumbering.
using Handle = std::int32_t;
constexpr Handle kNoItem = -1;

enum class ItemType : std::int32_t { Object = 0, Light = 1, Camera = 2, Bone = 3 };

struct Polygon {
  std::uint32_t type = 0;                    // four-character code, "FACE", "BONE", ...
  std::vector<std::uint32_t> points;         // indexes into Mesh::points
  std::map<std::uint32_t, std::string> tags; // tag code to text, every tag type kept
};

struct Mesh {
  std::vector<std::array<float, 3>> points;
  std::vector<Polygon> polygons;
};

// Item IDs: the kind in the top bits over the index in its list (objects, lights, cameras);
// a bone's carries the bone bit, its index in 14 bits and 16 bits of its object's index.
constexpr ItemId kObjectBase = 0x10000000u;
constexpr ItemId kLightBase = 0x20000000u;
constexpr ItemId kCameraBase = 0x30000000u;
constexpr ItemId kBoneBit = 0x40000000u;
constexpr int kMaxBonesPerObject = 0x4000;
constexpr std::size_t kMaxObjects = 0x10000;

// Room for the items of a scene read and a run's additions to it (goal nulls and bones,
// converted skelegons). The host takes it once; a reader that knows how many items it reads
// takes it up front, so that the host finds it and moves no item.
constexpr std::size_t itemRoomFor(std::size_t items) {
  return 2 * items + 64;
}

struct Item {
  ItemType type = ItemType::Object;
  std::string name;         // 8-bit bytes, kept exactly
  Handle parent = kNoItem;  // for a bone, none means its object
  Vec3 position;            // local
  Vec3 rotation;            // heading, pitch, bank in degrees
  std::vector<double> keys; // times of keys, in the order created
  bool alive = true;        // false once deleted; the handle is never reused
  std::int32_t index =
      0; // position in its list: the scene's objects, lights, cameras, or its object's bones

  // objects
  std::optional<Mesh> mesh; // none: a null
  // The LWO2 file the mesh was read from, as named, and its layer (the LAYR number): what
  // a Layout scene written for the object loads.
  struct Source {
    std::string path;
    std::int32_t layer = 0;
  };
  std::optional<Source> source;
  // By bone index; a deleted bone may stand here until removeDeadBones takes it out, and
  // meanwhile a bone's index field is its position in this list.
  std::vector<Handle> bones;

  // bones
  Handle object = kNoItem;
  Vec3 restPosition;
  Vec3 restRotation;
  double restLength = 1.0;
  double strength = 1.0;
  bool active = false;
  std::optional<std::string> weightMap;
  std::array<std::int32_t, 3> controllers{0, 0, 0}; // heading, pitch, bank
  Handle goal = kNoItem;
  bool fullTimeIK = false;
  std::int32_t boneType = 0; // 0 a Z-axis bone; 1 a joint, which takes its direction from its child
};

// The scene that commands act on, as a scene file holds it; what the host works with
// beyond it (the current item, its modes) is the runtime's (HostState). Every operation
// keeps the derived IDs, the index fields and the lists consistent.
struct Scene {
  std::vector<Item> items;
  std::vector<Handle> objects, lights, cameras;
  // The selection (in selection order) and Parent In Place a scene is saved with. A host
  // starts each run from them and writes its own back when the run ends.
  std::vector<Handle> selection;
  bool parentInPlace = true;

  // Adding items; each returns the new handle. Bones get the defaults of a scene-file bone
  // unless the caller changes them (active is set to the given value). Every way of
  // building a scene comes through here, so that its limits hold on every path: an
  // addition past kMaxObjects objects or kMaxBonesPerObject bones of an object throws
  // SceneLimitError.
  Handle addObject(const std::string &name, std::optional<Mesh> mesh = std::nullopt);
  Handle addLight(const std::string &name);
  Handle addCamera(const std::string &name);
  Handle addBone(Handle object, const std::string &name, bool active = true);

  // IDs of a scene whose bone lists hold no deleted bone (see removeDeadBones).
  ItemId idOf(Handle h) const;              // 0 for kNoItem or a deleted item
  Handle find(ItemId id) const;             // kNoItem for an unknown ID
  Handle objectOf(Handle h) const;          // a bone's object; an object itself; else kNoItem
  Frame world(Handle h) const;              // W(parent) * T(position) * R(rotation)
  Vec3 worldPosition(Handle h) const;       // translation of world(h)
  Vec3 tipWorldPosition(Handle bone) const; // (0, 0, restLength) in the bone's frame
  Handle effectiveParent(Handle h) const;   // the parent, or for a root bone its object
  Handle survivingParent(Handle h) const;   // the nearest live one of its effective ancestors
  // The first loop of effective parents met, walking from each item in handle order: its
  // items in the walk's order, from the one met again; empty when every chain ends. What a
  // scene read from a file must not hold: each reader words its refusal from this.
  std::vector<Handle> firstParentLoop() const;
  bool isSelected(Handle h) const;

  // Makes parent the item's parent (kNoItem, or for a bone its object: none) and changes
  // its local position and rotation so that its world transform stays as it was.
  void setParentKeepingWorld(Handle h, Handle parent);
  // The same with both world frames given: the item's, and that of its new effective parent.
  void setParentKeepingWorld(Handle h, Handle parent, const Frame &parentWorld,
                             const Frame &itemWorld);

  // Deletes a live bone, leaving links to it to the caller. It stays in its object's list,
  // with its index field, until removeDeadBones.
  void markBoneDead(Handle bone);
  // Takes the deleted bones out of an object's list and renumbers the rest, in one pass over
  // the list. addBone, idOf, find and boneCount need the object's list without deleted bones.
  void removeDeadBones(Handle object);
  std::size_t boneCount(Handle object) const; // bones of an object with no deleted bone listed
};

} // namespace standin

#endif
