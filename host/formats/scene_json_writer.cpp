// The JSON scene writer: every field of every item, in the order of the tables of
// scene_json_fields.h, in a text that reads back to the same scene and the same text.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/formats/scene_json.h"
#include "host/formats/scene_json_fields.h"

namespace standin {
namespace {

using namespace scene_json;

// Turns a Scene into JSON text and puts that text in a file. saveSceneFile builds the text through
// writeScene, which makes a Writer for one run. The Writer's constructor first works out the
// reference text of live items, since a reference may point to an item written later; write then
// walks the field tables and appends to one string. The scene is held by reference and must not
// change between the two steps. A value the writer refuses ends the run with an InputError whose
// path, such as /objects/0, grows as the walk goes deeper.
std::string pointerText(const std::string &ptr) {
  return ptr.empty() ? "(top level)" : ptr;
}

// Shortest text that reads back to the same double; locale-independent.
std::string formatNumber(double v, const std::string &ptr) {
  if (!std::isfinite(v))
    throw InputError("scene " + pointerText(ptr) +
                     ": a number that is not finite cannot be written as JSON");
  char buf[64];
  // The result's error code needs no check: the shortest form of a double takes at most 24
  // characters, well within the buffer.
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
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  std::string text(buf, r.ptr);
  double back = 0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  // Rounding twice, to double and then to float, can in rare cases land on a neighbouring float.
  // The widened value avoids this, because every float is exactly a double: 0.1f would become
  // 0.10000000149011612 instead of 0.1.
  if (static_cast<float>(back) != f)
    return formatNumber(static_cast<double>(f), ptr); // the exact value, never ambiguous
  if (text == "-0")
    return "-0.0";
  return text;
}

// A byte string as a JSON string: printable ASCII as itself, every other byte \u00XX.
std::string quote(std::string_view bytes, const std::string &ptr) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    // Type and tag codes pass through here as well as names, so a code that contains a zero byte
    // is refused too.
    if (c == 0)
      throw InputError("scene " + pointerText(ptr) + ": a name with a zero byte cannot be written");
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string member(std::string_view key) {
  return "\"" + std::string(key) + "\": ";
}

// The index in a reference must equal the item's position in the written array. This holds because
// the constructor and block both follow the list order, skip items that are not alive and count
// from 0; a change to one needs the same change in the other.
class Writer {
public:
  explicit Writer(const Scene &scene) : scene_(scene) {
    // Items are numbered by where they stand now, deleted ones left out.
    ref_.assign(scene.items.size(), "null");
    // The rows of kReferenceFields are used by position: object, bone, light list, camera list.
    // Reordering that table would change the keys in the references.
    const std::string object = member(kReferenceFields[0].key),
                      bone = member(kReferenceFields[1].key);
    int k = 0;
    for (Handle h : scene.objects) {
      // With objects 4, 7 and 9, where 7 is deleted, 9 gets index 1. The bones of a deleted object
      // are not visited, so their reference text stays "null".
      if (!alive(h))
        continue;
      const std::string number = std::to_string(k++);
      ref_[h] = "{" + object + number + "}";
      int i = 0;
      for (Handle b : scene.items[h].bones) {
        if (!alive(b))
          continue;
        boneIndex_[b] = i;
        ref_[b] = "{" + object + number + ", " + bone + std::to_string(i++) + "}";
      }
    }
    for (const auto &[list, key] : {std::pair{&scene.lights, kReferenceFields[2].key},
                                    std::pair{&scene.cameras, kReferenceFields[3].key}}) {
      int n = 0;
      for (Handle h : *list)
        if (alive(h))
          ref_[h] = "{" + member(key) + std::to_string(n++) + "}";
    }
  }

  std::string write() {
    out_ = "{";
    const char *sep = "\n";
    for (const Field &row : kSceneFields) {
      out_ += sep;
      out_ += "  " + member(row.key);
      sceneValue(row);
      sep = ",\n";
    }
    out_ += "\n}\n";
    // A member is not moved on return by itself; the explicit move avoids copying the whole text.
    return std::move(out_);
  }

private:
  // The range test comes first, so a negative handle or one past the items counts as not alive.
  // ref_ has the size of items, so a handle that passes can index it too.
  bool alive(Handle h) const {
    return h >= 0 && h < static_cast<Handle>(scene_.items.size()) && scene_.items[h].alive;
  }

  std::string refOf(Handle h) const { return alive(h) ? ref_[h] : "null"; }

