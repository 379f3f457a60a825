// Scene files: a JSON reader that refuses anything it cannot hold exactly, and a writer
// whose output reads back to the same text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/formats/input_file.h"
#include "host/formats/lwo2.h"
#include "host/formats/scene_json.h"
#include "host/formats/scene_json_fast.h"
#include "host/model/text.h"

namespace standin {
namespace {

using nlohmann::json;

// The empty pointer names the whole document, which would leave a gap in a message.
std::string pointerText(const std::string &ptr) {
  return ptr.empty() ? "(top level)" : ptr;
}

// ---------------------------------------------------------------- reading

enum class RefKind { Object, Bone, Light, Camera };

// Turns the parsed document into a Scene in two passes: the first adds the items, the second sets
// the links between them, so an item may name one that stands later in the file. A Reader serves
// one call of read, which moves the scene out of it.
class Reader {
public:
  explicit Reader(const std::string &file) : file_(file) {}

  Scene read(const json &doc) {
    fields(doc, "", {"objects", "lights", "cameras", "selection", "parentInPlace"});
    // First pass: every item and its plain fields; references wait until every item exists.
    if (doc.contains("objects")) {
      const json &objects = array(doc["objects"], "/objects");
      // Bone IDs carry 16 bits of their object's index.
      if (objects.size() > kMaxObjects)
        fail("/objects", "a scene holds at most 65536 objects");
      // Items are added in file order, and the second pass relies on it: it pairs the k-th entry
      // of the document with scene_.objects[k].
      for (std::size_t k = 0; k < objects.size(); ++k)
        readObject(objects[k], "/objects/" + std::to_string(k));
    }
    for (const char *kind : {"lights", "cameras"}) {
      if (!doc.contains(kind))
        continue;
      const std::string base = std::string("/") + kind;
      const json &list = array(doc[kind], base);
      for (std::size_t k = 0; k < list.size(); ++k)
        readOther(list[k], base + "/" + std::to_string(k),
                  kind[0] == 'l' ? ItemType::Light : ItemType::Camera);
    }
    if (doc.contains("parentInPlace"))
      scene_.parentInPlace = boolean(doc["parentInPlace"], "/parentInPlace");

    // Second pass: parents, goals and the selection.
    if (doc.contains("objects")) {
      // No shape checks are needed in this pass: the first has already refused anything that is
      // not an array of objects.
      const json &objects = doc["objects"];
      for (std::size_t k = 0; k < objects.size(); ++k)
        linkObject(objects[k], "/objects/" + std::to_string(k), scene_.objects[k]);
    }
    for (const char *kind : {"lights", "cameras"}) {
      if (!doc.contains(kind))
        continue;
      const std::vector<Handle> &handles = kind[0] == 'l' ? scene_.lights : scene_.cameras;
      const json &list = doc[kind];
      for (std::size_t k = 0; k < list.size(); ++k)
        linkParent(list[k], std::string("/") + kind + "/" + std::to_string(k), handles[k]);
    }
    // A loop can only be seen once every parent is set: with object 0 under object 1 and object 1
    // under object 0, neither link is wrong alone.
    checkCycles();
    if (doc.contains("selection")) {
      const json &selection = array(doc["selection"], "/selection");
      for (std::size_t k = 0; k < selection.size(); ++k) {
        const std::string ptr = "/selection/" + std::to_string(k);
        const Handle h = reference(selection[k], ptr);
        // reference takes null as no item, which suits a parent or a goal but not an entry of this
        // list.
        if (h == kNoItem)
          fail(ptr, "a selection entry must name an item, not null");
        if (std::find(scene_.selection.begin(), scene_.selection.end(), h) !=
            scene_.selection.end())
          fail(ptr, "the item is already selected by an earlier entry");
        scene_.selection.push_back(h);
      }
    }
    // A member is not moved from by a plain return; without std::move the whole scene would be
    // copied.
    return std::move(scene_);
  }

private:
  [[noreturn]] void fail(const std::string &ptr, const std::string &what) const {
    // Gives messages like "a.json: /objects/2/name: expected a string, found number". As this
    // never returns, a function may end in a call to it without returning a value.
    throw InputError(file_ + ": " + pointerText(ptr) + ": " + what);
  }

  // Checks that j is an object whose keys are all known; names every unknown key.
  void fields(const json &j, const std::string &ptr, std::initializer_list<const char *> known) {
    if (!j.is_object())
      fail(ptr, std::string("expected an object, found ") + j.type_name());
    // Gathered over the whole object before failing, so that one message covers all the misspelt
    // keys: unknown fields "nmae", "postion".
    std::string unknown;
    int count = 0;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::none_of(known.begin(), known.end(), [&](const char *k) { return it.key() == k; })) {
        unknown += (count ? ", \"" : "\"") + escaped(it.key()) + "\"";
        ++count;
      }
    }
    if (count)
      fail(ptr, std::string(count == 1 ? "unknown field " : "unknown fields ") + unknown);
  }

  // Key text for a message, with non-printable bytes shown as escapes.
  static std::string escaped(const std::string &text) {
    return escapeBytes(text, Escape::NonPrintable);
  }

