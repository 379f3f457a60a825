// A scene read from simdjson's document in one walk. It holds the scene to every rule the
// careful reader holds it to, but on the first thing it would have to word (or cannot be
// sure of: a key given twice, a string outside the plain bytes) it gives up, and the
// careful reader reads the file again and says what is wrong.
#include "host/formats/scene_json_fast.h"

#ifdef PELLION2_HAVE_SIMDJSON

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "host/formats/lwo2.h"

namespace standin {
namespace {

namespace dom = simdjson::dom;

// Carries no reason, because none is reported from here: readSceneQuickly catches it and returns
// nullopt.
struct GiveUp {};

// Being noreturn lets functions such as index() and add() end in a call to it without returning a
// value.
[[noreturn]] void giveUp() {
  throw GiveUp{};
}

// A key's bit in its object's set of known keys, or 0 for an unknown key. The search starts
// after the key found last: files list an object's keys in one order, mostly the writer's.
template <std::size_t N>
std::uint32_t keyBit(std::string_view key, const std::string_view (&known)[N], std::size_t &next) {
  // The search wraps round, so order affects speed and not the result. After "rotation" at 3 in
  // kBoneKeys, next is 4 and "keys" matches at the first comparison. After the last key next
  // equals N, and the modulo brings it back to 0.
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t i = (next + k) % N;
    if (key == known[i]) {
      next = i + 1;
      return std::uint32_t{1} << i;
    }
  }
  return 0;
}

// The fields of an object by the position of their key in known; a key unknown or given
// twice gives up.
template <std::size_t N> struct Fields {
  // An entry means something only where its bit in present is set; the rest are default elements
  // that must not be read. Test has() first, or go through field().
  dom::element value[N];
  std::uint32_t present = 0;
  bool has(std::size_t i) const { return (present >> i & 1) != 0; }
};

// The caller's enum or literal positions must follow the order of known, as the result is indexed
// by position alone. simdjson hands over keys already unescaped, so a key spelled with escapes
// counts as the same key.
template <std::size_t N>
Fields<N> fieldsOf(const dom::element &e, const std::string_view (&known)[N]) {
  // One bit per key has to fit the 32-bit set.
  static_assert(N <= 32);
  dom::object object;
  // get() returns an error code, and any nonzero one, such as for a value that is not an object,
  // gives up.
  if (e.get(object))
    giveUp();
  Fields<N> f;
  std::size_t next = 0;
  for (const dom::key_value_pair field : object) {
    const std::uint32_t bit = keyBit(field.key, known, next);
    if (bit == 0 || (f.present & bit) != 0)
      giveUp();
    f.present |= bit;
    // Turns the bit back into the position: bit 8 has three trailing zeros, so the value goes to
    // value[3].
    f.value[std::countr_zero(bit)] = field.value;
  }
  return f;
}

dom::array arrayOf(const dom::element &e) {
  dom::array a;
  if (e.get(a))
    giveUp();
  return a;
}

// Counts by walking, which is exact at any length; simdjson's own size() for arrays stops at
// 0xFFFFFF.
std::size_t sizeOf(const dom::array &a) {
  std::size_t n = 0;
  for (auto it = a.begin(); it != a.end(); ++it)
    ++n;
  return n;
}

// As the careful reader converts: an integer to the nearest double.
double number(const dom::element &e) {
  double v = 0;
  // The unchecked getters below are valid because type() has already settled which kind of number
  // is stored.
  switch (e.type()) {
  case dom::element_type::INT64:
    v = static_cast<double>(e.get_int64().value_unsafe());
    break;
  case dom::element_type::UINT64:
    v = static_cast<double>(e.get_uint64().value_unsafe());
    break;
  case dom::element_type::DOUBLE:
    v = e.get_double().value_unsafe();
    break;
  default:
    giveUp();
  }
  if (!std::isfinite(v))
    giveUp();
  return v;
}

std::uint64_t index(const dom::element &e) {
  switch (e.type()) {
  case dom::element_type::UINT64:
    return e.get_uint64().value_unsafe();
  case dom::element_type::INT64: {
    const std::int64_t v = e.get_int64().value_unsafe();
    if (v < 0)
      giveUp();
    return static_cast<std::uint64_t>(v);
  }
  case dom::element_type::DOUBLE: {
    const double v = e.get_double().value_unsafe();
    // The bound lies just under 2^53, so each whole double below it is exact and the cast loses
    // nothing.
    if (v >= 0 && v < 9.0e15 && v == std::floor(v))
      return static_cast<std::uint64_t>(v);
    giveUp();
  }
  default:
    giveUp();
  }
}

bool boolean(const dom::element &e) {
  bool v = false;
  if (e.get(v))
    giveUp();
  return v;
}

// Exactly three numbers. The test inside the loop comes before the store, so a fourth element
// never writes past v.
Vec3 vec3(const dom::element &e) {
  const dom::array a = arrayOf(e);
  double v[3];
  std::size_t n = 0;
  for (const dom::element x : a) {
    if (n == 3)
      giveUp();
    v[n++] = number(x);
  }
  if (n != 3)
    giveUp();
  return {v[0], v[1], v[2]};
}

// Bytes 1..255, each as one character U+0001..U+00FF; control bytes are left to the careful
// reader, which alone knows every way they may be written.
std::string decodeBytes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Plain characters pass as they are. Lead bytes C2 and C3 cover U+0080 to U+00FF in two bytes:
  // C3 A9 gives (3 << 6) | 0x29 = 0xE9. Any higher character has another lead byte and gives up.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      out +=
          static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      // Skips the continuation byte just used; otherwise the next turn would see it as a character
      // of its own and give up.
      ++i;
    } else {
      giveUp();
    }
  }
  return out;
}