  // An array of values each on lines of its own, the closing bracket at indent; each element
  // writes itself, from its own first line's indent on.
  template <class F>
  void block(const std::vector<Handle> &list, const std::string &indent, F &&element) {
    out_ += "[";
    const char *sep = "\n";
    int k = 0;
    for (Handle h : list) {
      if (!alive(h))
        continue;
      out_ += sep;
      element(h, k++);
      sep = ",\n";
    }
    // k counts the elements written, not the list's length, so a list holding only deleted items
    // closes as "[]" on the same line.
    out_ += k ? "\n" + indent + "]" : "]";
  }

  // The key is already in the text when this runs, so each kind used in kSceneFields needs a case
  // here; the default would leave a key with no value.
  void sceneValue(const Field &row) {
    switch (row.kind) {
    case Kind::Objects:
      block(scene_.objects, "  ", [&](Handle h, int k) {
        writeItem(h, Carrier::Object, "/objects/" + std::to_string(k), "    ");
      });
      break;
    case Kind::Lights:
    case Kind::Cameras: {
      const std::string list = row.kind == Kind::Lights ? "/lights/" : "/cameras/";
      block(row.kind == Kind::Lights ? scene_.lights : scene_.cameras, "  ", [&](Handle h, int k) {
        writeItem(h, Carrier::Other, list + std::to_string(k), "    ");
      });
      break;
    }
    case Kind::Selection: {
      out_ += "[";
      const char *sep = "";
      for (Handle h : scene_.selection) {
        if (!alive(h))
          continue;
        out_ += sep + ref_[h];
        sep = ", ";
      }
      out_ += "]";
      break;
    }
    // Reads parentInPlace directly and takes nothing from the row, unlike the flags of items, so a
    // second scene flag would need its own way to be told apart.
    case Kind::Flag:
      out_ += scene_.parentInPlace ? "true" : "false";
      break;
    default:
      break;
    }
  }

  std::string vec(const Vec3 &v, const std::string &ptr) const {
    return "[" + formatNumber(v.x, ptr + "/0") + ", " + formatNumber(v.y, ptr + "/1") + ", " +
           formatNumber(v.z, ptr + "/2") + "]";
  }

  // An item as an object of the file, its fields each on a line of its own.
  void writeItem(Handle h, Carrier carrier, const std::string &ptr, const std::string &indent) {
    const Item &item = scene_.items[h];
    const std::string inner = indent + "  ";
    out_ += indent + "{\n";
    // Empty because the line break is already out after the brace; write and writeMesh put it in
    // their first separator instead.
    const char *sep = "";
    for (const Field &row : kItemFields) {
      if (!row.written || !carries(row.carriers, carrier))
        continue;
      out_ += sep + inner + member(row.key);
      itemValue(row, item, ptr + "/" + std::string(row.key), inner);
      sep = ",\n";
    }
    out_ += "\n" + indent + "}";
  }

  // ptr names this field for error messages; indent is that of the key's own line, where a mesh or
  // bone list puts its closing bracket.
  void itemValue(const Field &row, const Item &item, const std::string &ptr,
                 const std::string &indent) {
    switch (row.kind) {
    case Kind::Name:
      out_ += quote(item.name, ptr);
      break;
    case Kind::Reference:
      out_ += refOf(item.*row.link);
      break;
    case Kind::BoneIndex: {
      const Handle parent = item.*row.link;
      std::string text = "null";
      // A bone attached straight to its object gets null, as does one whose parent is missing or
      // deleted. Otherwise the value is a bare number, the parent's index among the live bones.
      if (parent != kNoItem && parent != item.object && alive(parent)) {
        const auto it = boneIndex_.find(parent);
        if (it != boneIndex_.end())
          text = std::to_string(it->second);
      }
      out_ += text;
      break;
    }
    case Kind::Vector:
      out_ += vec(item.*row.vector, ptr);
      break;
    case Kind::Times: {
      std::string s = "[";
      for (std::size_t i = 0; i < item.keys.size(); ++i)
        s += (i ? ", " : "") + formatNumber(item.keys[i], ptr + "/" + std::to_string(i));
      out_ += s + "]";
      break;
    }
    case Kind::Number:
      out_ += formatNumber(item.*row.number, ptr);
      break;
    case Kind::Flag:
      out_ += item.*row.flag ? "true" : "false";
      break;
    case Kind::OptionalName:
      // An absent weight map gives null, while one with an empty name gives "", so the two stay
      // distinct.
      out_ += item.weightMap ? quote(*item.weightMap, ptr) : std::string("null");
      break;
    case Kind::Modes:
      out_ += "[" + std::to_string(item.controllers[0]) + ", " +
              std::to_string(item.controllers[1]) + ", " + std::to_string(item.controllers[2]) +
              "]";
      break;
    case Kind::Mesh:
      if (item.mesh)
        writeMesh(*item.mesh, ptr, indent);
      else
        out_ += "null";
      break;
    case Kind::Bones:
      // Bones are items too, so this goes back through writeItem into the same out_. For an object
      // at indent 4 the keys stand at 6, the bones at 8 and the closing bracket at 6.
      block(item.bones, indent, [&](Handle b, int i) {
        writeItem(b, Carrier::Bone, ptr + "/" + std::to_string(i), indent + "  ");
      });
      break;
    default:
      break;
    }
  }