  // Hands back its argument, so a caller can check a value and bind it in one expression; the
  // reference points into the caller's document.
  const json &array(const json &j, const std::string &ptr) {
    if (!j.is_array())
      fail(ptr, std::string("expected an array, found ") + j.type_name());
    return j;
  }

  double number(const json &j, const std::string &ptr) {
    if (!j.is_number())
      fail(ptr, std::string("expected a number, found ") + j.type_name());
    const double v = j.get<double>();
    // Keeps the scene's numbers finite, as formatNumber needs: it refuses to write any other.
    if (!std::isfinite(v))
      fail(ptr, "the number is out of range");
    return v;
  }

  // A non-negative whole number (written as an integer, or as a float of integral value).
  std::uint64_t index(const json &j, const std::string &ptr) {
    // The unsigned test comes first because is_number_integer is also true for unsigned values,
    // and those above the signed 64-bit range would not survive the branch below.
    if (j.is_number_unsigned())
      return j.get<std::uint64_t>();
    if (j.is_number_integer()) {
      if (j.get<std::int64_t>() < 0)
        fail(ptr, "expected a non-negative index, found " + j.dump());
      return static_cast<std::uint64_t>(j.get<std::int64_t>());
    }
    if (j.is_number_float()) {
      const double v = j.get<double>();
      // Below 9.0e15 a double still holds every whole number exactly (the limit for that is 2^53,
      // about 9.007e15), and the cast to an integer is well defined. So 2.0 is taken as 2, while
      // 2.5 and -1.0 are refused.
      if (v >= 0 && v < 9.0e15 && v == std::floor(v))
        return static_cast<std::uint64_t>(v);
      fail(ptr, "expected a non-negative index, found " + j.dump());
    }
    fail(ptr, std::string("expected an index, found ") + j.type_name());
  }

  bool boolean(const json &j, const std::string &ptr) {
    if (!j.is_boolean())
      fail(ptr, std::string("expected true or false, found ") + j.type_name());
    return j.get<bool>();
  }

  Vec3 vec3(const json &j, const std::string &ptr) {
    if (!j.is_array() || j.size() != 3)
      fail(ptr, "expected an array of three numbers");
    // Braces evaluate their elements from left to right, so with several bad components the first
    // is the one reported.
    return {number(j[0], ptr + "/0"), number(j[1], ptr + "/1"), number(j[2], ptr + "/2")};
  }

  std::vector<double> keys(const json &j, const std::string &ptr) {
    std::vector<double> out;
    const json &list = array(j, ptr);
    for (std::size_t i = 0; i < list.size(); ++i)
      out.push_back(number(list[i], ptr + "/" + std::to_string(i)));
    return out;
  }

  // Each character U+0001..U+00FF of the JSON string stands for one byte.
  std::string byteString(const json &j, const std::string &ptr) {
    if (!j.is_string())
      fail(ptr, std::string("expected a string, found ") + j.type_name());
    return decodeBytes(j.get_ref<const std::string &>(), ptr);
  }