std::string byteString(const dom::element &e) {
  std::string_view s;
  if (e.get(s))
    giveUp();
  return decodeBytes(s);
}

// The text is checked before fourCC() packs it, so no string of another shape reaches the packing.
std::uint32_t code(const dom::element &e) {
  const std::string text = byteString(e);
  if (!isFourCCText(text))
    giveUp();
  return fourCC(text);
}

constexpr std::string_view kTopKeys[] = {"objects", "lights", "cameras", "selection",
                                         "parentInPlace"};
// Positions in kTopKeys; the two lists must be changed together, and likewise each enum below with
// its key list.
enum Top { kObjects, kLights, kCameras, kSelection, kParentInPlace };
constexpr std::string_view kObjectKeys[] = {"name", "position", "rotation", "parent", "keys",
                                            "mesh", "lwo",      "layer",    "bones"};
enum ObjectKey {
  kOName,
  kOPosition,
  kORotation,
  kOParent,
  kOKeys,
  kOMesh,
  kOLwo,
  kOLayer,
  kOBones
};
// The first five keys stand in the same order as in kObjectKeys. read() depends on this when it
// uses kOParent (3) on lights and cameras, and readOther() uses the positions as plain numbers.
constexpr std::string_view kOtherKeys[] = {"name", "position", "rotation", "parent", "keys"};
// In the order the writer puts them.
constexpr std::string_view kBoneKeys[] = {"name",     "parent",       "position",     "rotation",
                                          "keys",     "restPosition", "restRotation", "restLength",
                                          "strength", "active",       "weightMap",    "controllers",
                                          "goal",     "fullTimeIK"};
enum BoneKey {
  kBName,
  kBParent,
  kBPosition,
  kBRotation,
  kBKeys,
  kBRestPosition,
  kBRestRotation,
  kBRestLength,
  kBStrength,
  kBActive,
  kBWeightMap,
  kBControllers,
  kBGoal,
  kBFullTimeIK
};
constexpr std::string_view kMeshKeys[] = {"points", "polygons"};
constexpr std::string_view kPolygonKeys[] = {"type", "points", "tags"};
// reference() uses these positions as plain numbers: object 0, bone 1, light 2, camera 3.
constexpr std::string_view kReferenceKeys[] = {"object", "bone", "light", "camera"};

// Builds one scene and is then spent, since read() moves the scene out. It keeps elements that
// point into the parsed document, so the parser must outlive it, and so must the path string it
// refers to.
class QuickReader {
public:
  explicit QuickReader(const std::string &file) : file_(file) {}