  void writeMesh(const Mesh &mesh, const std::string &ptr, const std::string &indent) {
    const std::string inner = indent + "  ", elements = inner + "  ";
    out_ += "{";
    const char *sep = "\n";
    for (const Field &row : kMeshFields) {
      out_ += sep + inner + member(row.key);
      sep = ",\n";
      const std::string list = ptr + "/" + std::string(row.key);
      if (row.kind == Kind::Points) {
        out_ += "[";
        for (std::size_t i = 0; i < mesh.points.size(); ++i) {
          const std::string p = list + "/" + std::to_string(i);
          const auto &pt = mesh.points[i];
          out_ += (i ? ",\n" : "\n") + elements + "[" + formatFloat(pt[0], p + "/0") + ", " +
                  formatFloat(pt[1], p + "/1") + ", " + formatFloat(pt[2], p + "/2") + "]";
        }
        // An empty list has had no line break, so the bracket closes directly as "[]".
        out_ += mesh.points.empty() ? "]" : "\n" + inner + "]";
      } else {
        // Any row that is not Points is written as the polygon list, so a new kind in kMeshFields
        // needs a branch of its own.
        out_ += "[";
        for (std::size_t i = 0; i < mesh.polygons.size(); ++i) {
          out_ += (i ? ",\n" : "\n") + elements;
          writePolygon(mesh.polygons[i], list + "/" + std::to_string(i));
        }
        out_ += mesh.polygons.empty() ? "]" : "\n" + inner + "]";
      }
    }
    out_ += "\n" + indent + "}";
  }

  // A polygon on one line.
  void writePolygon(const Polygon &poly, const std::string &ptr) {
    out_ += "{";
    const char *sep = "";
    for (const Field &row : kPolygonFields) {
      out_ += sep + member(row.key);
      sep = ", ";
      const std::string p = ptr + "/" + std::string(row.key);
      if (row.kind == Kind::Code) {
        out_ += quote(fourCCText(poly.type), p);
      } else if (row.kind == Kind::PointIndexes) {
        out_ += "[";
        for (std::size_t v = 0; v < poly.points.size(); ++v)
          out_ += (v ? ", " : "") + std::to_string(poly.points[v]);
        out_ += "]";
      } else {
        // Likewise, the remaining kind is taken to be the tags: an object keyed by the four
        // characters of each code.
        out_ += "{";
        const char *tagSep = "";
        for (const auto &[code, text] : poly.tags) {
          const std::string key = fourCCText(code);
          out_ += tagSep + quote(key, p) + ": " + quote(text, p + "/" + key);
          tagSep = ", ";
        }
        out_ += "}";
      }
    }
    out_ += "}";
  }

  const Scene &scene_;
  std::vector<std::string> ref_;    // per handle, the reference text
  std::map<Handle, int> boneIndex_; // per live bone, its index in its object
  std::string out_;
};

} // namespace

std::string writeScene(const Scene &scene) {
  return Writer(scene).write();
}

void saveSceneFile(const Scene &scene, const std::string &path) {
  // The text is complete before the file is opened. Opening truncates, so a refused value such as
  // a NaN would otherwise cost the user the existing file.
  const std::string text = writeScene(scene);
  // Binary mode keeps "\n" as one byte on Windows, so the file holds the same bytes as the text.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    throw InputError(path + ": cannot open the scene file for writing");
  out << text;
  // Output is buffered, so a full disk may show only when the buffer is flushed; the check has to
  // come after this.
  out.flush();
  if (!out)
    throw InputError(path + ": cannot write the scene file");
}

} // namespace standin