  // The reverse of quote, for string values and for tag keys alike. It works on the UTF-8 the
  // parser delivers, in which U+0080 to U+00FF are the two-byte sequences led by C2 or C3.
  std::string decodeBytes(const std::string &utf8, const std::string &ptr) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c == 0) {
        fail(ptr, "the string holds U+0000; names are bytes 1 to 255 (U+0001 to U+00FF)");
      } else if (c < 0x80) {
        out += static_cast<char>(c);
      } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                 (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
        // The lead byte gives the top two bits and the next byte the lower six. U+00E9 arrives as
        // C3 A9: (C3 & 03) << 6 is C0, A9 & 3F is 29, together E9.
        out +=
            static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        // Steps over the second byte, which would otherwise be read as a character of its own and
        // refused.
        ++i;
      } else {
        fail(ptr, "the string holds a character above U+00FF; names are bytes, each written as "
                  "one character U+0001 to U+00FF (\\u00XX)");
      }
    }
    return out;
  }

  std::uint32_t code(const json &j, const std::string &ptr) {
    const std::string text = byteString(j, ptr);
    if (!isFourCCText(text))
      fail(ptr, "\"" + escaped(text) +
                    "\" is not a four-character code (four printable ASCII "
                    "characters)");
    return fourCC(text);
  }

  // Adds the item through the scene's own operations, so that the scene's limits hold here
  // as everywhere, then reads the fields every item has.
  Handle newItem(ItemType type, const json &j, const std::string &ptr, Handle object = kNoItem) {
    // The name is the one field an item must have; the others keep the defaults of Item when
    // absent. The parent is not read here, since the item it names may not exist yet.
    if (!j.contains("name"))
      fail(ptr, "missing field \"name\"");
    const std::string name = byteString(j["name"], ptr + "/name");
    Handle h = kNoItem;
    try {
      switch (type) {
      case ItemType::Object:
        h = scene_.addObject(name);
        break;
      case ItemType::Light:
        h = scene_.addLight(name);
        break;
      case ItemType::Camera:
        h = scene_.addCamera(name);
        break;
      case ItemType::Bone:
        h = scene_.addBone(object, name);
        break;
      }
    } catch (const SceneLimitError &e) {
      // Gives the scene's own message the file and the place of the item that went over the limit.
      fail(ptr, e.what());
    }
    Item &item = scene_.items[static_cast<std::size_t>(h)];
    if (j.contains("position"))
      item.position = vec3(j["position"], ptr + "/position");
    if (j.contains("rotation"))
      item.rotation = vec3(j["rotation"], ptr + "/rotation");
    if (j.contains("keys"))
      item.keys = keys(j["keys"], ptr + "/keys");
    // Added once for each item made, in step with the handles the scene gives out, so that
    // checkCycles can look up an item's place by its handle.
    pointers_.push_back(ptr);
    return h;
  }

  void readObject(const json &j, const std::string &ptr) {
    // "parent" is let through here but read in linkObject, in the second pass.
    fields(j, ptr,
           {"name", "position", "rotation", "parent", "keys", "mesh", "lwo", "layer", "bones"});
    const Handle h = newItem(ItemType::Object, j, ptr);

    // The test is for the key, so "mesh": null beside "lwo" is refused as well.
    if (j.contains("mesh") && j.contains("lwo"))
      fail(ptr, "an object takes \"mesh\" or \"lwo\", not both");
    if (j.contains("layer") && !j.contains("lwo"))
      fail(ptr + "/layer", "\"layer\" needs \"lwo\"");
    if (j.contains("mesh") && !j["mesh"].is_null())
      scene_.items[h].mesh = mesh(j["mesh"], ptr + "/mesh");
    // Fills two fields of the item: the mesh is returned, and the source, its file and layer
    // number, is set through the reference.
    if (j.contains("lwo"))
      scene_.items[h].mesh = objectFileMesh(j, ptr, scene_.items[h].source);

    if (j.contains("bones")) {
      const json &bones = array(j["bones"], ptr + "/bones");
      // Checked before the first bone is added, so the message points at the list and not at the
      // bone that was one too many.
      if (bones.size() > static_cast<std::size_t>(kMaxBonesPerObject))
        fail(ptr + "/bones",
             "an object holds at most " + std::to_string(kMaxBonesPerObject) + " bones");
      for (std::size_t i = 0; i < bones.size(); ++i)
        readBone(bones[i], ptr + "/bones/" + std::to_string(i), h);
    }
  }

  Mesh mesh(const json &j, const std::string &ptr) {
    fields(j, ptr, {"points", "polygons"});
    Mesh m;
    // Points come before polygons whatever their order in the file, because each polygon index is
    // checked against the number of points.
    if (j.contains("points")) {
      const json &points = array(j["points"], ptr + "/points");
      m.points.reserve(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string p = ptr + "/points/" + std::to_string(i);
        const Vec3 v = vec3(points[i], p);
        // A finite double can still be too large for a float: 1e39 becomes infinite here, and the
        // test below names the coordinate.
        std::array<float, 3> f{static_cast<float>(v.x), static_cast<float>(v.y),
                               static_cast<float>(v.z)};
        for (int a = 0; a < 3; ++a)
          if (!std::isfinite(f[static_cast<std::size_t>(a)]))
            fail(p + "/" + std::to_string(a), "the coordinate does not fit a 32-bit float");
        m.points.push_back(f);
      }
    }
    if (j.contains("polygons")) {
      const json &polygons = array(j["polygons"], ptr + "/polygons");
      m.polygons.reserve(polygons.size());
      for (std::size_t i = 0; i < polygons.size(); ++i) {
        const std::string p = ptr + "/polygons/" + std::to_string(i);
        const json &pj = polygons[i];
        fields(pj, p, {"type", "points", "tags"});
        Polygon poly;
        if (!pj.contains("type"))
          fail(p, "missing field \"type\"");
        poly.type = code(pj["type"], p + "/type");
        if (pj.contains("points")) {
          const json &list = array(pj["points"], p + "/points");
          for (std::size_t v = 0; v < list.size(); ++v) {
            const std::string vp = p + "/points/" + std::to_string(v);
            const std::uint64_t n = index(list[v], vp);
            // Compared at 64 bits, before the cast to 32: an index of 4294967296 would otherwise
            // turn into point 0.
            if (n >= m.points.size())
              fail(vp, "point index " + std::to_string(n) + " is out of range (the mesh has " +
                           std::to_string(m.points.size()) + " points)");
            poly.points.push_back(static_cast<std::uint32_t>(n));
          }
        }
        // The keys are codes chosen by the file, not a fixed set, so fields cannot check them;
        // each is tested on its own.
        if (pj.contains("tags")) {
          const json &tags = pj["tags"];
          if (!tags.is_object())
            fail(p + "/tags", std::string("expected an object, found ") + tags.type_name());
          for (auto it = tags.begin(); it != tags.end(); ++it) {
            const std::string tp = p + "/tags/" + it.key();
            // A key is a JSON string like any other and carries bytes in the same way as a name.
            const std::string key = decodeBytes(it.key(), tp);
            if (!isFourCCText(key))
              fail(tp, "\"" + escaped(key) +
                           "\" is not a four-character code (four printable "
                           "ASCII characters)");
            poly.tags[fourCC(key)] = byteString(it.value(), tp);
          }
        }
        m.polygons.push_back(std::move(poly));
      }
    }
    return m;
  }

  Mesh objectFileMesh(const json &j, const std::string &ptr, std::optional<Item::Source> &source) {
    const std::string name = byteString(j["lwo"], ptr + "/lwo");
    // The path is taken from the scene file's folder: "arm.lwo" in "scenes/a.json" is
    // "scenes/arm.lwo". If the name is absolute, the / operator drops the left side and the name
    // stands alone.
    const std::filesystem::path lwo =
        std::filesystem::path(file_).parent_path() / std::filesystem::path(name);
    std::vector<ObjectLayer> layers;
    try {
      layers = loadObjectFile(lwo.string());
    } catch (const InputError &e) {
      // The loader's message is kept whole and put after the scene file and the place that named
      // the object file.
      fail(ptr + "/lwo", e.what());
    }
    if (!j.contains("layer")) {
      if (layers.empty())
        fail(ptr + "/lwo", lwo.string() + ": the object file has no layers");
      // Without "layer" the first layer in the file is taken, whatever its number; the number is
      // recorded so that the source says which one it was.
      source = Item::Source{lwo.string(), layers.front().number};
      return std::move(layers.front().mesh);
    }
    const std::uint64_t number = index(j["layer"], ptr + "/layer");
    // Matched by the layer's own number, not its position: in a file with layers 0 and 4, "layer":
    // 4 takes the second and "layer": 1 fails.
    for (ObjectLayer &layer : layers)
      if (static_cast<std::uint64_t>(layer.number) == number) {
        source = Item::Source{lwo.string(), layer.number};
        return std::move(layer.mesh);
      }
    fail(ptr + "/layer", lwo.string() + " has no layer " + std::to_string(number));
  }

  void readBone(const json &j, const std::string &ptr, Handle object) {
    // "parent" and "goal" are accepted here but left for linkObject: a goal may be any item, even
    // one later in the file.
    fields(j, ptr,
           {"name", "parent", "position", "rotation", "restPosition", "restRotation", "restLength",
            "strength", "active", "weightMap", "controllers", "goal", "fullTimeIK", "keys"});
    const Handle h = newItem(ItemType::Bone, j, ptr, object);
    Item &bone = scene_.items[static_cast<std::size_t>(h)];
    if (j.contains("restPosition"))
      bone.restPosition = vec3(j["restPosition"], ptr + "/restPosition");
    if (j.contains("restRotation"))
      bone.restRotation = vec3(j["restRotation"], ptr + "/restRotation");
    if (j.contains("restLength"))
      bone.restLength = number(j["restLength"], ptr + "/restLength");
    if (j.contains("strength"))
      bone.strength = number(j["strength"], ptr + "/strength");
    if (j.contains("active"))
      bone.active = boolean(j["active"], ptr + "/active");
    // Null is what the writer puts for a bone without a weight map, so it reads as the field being
    // absent.
    if (j.contains("weightMap") && !j["weightMap"].is_null())
      bone.weightMap = byteString(j["weightMap"], ptr + "/weightMap");
    if (j.contains("controllers")) {
      const std::string cp = ptr + "/controllers";
      const json &c = j["controllers"];
      if (!c.is_array() || c.size() != 3)
        fail(cp, "expected an array of three controller modes (0 to 3)");
      for (std::size_t a = 0; a < 3; ++a) {
        const std::uint64_t mode = index(c[a], cp + "/" + std::to_string(a));
        // Tested before the cast to 32 bits, so a large number cannot wrap into the range.
        if (mode > 3)
          fail(cp + "/" + std::to_string(a), "a controller mode is 0 to 3");
        bone.controllers[a] = static_cast<std::int32_t>(mode);
      }
    }
    if (j.contains("fullTimeIK"))
      bone.fullTimeIK = boolean(j["fullTimeIK"], ptr + "/fullTimeIK");
  }

  void readOther(const json &j, const std::string &ptr, ItemType type) {
    fields(j, ptr, {"name", "position", "rotation", "parent", "keys"});
    newItem(type, j, ptr);
  }

  // {"object": k}, {"object": k, "bone": i}, {"light": k}, {"camera": k}, or null.
  Handle reference(const json &j, const std::string &ptr) {
    // Positions are counted in the scene's own lists, so this gives right answers only after the
    // first pass has filled them.
    if (j.is_null())
      return kNoItem;
    fields(j, ptr, {"object", "bone", "light", "camera"});
    // Exactly one kind must be named. {"object": 0, "light": 1} counts 2 and {"bone": 1} counts 0,
    // so both are refused; a bone needs its object because bones are numbered within it.
    const int kinds = static_cast<int>(j.contains("object")) +
                      static_cast<int>(j.contains("light")) +
                      static_cast<int>(j.contains("camera"));
    if (kinds != 1 || (j.contains("bone") && !j.contains("object")))
      fail(ptr, "a reference is {\"object\": k}, {\"object\": k, \"bone\": i}, {\"light\": k} "
                "or {\"camera\": k}");
    if (j.contains("object")) {
      const std::uint64_t k = index(j["object"], ptr + "/object");
      if (k >= scene_.objects.size())
        fail(ptr + "/object", "there is no object " + std::to_string(k) + " (the scene has " +
                                  std::to_string(scene_.objects.size()) + ")");
      const Item &obj = scene_.items[scene_.objects[static_cast<std::size_t>(k)]];
      if (!j.contains("bone"))
        return scene_.objects[static_cast<std::size_t>(k)];
      const std::uint64_t i = index(j["bone"], ptr + "/bone");
      // Checked against this object's own bones: {"object": 1, "bone": 2} needs object 1 to have
      // at least three.
      if (i >= obj.bones.size())
        fail(ptr + "/bone", "object " + std::to_string(k) + " has no bone " + std::to_string(i) +
                                " (it has " + std::to_string(obj.bones.size()) + ")");
      return obj.bones[static_cast<std::size_t>(i)];
    }
    const bool light = j.contains("light");
    const std::vector<Handle> &list = light ? scene_.lights : scene_.cameras;
    const std::string kind = light ? "light" : "camera";
    const std::uint64_t k = index(j[kind], ptr + "/" + kind);
    if (k >= list.size())
      fail(ptr + "/" + kind, "there is no " + kind + " " + std::to_string(k) + " (the scene has " +
                                 std::to_string(list.size()) + ")");
    return list[static_cast<std::size_t>(k)];
  }

  void linkParent(const json &j, const std::string &ptr, Handle h) {
    // An absent parent leaves the item as it was made; null sets it to no parent.
    if (j.contains("parent"))
      scene_.items[h].parent = reference(j["parent"], ptr + "/parent");
  }

  void linkObject(const json &j, const std::string &ptr, Handle object) {
    // Only the object's own parent is a reference. A bone's parent, below, is a plain index among
    // the bones of the same object, so a file cannot hang a bone on another object's bone.
    linkParent(j, ptr, object);
    if (!j.contains("bones"))
      return;
    const json &bones = j["bones"];
    const std::vector<Handle> handles = scene_.items[object].bones;
    for (std::size_t i = 0; i < bones.size(); ++i) {
      const std::string bp = ptr + "/bones/" + std::to_string(i);
      Item &bone = scene_.items[handles[i]];
      // Null and an absent field are alike here: the bone keeps the parent that addBone gave it.
      if (bones[i].contains("parent") && !bones[i]["parent"].is_null()) {
        const std::uint64_t p = index(bones[i]["parent"], bp + "/parent");
        if (p >= handles.size())
          fail(bp + "/parent", "there is no bone " + std::to_string(p) +
                                   " in this object (it has " + std::to_string(handles.size()) +
                                   ")");
        bone.parent = handles[static_cast<std::size_t>(p)];
      }
      // Unlike the parent, a goal is a full reference and may lie in another object.
      if (bones[i].contains("goal"))
        bone.goal = reference(bones[i]["goal"], bp + "/goal");
    }
  }

  // Parent links must end at an item without a parent; reports the first item found on a loop.
  void checkCycles() const {
    const std::vector<Handle> loop = scene_.firstParentLoop();
    if (loop.empty())
      return;
    // The loop's first item stands for the whole loop, so a file with a cycle gets one message, at
    // a place such as "/objects/0/bones/2/parent".
    const Handle h = loop.front();
    fail(pointers_[static_cast<std::size_t>(h)] + "/parent",
         scene_.items[static_cast<std::size_t>(h)].type == ItemType::Bone
             ? std::string("the bone is its own ancestor")
             : std::string("parent cycle: the item is its own ancestor"));
  }

  // A reference, not a copy: the caller's string must outlive the Reader.
  const std::string &file_;
  Scene scene_;
  std::vector<std::string> pointers_; // per handle, the item's place in the file
};