  // Works in two passes because a parent, goal or selection entry may name an item that stands
  // later in the file. The first pass creates the items, the second resolves references once all
  // lists are complete.
  Scene read(const dom::element &doc) {
    const Fields top = fieldsOf(doc, kTopKeys);
    std::vector<dom::element> objects, lights, cameras;
    if (top.has(kObjects))
      objects = elements(top.value[kObjects]);
    // 65536 objects are still read here; one more gives up before any item is made.
    if (objects.size() > 0x10000)
      giveUp();
    if (top.has(kLights))
      lights = elements(top.value[kLights]);
    if (top.has(kCameras))
      cameras = elements(top.value[kCameras]);

    // Room for every item (each object's bones too) and a run's additions, as the host takes
    // it, so that neither the reading nor the host moves the items.
    std::size_t items = objects.size() + lights.size() + cameras.size();
    for (const dom::element &o : objects) {
      dom::array bones;
      // A lookup that fails, because there are no bones or the element is not an object, just adds
      // nothing to the count. readObject() judges the element later.
      if (o[kObjectKeys[kOBones]].get(bones) == simdjson::SUCCESS)
        items += sizeOf(bones);
    }
    scene_.items.reserve(itemRoomFor(items));

    // First pass: every item and its plain fields, in the careful reader's order.
    std::vector<Fields<std::size(kObjectKeys)>> objectFields;
    // Entry k belongs to scene_.objects[k], a pairing the second pass relies on, so each object
    // must be added in file order.
    objectFields.reserve(objects.size());
    for (const dom::element &o : objects)
      objectFields.push_back(readObject(o));
    std::vector<Fields<std::size(kOtherKeys)>> otherFields;
    otherFields.reserve(lights.size() + cameras.size());
    for (const dom::element &l : lights)
      otherFields.push_back(readOther(l, ItemType::Light));
    for (const dom::element &c : cameras)
      otherFields.push_back(readOther(c, ItemType::Camera));
    if (top.has(kParentInPlace))
      scene_.parentInPlace = boolean(top.value[kParentInPlace]);

    // Second pass: parents, goals and the selection.
    for (std::size_t k = 0; k < objects.size(); ++k) {
      // Bones share scene_.items with the objects, so position k in the file is not a handle and
      // has to be looked up.
      const Handle object = scene_.objects[k];
      if (objectFields[k].has(kOParent))
        scene_.items[static_cast<std::size_t>(object)].parent =
            reference(objectFields[k].value[kOParent]);
    }
    // Has to follow the reading of lights and cameras, because a bone's goal may be one of them.
    linkBones();
    for (std::size_t k = 0; k < otherFields.size(); ++k) {
      // otherFields holds the lights first, then the cameras: with 2 lights, k = 3 is cameras[1].
      const Handle h = k < lights.size() ? scene_.lights[k] : scene_.cameras[k - lights.size()];
      if (otherFields[k].has(kOParent))
        scene_.items[static_cast<std::size_t>(h)].parent =
            reference(otherFields[k].value[kOParent]);
    }
    // Runs once every parent is set; an earlier check could miss a loop closed by a later link.
    checkCycles();
    if (top.has(kSelection)) {
      for (const dom::element s : arrayOf(top.value[kSelection])) {
        const Handle h = reference(s);
        // Null is allowed as a parent or goal but not in the selection, and neither is the same
        // item twice. The file's order is kept.
        if (h == kNoItem || std::find(scene_.selection.begin(), scene_.selection.end(), h) !=
                                scene_.selection.end())
          giveUp();
        scene_.selection.push_back(h);
      }
    }
    // scene_ is a member, so without the move the return would copy the whole scene.
    return std::move(scene_);
  }

private:
  // Copies light references into the parsed document, not the values, to give the caller a size
  // and access by position.
  static std::vector<dom::element> elements(const dom::element &e) {
    std::vector<dom::element> out;
    for (const dom::element x : arrayOf(e))
      out.push_back(x);
    return out;
  }

  // A null pointer means the key was absent, and the item then keeps the value it was created
  // with.
  void common(Item &item, const dom::element *position, const dom::element *rotation,
              const dom::element *keys) {
    if (position != nullptr)
      item.position = vec3(*position);
    if (rotation != nullptr)
      item.rotation = vec3(*rotation);
    if (keys != nullptr)
      for (const dom::element k : arrayOf(*keys))
        item.keys.push_back(number(k));
  }

  template <std::size_t N> static const dom::element *field(const Fields<N> &f, std::size_t i) {
    return f.has(i) ? &f.value[i] : nullptr;
  }

