// The keys of a JSON scene: one row a key, in the order the writer puts them, saying which
// objects of the file carry it, how its value reads and writes, and what it asks of the
// object that holds it. The reader and the writer both work from these tables.
#ifndef PELLION2_HOST_FORMATS_SCENE_JSON_FIELDS_H
#define PELLION2_HOST_FORMATS_SCENE_JSON_FIELDS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "host/model/scene.h"

namespace standin::scene_json {

// How a value reads and writes.
enum class Kind : std::uint8_t {
  Objects,      // the scene's objects: an array of them
  Lights,       // an array of lights
  Cameras,      // an array of cameras
  Selection,    // an array of references, none of them null, none twice
  Flag,         // true or false
  Name,         // a byte string: each character U+0001 to U+00FF one byte
  OptionalName, // a byte string, or null
  Reference,    // {"object": k}, {"object": k, "bone": i}, {"light": k}, {"camera": k}, or null
  BoneIndex,    // a bone of the same object by its index, or null (its object)
  Vector,       // three numbers
  Times,        // an array of numbers
  Number,       // a finite number
  Modes,        // three controller modes, each 0 to 3
  Mesh,         // the mesh, or null
  ObjectFile,   // an LWO2 file beside the scene, whose layer becomes the mesh
  Layer,        // which layer of the object file (its number)
  Bones,        // an array of bones
  Points,       // an array of points, each three numbers that fit a 32-bit float
  Polygons,     // an array of polygons
  Code,         // a four-character code (four printable ASCII characters)
  PointIndexes, // an array of indexes into the mesh's points
  Tags,         // an object of four-character codes, each to a byte string
  Index,        // a whole number of at least zero (a float of integral value too)
};

// What a row asks of the object that holds it.
enum class Rule : std::uint8_t {
  None,
  Required, // the key must be there
  Excludes, // the key and `other` are not both there
  Needs,    // the key is there only beside `other`
};

// Which objects of the file carry a row: bits of Carrier.
enum class Carrier : std::uint8_t { Object, Bone, Other }; // Other: a light or a camera
inline constexpr std::uint8_t kObjects = 1u << static_cast<int>(Carrier::Object);
inline constexpr std::uint8_t kBones = 1u << static_cast<int>(Carrier::Bone);
inline constexpr std::uint8_t kOthers = 1u << static_cast<int>(Carrier::Other);
inline constexpr std::uint8_t kAll = kObjects | kBones | kOthers;

inline constexpr bool carries(std::uint8_t carriers, Carrier c) {
  return (carriers >> static_cast<int>(c) & 1u) != 0;
}

struct Field {
  std::string_view key;
  Kind kind;
  std::uint8_t carriers = kAll;
  Rule rule = Rule::None;
  std::string_view other = {}; // the key an Excludes or Needs rule names
  bool written = true;         // false: read only (the writer gives the mesh inline)
  // The item's member a value reads into and writes from, for the kinds that have one (a
  // link is resolved once every item is read).
  Handle Item::*link = nullptr;
  Vec3 Item::*vector = nullptr;
  double Item::*number = nullptr;
  bool Item::*flag = nullptr;
};

// The top level of the file.
inline constexpr Field kSceneFields[] = {
    {.key = "objects", .kind = Kind::Objects},    {.key = "lights", .kind = Kind::Lights},
    {.key = "cameras", .kind = Kind::Cameras},    {.key = "selection", .kind = Kind::Selection},
    {.key = "parentInPlace", .kind = Kind::Flag},
};

// An object, a bone, a light or a camera.
inline constexpr Field kItemFields[] = {
    {.key = "name", .kind = Kind::Name, .rule = Rule::Required},
    {.key = "parent",
     .kind = Kind::Reference,
     .carriers = kObjects | kOthers,
     .link = &Item::parent},
    {.key = "parent", .kind = Kind::BoneIndex, .carriers = kBones, .link = &Item::parent},
    {.key = "position", .kind = Kind::Vector, .vector = &Item::position},
    {.key = "rotation", .kind = Kind::Vector, .vector = &Item::rotation},
    {.key = "keys", .kind = Kind::Times},
    {.key = "mesh",
     .kind = Kind::Mesh,
     .carriers = kObjects,
     .rule = Rule::Excludes,
     .other = "lwo"},
    {.key = "lwo", .kind = Kind::ObjectFile, .carriers = kObjects, .written = false},
    {.key = "layer",
     .kind = Kind::Layer,
     .carriers = kObjects,
     .rule = Rule::Needs,
     .other = "lwo",
     .written = false},
    {.key = "bones", .kind = Kind::Bones, .carriers = kObjects},
    {.key = "restPosition",
     .kind = Kind::Vector,
     .carriers = kBones,
     .vector = &Item::restPosition},
    {.key = "restRotation",
     .kind = Kind::Vector,
     .carriers = kBones,
     .vector = &Item::restRotation},
    {.key = "restLength", .kind = Kind::Number, .carriers = kBones, .number = &Item::restLength},
    {.key = "strength", .kind = Kind::Number, .carriers = kBones, .number = &Item::strength},
    {.key = "active", .kind = Kind::Flag, .carriers = kBones, .flag = &Item::active},
    {.key = "weightMap", .kind = Kind::OptionalName, .carriers = kBones},
    {.key = "controllers", .kind = Kind::Modes, .carriers = kBones},
    {.key = "goal", .kind = Kind::Reference, .carriers = kBones, .link = &Item::goal},
    {.key = "fullTimeIK", .kind = Kind::Flag, .carriers = kBones, .flag = &Item::fullTimeIK},
};

// An object's mesh.
inline constexpr Field kMeshFields[] = {
    {.key = "points", .kind = Kind::Points},
    {.key = "polygons", .kind = Kind::Polygons},
};

// A polygon of a mesh.
inline constexpr Field kPolygonFields[] = {
    {.key = "type", .kind = Kind::Code, .rule = Rule::Required},
    {.key = "points", .kind = Kind::PointIndexes},
    {.key = "tags", .kind = Kind::Tags},
};

// A reference to an item: one of object, light and camera, and bone beside object only (the
// Reference kind's own rule, worded as one).
inline constexpr Field kReferenceFields[] = {
    {.key = "object", .kind = Kind::Index},
    {.key = "bone", .kind = Kind::Index},
    {.key = "light", .kind = Kind::Index},
    {.key = "camera", .kind = Kind::Index},
};

// The place in the table of the row of the key that the carrier has, or -1.
constexpr int rowOf(std::span<const Field> table, std::string_view key, Carrier carrier) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].key == key && carries(table[i].carriers, carrier))
      return static_cast<int>(i);
  return -1;
}

} // namespace standin::scene_json

#endif