// ---------------------------------------------------------------- parsing

// A scene nests seven levels deep (an object's mesh's polygon's points); this leaves room
// and keeps a hostile file from building a document deeper than anything walks safely.
constexpr std::size_t kMaxDepth = 64;

// Builds the document as json::parse does, but stops at the first array or object that
// would stand deeper than kMaxDepth, before it is made.
class DocumentBuilder {
public:
  // The root must outlive the builder, which writes into it as the parser calls the methods below
  // in the order of the text. A method that returns false stops the parse.
  explicit DocumentBuilder(json &root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const json::string_t &) { return put(v); }
  // The parser lends its string by a reference that may be changed, so the text can be moved out
  // and not copied.
  bool string(json::string_t &v) { return put(std::move(v)); }
  bool binary(json::binary_t &v) { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool key(json::string_t &k) {
    // Kept until the key's value arrives. A nested object overwrites key_ with its own keys, but
    // by then put has made the outer key's slot, so the outer one is no longer needed.
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t byte, const std::string &, const json::exception &e) {
    // Called for faults in the text, not when open returns false; a stop for depth therefore
    // leaves errorByte_ and error_ unset.
    errorByte_ = byte;
    error_ = e.what();
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  std::size_t errorByte() const { return errorByte_; }
  const std::string &error() const { return error_; }

private:
  // Puts a value where it belongs and returns its address there, which open needs to go on filling
  // a container.
  json *put(json value) {
    if (open_.empty()) {
      // With nothing open, the value is the document itself.
      root_ = std::move(value);
      return &root_;
    }
    json &parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // Makes the slot, or finds the one an equal key made earlier: a key repeated in one object
    // keeps its last value.
    json &slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }
  bool open(json container) {
    // The size is the number of levels already open, so the 64th container is still made and the
    // 65th is refused. The flag tells this stop from a syntax error.
    if (open_.size() >= kMaxDepth) {
      tooDeep_ = true;
      return false;
    }
    // Only the innermost open container grows, so pointers to the outer ones stay valid.
    open_.push_back(put(std::move(container)));
    return true;
  }
  bool close() {
    // The parser reports an end only for a container it has reported the start of, so the list is
    // not empty here.
    open_.pop_back();
    return true;
  }

  json &root_;
  // The containers now open, from the root to the innermost; its size is the current depth.
  std::vector<json *> open_;
  std::string key_;
  bool tooDeep_ = false;
  std::size_t errorByte_ = 0;
  std::string error_;
};

// Where, counting from 1 as the parser counts, the bracket opening the given level stands,
// in text that is valid JSON up to it.
std::size_t openingByte(const std::string &text, std::size_t level) {
  // The builder's callbacks are not told their position, so the place of a bracket refused for its
  // depth is found by scanning again.
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // For level 3 in [["]",[ the depth is 2 after the second bracket, the one in quotes is
      // passed over, and the last, at index 6, gives 7.
      if (++depth == level)
        return i + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// ---------------------------------------------------------------- writing

// Shortest text that reads back to the same double; locale-independent.
std::string formatNumber(double v, const std::string &ptr) {
  if (!std::isfinite(v))
    throw InputError("scene " + pointerText(ptr) +
                     ": a number that is not finite cannot be written as JSON");
  // Ample: the shortest form of a double takes at most 24 characters.
  char buf[64];
  // A whole value comes out without a point, 3.0 as "3"; the reader takes it as an integer and
  // number turns it back into a double.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, r.ptr);
  if (text == "-0")
    return "-0.0"; // an integer zero would lose the sign
  return text;
}

// Shortest text whose nearest 32-bit float is the value, read as a reader reads it
// (as a double first, then rounded to float).
std::string formatFloat(float f, const std::string &ptr) {
  if (!std::isfinite(f))
    throw InputError("scene " + pointerText(ptr) +
                     ": a point coordinate that is not finite cannot be written as JSON");
  char buf[64];
  // The float overload gives the shortest digits for a float: 0.1f is "0.1", where the same value
  // as a double would be "0.10000000149011612".
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  std::string text(buf, r.ptr);
  double back = 0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  // Rounding twice, to double and then to float, can in rare cases land on a neighbouring float.
  // The digits of the double that equals f leave nothing to round.
  if (static_cast<float>(back) != f)
    return formatNumber(static_cast<double>(f), ptr); // the exact value, never ambiguous
  if (text == "-0")
    return "-0.0";
  return text;
}

// A byte string as a JSON string: printable ASCII as itself, every other byte \u00XX.
std::string quote(const std::string &bytes, const std::string &ptr) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    // Refused because the reader refuses U+0000: the file could not be read back.
    if (c == 0)
      throw InputError("scene " + pointerText(ptr) + ": a name with a zero byte cannot be written");
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // c is at most FF, so this is always six characters and the closing zero, which fit in buf.
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    }
  }
  return out + "\"";
}