  // object matters for bones alone; other types pass kNoItem. When the scene refuses an item with
  // SceneLimitError, the empty handler lets control fall to giveUp() below.
  Handle add(ItemType type, const std::string &name, Handle object) {
    try {
      switch (type) {
      case ItemType::Object:
        return scene_.addObject(name);
      case ItemType::Light:
        return scene_.addLight(name);
      case ItemType::Camera:
        return scene_.addCamera(name);
      case ItemType::Bone:
        return scene_.addBone(object, name);
      }
    } catch (const SceneLimitError &) {
    }
    giveUp();
  }

  Fields<std::size(kObjectKeys)> readObject(const dom::element &e) {
    const Fields f = fieldsOf(e, kObjectKeys);
    if (!f.has(kOName))
      giveUp();
    const Handle h = add(ItemType::Object, byteString(f.value[kOName]), kNoItem);
    common(scene_.items[static_cast<std::size_t>(h)], field(f, kOPosition), field(f, kORotation),
           field(f, kOKeys));
    // Presence counts here, not value: "mesh": null beside "lwo" still gives up. A layer makes
    // sense only with the file it is chosen from.
    if ((f.has(kOMesh) && f.has(kOLwo)) || (f.has(kOLayer) && !f.has(kOLwo)))
      giveUp();
    if (f.has(kOMesh) && !f.value[kOMesh].is_null()) {
      Mesh m = mesh(f.value[kOMesh]);
      scene_.items[static_cast<std::size_t>(h)].mesh = std::move(m);
    }
    if (f.has(kOLwo))
      objectFileMesh(f, h);
    if (f.has(kOBones)) {
      const dom::array bones = arrayOf(f.value[kOBones]);
      const std::size_t count = sizeOf(bones);
      // Checked before room is reserved and before any bone is added.
      if (count > static_cast<std::size_t>(kMaxBonesPerObject))
        giveUp();
      scene_.items.reserve(scene_.items.size() + count);
      scene_.items[static_cast<std::size_t>(h)].bones.reserve(count);
      links_.reserve(links_.size() + count);
      for (const dom::element b : bones)
        readBone(b, h);
    }
    return f;
  }

  // Points are read before polygons whatever their order in the file, because each polygon index
  // is checked against the number of points.
  Mesh mesh(const dom::element &e) {
    const Fields f = fieldsOf(e, kMeshKeys);
    Mesh m;
    if (f.has(0)) {
      const dom::array points = arrayOf(f.value[0]);
      m.points.reserve(sizeOf(points));
      for (const dom::element p : points) {
        const Vec3 v = vec3(p);
        const std::array<float, 3> c{static_cast<float>(v.x), static_cast<float>(v.y),
                                     static_cast<float>(v.z)};
        // A finite double can still be too large for a float, whose limit is about 3.4e38, so 1e39
        // gives up here.
        for (const float x : c)
          if (!std::isfinite(x))
            giveUp();
        m.points.push_back(c);
      }
    }
    if (f.has(1)) {
      const dom::array polygons = arrayOf(f.value[1]);
      m.polygons.reserve(sizeOf(polygons));
      for (const dom::element pe : polygons) {
        const Fields pf = fieldsOf(pe, kPolygonKeys);
        if (!pf.has(0))
          giveUp();
        Polygon poly;
        poly.type = code(pf.value[0]);
        if (pf.has(1))
          for (const dom::element v : arrayOf(pf.value[1])) {
            const std::uint64_t n = index(v);
            // Compared in 64 bits before the narrowing below, so an index of 2^32 gives up instead
            // of wrapping to 0. In a mesh without points any index gives up.
            if (n >= m.points.size())
              giveUp();
            poly.points.push_back(static_cast<std::uint32_t>(n));
          }
        if (pf.has(2)) {
          dom::object tags;
          if (pf.value[2].get(tags))
            giveUp();
          // A key given twice: the careful reader keeps the last value; it decides.
          std::vector<std::string_view> seen;
          for (const dom::key_value_pair tag : tags) {
            if (std::find(seen.begin(), seen.end(), tag.key) != seen.end())
              giveUp();
            seen.push_back(tag.key);
            const std::string key = decodeBytes(tag.key);
            if (!isFourCCText(key))
              giveUp();
            poly.tags[fourCC(key)] = byteString(tag.value);
          }
        }
        m.polygons.push_back(std::move(poly));
      }
    }
    return m;
  }

  // A relative name is taken from the scene file's folder; an absolute one replaces that folder,
  // as path's / operator does. A file that cannot be loaded gives up too. The item's source
  // records the path and layer that the mesh came from.
  void objectFileMesh(const Fields<std::size(kObjectKeys)> &f, Handle h) {
    const std::string name = byteString(f.value[kOLwo]);
    const std::filesystem::path lwo =
        std::filesystem::path(file_).parent_path() / std::filesystem::path(name);
    std::vector<ObjectLayer> layers;
    try {
      layers = loadObjectFile(lwo.string());
    } catch (const InputError &) {
      giveUp();
    }
    Item &item = scene_.items[static_cast<std::size_t>(h)];
    // Without a "layer" key the first layer in the file is used, whatever its number.
    if (!f.has(kOLayer)) {
      if (layers.empty())
        giveUp();
      item.source = Item::Source{lwo.string(), layers.front().number};
      item.mesh = std::move(layers.front().mesh);
      return;
    }
    const std::uint64_t number = index(f.value[kOLayer]);
    // Matches the layer's own number, not its place in the list: with layers numbered 1 and 3,
    // "layer": 3 picks the second. The first match wins.
    for (ObjectLayer &layer : layers)
      if (static_cast<std::uint64_t>(layer.number) == number) {
        item.source = Item::Source{lwo.string(), layer.number};
        item.mesh = std::move(layer.mesh);
        return;
      }
    giveUp();
  }

  // Sets the bone's plain fields now and leaves its parent and goal in links_, since either may
  // name something not yet read.
  void readBone(const dom::element &e, Handle object) {
    const Fields f = fieldsOf(e, kBoneKeys);
    if (!f.has(kBName))
      giveUp();
    const Handle h = add(ItemType::Bone, byteString(f.value[kBName]), object);
    // Taken after add(), because adding an item can move the vector's contents and leave an
    // earlier reference dangling.
    Item &bone = scene_.items[static_cast<std::size_t>(h)];
    common(bone, field(f, kBPosition), field(f, kBRotation), field(f, kBKeys));
    if (f.has(kBRestPosition))
      bone.restPosition = vec3(f.value[kBRestPosition]);
    if (f.has(kBRestRotation))
      bone.restRotation = vec3(f.value[kBRestRotation]);
    if (f.has(kBRestLength))
      bone.restLength = number(f.value[kBRestLength]);
    if (f.has(kBStrength))
      bone.strength = number(f.value[kBStrength]);
    if (f.has(kBActive))
      bone.active = boolean(f.value[kBActive]);
    if (f.has(kBWeightMap) && !f.value[kBWeightMap].is_null())
      bone.weightMap = byteString(f.value[kBWeightMap]);
    // When given, the list must hold exactly three modes, each from 0 to 3: [0, 1, 3] is read,
    // while [0, 1] and [0, 1, 4] give up.
    if (f.has(kBControllers)) {
      std::size_t a = 0;
      for (const dom::element c : arrayOf(f.value[kBControllers])) {
        if (a == 3)
          giveUp();
        const std::uint64_t mode = index(c);
        if (mode > 3)
          giveUp();
        bone.controllers[a++] = static_cast<std::int32_t>(mode);
      }
      if (a != 3)
        giveUp();
    }
    if (f.has(kBFullTimeIK))
      bone.fullTimeIK = boolean(f.value[kBFullTimeIK]);
    // The flags tell an absent key from a given one; the default elements stored for absent keys
    // must not be read.
    links_.push_back({h, object, field(f, kBParent) ? f.value[kBParent] : dom::element(),
                      f.has(kBParent), f.has(kBGoal) ? f.value[kBGoal] : dom::element(),
                      f.has(kBGoal)});
  }

  // Positions 0, 1, 2 and 4 are name, position, rotation and keys. The parent, at 3, waits in the
  // returned fields for the second pass.
  Fields<std::size(kOtherKeys)> readOther(const dom::element &e, ItemType type) {
    const Fields f = fieldsOf(e, kOtherKeys);
    if (!f.has(0))
      giveUp();
    const Handle h = add(type, byteString(f.value[0]), kNoItem);
    common(scene_.items[static_cast<std::size_t>(h)], field(f, 1), field(f, 2), field(f, 4));
    return f;
  }