// Writes a scene in a fixed order of fields and with fixed spacing. The constructor works out
// every item's reference first, so that an item can name one that is written after it. A Writer
// keeps a reference to the scene, which must outlive it, and write moves the text out, so it is
// called once.
class Writer {
public:
  explicit Writer(const Scene &scene) : scene_(scene) {
    // Items are numbered by where they stand now, deleted ones left out.
    ref_.assign(scene.items.size(), "null");
    int k = 0;
    for (Handle h : scene.objects) {
      if (!alive(h))
        continue;
      // Only living items are counted: with the second of three objects deleted, the third becomes
      // object 1. The loops that write must skip the same items in the same order, or the
      // references would name others.
      const std::string object = std::to_string(k++);
      ref_[h] = "{\"object\": " + object + "}";
      int i = 0;
      for (Handle b : scene.items[h].bones) {
        if (!alive(b))
          continue;
        // Kept apart from the reference text because a bone's parent is written as a bare index.
        boneIndex_[b] = i;
        ref_[b] = "{\"object\": " + object + ", \"bone\": " + std::to_string(i++) + "}";
      }
    }
    for (const auto &[list, kind] :
         {std::pair{&scene.lights, "light"}, std::pair{&scene.cameras, "camera"}}) {
      int n = 0;
      for (Handle h : *list)
        if (alive(h))
          ref_[h] = std::string("{\"") + kind + "\": " + std::to_string(n++) + "}";
    }
  }

  std::string write() {
    out_ = "{\n  \"objects\": [";
    // Written before each entry: a line break before the first and a comma with one before the
    // rest, so no comma follows the last.
    const char *sep = "\n";
    int k = 0;
    for (Handle h : scene_.objects) {
      if (!alive(h))
        continue;
      out_ += sep;
      writeObject(h, "/objects/" + std::to_string(k++));
      sep = ",\n";
    }
    // An empty list closes on the same line, as "[]".
    out_ += k ? "\n  ],\n" : "],\n";
    writeOthers(scene_.lights, "lights");
    writeOthers(scene_.cameras, "cameras");
    out_ += "  \"selection\": [";
    sep = "";
    for (Handle h : scene_.selection) {
      if (!alive(h))
        continue;
      // The entries are the texts the constructor made, so they follow the new numbering and not
      // the handles.
      out_ += sep + ref_[h];
      sep = ", ";
    }
    out_ += "],\n  \"parentInPlace\": ";
    out_ += scene_.parentInPlace ? "true" : "false";
    out_ += "\n}\n";
    return std::move(out_);
  }

private:
  bool alive(Handle h) const {
    // The range is tested before the item is touched, so a negative or too large handle counts as
    // not living.
    return h >= 0 && h < static_cast<Handle>(scene_.items.size()) && scene_.items[h].alive;
  }