  // {"object": k}, {"object": k, "bone": i}, {"light": k}, {"camera": k}, or null.
  Handle reference(const dom::element &e) {
    if (e.is_null())
      return kNoItem;
    const Fields f = fieldsOf(e, kReferenceKeys);
    const int kinds =
        static_cast<int>(f.has(0)) + static_cast<int>(f.has(2)) + static_cast<int>(f.has(3));
    // Exactly one of object, light and camera must be given, and bone needs object. {"light": 0,
    // "bone": 1} passes the count but fails the second test; {} fails the first.
    if (kinds != 1 || (f.has(1) && !f.has(0)))
      giveUp();
    if (f.has(0)) {
      const std::uint64_t k = index(f.value[0]);
      // The number is a place in the file's object list, not a handle, and becomes a handle
      // through scene_.objects.
      if (k >= scene_.objects.size())
        giveUp();
      const Handle object = scene_.objects[static_cast<std::size_t>(k)];
      if (!f.has(1))
        return object;
      const std::vector<Handle> &bones = scene_.items[static_cast<std::size_t>(object)].bones;
      const std::uint64_t i = index(f.value[1]);
      if (i >= bones.size())
        giveUp();
      return bones[static_cast<std::size_t>(i)];
    }
    const std::vector<Handle> &list = f.has(2) ? scene_.lights : scene_.cameras;
    const std::uint64_t k = index(f.value[f.has(2) ? 2 : 3]);
    if (k >= list.size())
      giveUp();
    return list[static_cast<std::size_t>(k)];
  }

  // Bones in file order: each object's bone parents (indexes in the object), then its goals.
  void linkBones() {
    for (const Link &link : links_) {
      Item &bone = scene_.items[static_cast<std::size_t>(link.bone)];
      // The parent is a plain index into the same object's bones, so it may name a bone listed
      // later but never one of another object. A goal goes through reference() and can be any
      // item.
      if (link.hasParent && !link.parent.is_null()) {
        const std::vector<Handle> &bones =
            scene_.items[static_cast<std::size_t>(link.object)].bones;
        const std::uint64_t p = index(link.parent);
        if (p >= bones.size())
          giveUp();
        bone.parent = bones[static_cast<std::size_t>(p)];
      }
      if (link.hasGoal)
        bone.goal = reference(link.goal);
    }
  }

  // Follows each item's effectiveParent() until it reaches no parent or an item already marked. An
  // item is walked once in all, so long chains shared by many items cost no more.
  void checkCycles() const {
    std::vector<std::uint8_t> state(scene_.items.size(), 0); // 0 new, 1 on the walk, 2 done
    std::vector<Handle> walk;
    for (Handle start = 0; start < static_cast<Handle>(scene_.items.size()); ++start) {
      walk.clear();
      Handle h = start;
      while (h != kNoItem && state[static_cast<std::size_t>(h)] == 0) {
        state[static_cast<std::size_t>(h)] = 1;
        walk.push_back(h);
        h = scene_.effectiveParent(h);
      }
      // Meeting a 1 means the walk ran into itself: for A under B under A, starting at A marks
      // both and returns to A. A 2 was shown earlier to lead to an end.
      if (h != kNoItem && state[static_cast<std::size_t>(h)] == 1)
        giveUp();
      for (const Handle w : walk)
        state[static_cast<std::size_t>(w)] = 2;
    }
  }

  // A bone's parent and goal as found in the file, held until linkBones() can resolve them.
  struct Link {
    Handle bone, object;
    dom::element parent;
    bool hasParent;
    dom::element goal;
    bool hasGoal;
  };

  const std::string &file_;
  Scene scene_;
  std::vector<Link> links_;
};

} // namespace

// The parser owns the memory the elements point into, so it is declared outside the try and
// outlives the reader. Text that does not parse and a scene given up on both yield nullopt, and a
// half-built scene is dropped. Exceptions other than GiveUp pass through to the caller.
std::optional<Scene> readSceneQuickly(const std::string &jsonText, const std::string &path) {
  dom::parser parser;
  dom::element doc;
  if (parser.parse(jsonText).get(doc) != simdjson::SUCCESS)
    return std::nullopt;
  try {
    return QuickReader(path).read(doc);
  } catch (const GiveUp &) {
    return std::nullopt;
  }
}

} // namespace standin

#else

namespace standin {

// Built without simdjson, it declines every scene, so callers need no conditional code of their
// own.
std::optional<Scene> readSceneQuickly(const std::string &, const std::string &) {
  return std::nullopt;
}

} // namespace standin

#endif