  // A link to a deleted item is written as null, since that item is not in the file.
  std::string refOf(Handle h) const { return alive(h) ? ref_[h] : "null"; }

  std::string vec(const Vec3 &v, const std::string &ptr) const {
    return "[" + formatNumber(v.x, ptr + "/0") + ", " + formatNumber(v.y, ptr + "/1") + ", " +
           formatNumber(v.z, ptr + "/2") + "]";
  }

  std::string keys(const std::vector<double> &keys, const std::string &ptr) const {
    std::string s = "[";
    for (std::size_t i = 0; i < keys.size(); ++i)
      s += (i ? ", " : "") + formatNumber(keys[i], ptr + "/" + std::to_string(i));
    return s + "]";
  }

  // name, position, rotation, parent, keys: the fields every item has.
  void common(const Item &item, const std::string &ptr, const std::string &indent,
              const std::string &parent) {
    // The parent comes as finished text, because objects, lights and cameras write a reference and
    // bones an index. The last field ends without a comma: the caller adds one or closes the item.
    out_ += indent + "\"name\": " + quote(item.name, ptr + "/name") + ",\n";
    out_ += indent + "\"parent\": " + parent + ",\n";
    out_ += indent + "\"position\": " + vec(item.position, ptr + "/position") + ",\n";
    out_ += indent + "\"rotation\": " + vec(item.rotation, ptr + "/rotation") + ",\n";
    out_ += indent + "\"keys\": " + keys(item.keys, ptr + "/keys");
  }

  void writeObject(Handle h, const std::string &ptr) {
    // ptr counts the items as they are written, so an error about a number or a name gives the
    // place it would have had in the file.
    const Item &obj = scene_.items[h];
    out_ += "    {\n";
    common(obj, ptr, "      ", refOf(obj.parent));
    out_ += ",\n      \"mesh\": ";
    // The mesh is always written out in full, also when it came from an object file; the item's
    // source is not written.
    if (obj.mesh)
      writeMesh(*obj.mesh, ptr + "/mesh");
    else
      out_ += "null";
    out_ += ",\n      \"bones\": [";
    const char *sep = "\n";
    int i = 0;
    for (Handle b : obj.bones) {
      if (!alive(b))
        continue;
      out_ += sep;
      writeBone(b, h, ptr + "/bones/" + std::to_string(i++));
      sep = ",\n";
    }
    out_ += i ? "\n      ]\n    }" : "]\n    }";
  }

  void writeMesh(const Mesh &mesh, const std::string &ptr) {
    out_ += "{\n        \"points\": [";
    for (std::size_t i = 0; i < mesh.points.size(); ++i) {
      const std::string p = ptr + "/points/" + std::to_string(i);
      const auto &pt = mesh.points[i];
      // formatFloat keeps the text short and still gives back the same 32-bit value when it is
      // read.
      out_ += (i ? ",\n          [" : "\n          [") + formatFloat(pt[0], p + "/0") + ", " +
              formatFloat(pt[1], p + "/1") + ", " + formatFloat(pt[2], p + "/2") + "]";
    }
    out_ += mesh.points.empty() ? "],\n" : "\n        ],\n";
    out_ += "        \"polygons\": [";
    for (std::size_t i = 0; i < mesh.polygons.size(); ++i) {
      const std::string p = ptr + "/polygons/" + std::to_string(i);
      const Polygon &poly = mesh.polygons[i];
      out_ += i ? ",\n          " : "\n          ";
      out_ += "{\"type\": " + quote(fourCCText(poly.type), p + "/type") + ", \"points\": [";
      for (std::size_t v = 0; v < poly.points.size(); ++v)
        out_ += (v ? ", " : "") + std::to_string(poly.points[v]);
      out_ += "], \"tags\": {";
      const char *sep = "";
      for (const auto &[code, text] : poly.tags) {
        // The code's text also ends the pointer, so a fault in a tag's value is reported under its
        // own tag.
        const std::string key = fourCCText(code);
        out_ += sep + quote(key, p + "/tags") + ": " + quote(text, p + "/tags/" + key);
        sep = ", ";
      }
      out_ += "}}";
    }
    out_ += mesh.polygons.empty() ? "]\n      }" : "\n        ]\n      }";
  }

  void writeBone(Handle b, Handle object, const std::string &ptr) {
    const Item &bone = scene_.items[b];
    const std::string in = "          ";
    std::string parent = "null";
    // Null stands for a bone that hangs on its object directly, has no parent, or had one that is
    // deleted.
    if (bone.parent != kNoItem && bone.parent != object && alive(bone.parent)) {
      // Searched with find, as a parent that is not a listed living bone has no index; the text
      // then stays null.
      const auto it = boneIndex_.find(bone.parent);
      if (it != boneIndex_.end())
        parent = std::to_string(it->second);
    }
    out_ += "        {\n";
    common(bone, ptr, in, parent);
    out_ += ",\n" + in + "\"restPosition\": " + vec(bone.restPosition, ptr + "/restPosition");
    out_ += ",\n" + in + "\"restRotation\": " + vec(bone.restRotation, ptr + "/restRotation");
    out_ += ",\n" + in + "\"restLength\": " + formatNumber(bone.restLength, ptr + "/restLength");
    out_ += ",\n" + in + "\"strength\": " + formatNumber(bone.strength, ptr + "/strength");
    out_ += ",\n" + in + "\"active\": " + (bone.active ? "true" : "false");
    out_ += ",\n" + in + "\"weightMap\": " +
            (bone.weightMap ? quote(*bone.weightMap, ptr + "/weightMap") : std::string("null"));
    out_ += ",\n" + in + "\"controllers\": [" + std::to_string(bone.controllers[0]) + ", " +
            std::to_string(bone.controllers[1]) + ", " + std::to_string(bone.controllers[2]) + "]";
    // A full reference, as the reader expects for a goal, in contrast to the index used for the
    // parent.
    out_ += ",\n" + in + "\"goal\": " + refOf(bone.goal);
    out_ += ",\n" + in + "\"fullTimeIK\": " + (bone.fullTimeIK ? "true" : "false");
    out_ += "\n        }";
  }

  void writeOthers(const std::vector<Handle> &list, const char *kind) {
    // kind is both the field's name and the first part of the pointers below, so it must be
    // spelled as the reader's "lights" or "cameras".
    out_ += std::string("  \"") + kind + "\": [";
    const char *sep = "\n";
    int k = 0;
    for (Handle h : list) {
      if (!alive(h))
        continue;
      out_ += sep;
      out_ += "    {\n";
      const Item &item = scene_.items[h];
      common(item, std::string("/") + kind + "/" + std::to_string(k++), "      ",
             refOf(item.parent));
      out_ += "\n    }";
      sep = ",\n";
    }
    out_ += k ? "\n  ],\n" : "],\n";
  }

  const Scene &scene_;
  // The entries of deleted items keep the "null" they were filled with.
  std::vector<std::string> ref_;    // per handle, the reference text
  std::map<Handle, int> boneIndex_; // per live bone, its index in its object
  std::string out_;
};

} // namespace

Scene parseScene(const std::string &jsonText, const std::string &path) {
  // An empty result is no verdict on the scene: the same text goes to the careful reader, which
  // reads it or throws the error that says where and why.
  if (std::optional<Scene> quick = readSceneQuickly(jsonText, path))
    return std::move(*quick);
  return parseSceneCarefully(jsonText, path);
}

Scene parseSceneCarefully(const std::string &jsonText, const std::string &path) {
  json doc;
  DocumentBuilder builder(doc);
  if (!json::sax_parse(jsonText, &builder)) {
    // Asked first, since a stop for depth leaves the builder without an error text. The bracket to
    // point at is the one opening level 65, the first that was refused.
    if (builder.tooDeep())
      throw InputError(path + ": nested too deeply (at byte " +
                       std::to_string(openingByte(jsonText, kMaxDepth + 1)) + "): more than " +
                       std::to_string(kMaxDepth) + " levels of arrays and objects");
    throw InputError(path + ": not JSON (at byte " + std::to_string(builder.errorByte()) +
                     "): " + builder.error());
  }
  // The file's form is settled by now; Reader judges its content. The document can go afterwards,
  // as the scene holds its own values.
  return Reader(path).read(doc);
}

Scene loadSceneFile(const std::string &path) {
  // The quick reader reads the file where the system maps it; only a scene it gives up on
  // is copied, for the careful reader.
  const InputBytes bytes = mapInputFile(path, "scene file");
  if (std::optional<Scene> quick = readSceneQuickly(bytes.bytes, path))
    return std::move(*quick);
  return parseSceneCarefully(std::string(bytes.bytes), path);
}

std::string writeScene(const Scene &scene) {
  return Writer(scene).write();
}

void saveSceneFile(const Scene &scene, const std::string &path) {
  // Made in full before the file is opened, because opening empties it. A scene that cannot be
  // written, with an infinite number for instance, throws here and leaves the old file as it was.
  const std::string text = writeScene(scene);
  // Binary keeps "\n" as one byte on Windows too, so the same scene gives the same bytes
  // everywhere.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    throw InputError(path + ": cannot open the scene file for writing");
  out << text;
  // Pushes out what the stream still holds, so that a full disk shows in the test below; the
  // destructor would let such a failure pass in silence.
  out.flush();
  if (!out)
    throw InputError(path + ": cannot write the scene file");
}

} // namespace standin
