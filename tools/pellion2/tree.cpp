// The rig of each object as an indented tree: bones under their parents, and the items
// hanging on the object or its bones (goal nulls) where they hang.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/standin.h"
#include "tools/pellion2/output.h"
#include "tools/pellion2/tree.h"

namespace tool {

namespace {

// Turns the rig into text in two steps: building a TreeWriter groups the live items under their
// effective parents and sorts each group, then object() walks those groups depth first, appending
// to one string. Handles serve as indexes into the scene's items throughout. The writer holds a
// reference to the scene and groups it only once, so the scene must outlive the writer and stay
// unchanged while it is in use.
std::string idText(const standin::Scene &scene, standin::Handle h) {
  return standin::hexId(scene.idOf(h));
}

// Six significant digits without trailing zeros: 1.0 gives "1", 0.1234567 gives "0.123457".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

const char *kindOf(const standin::Item &item) {
  switch (item.type) {
  case standin::ItemType::Object:
    return item.mesh ? "object" : "null";
  case standin::ItemType::Light:
    return "light";
  case standin::ItemType::Camera:
    return "camera";
  case standin::ItemType::Bone:
    return "bone";
  }
  return "item";
}

class TreeWriter {
public:
  explicit TreeWriter(const standin::Scene &scene) : scene_(scene) {
    for (std::size_t h = 0; h < scene.items.size(); ++h) {
      const standin::Item &item = scene.items[h];
      if (!item.alive)
        continue;
      const standin::Handle parent = scene.effectiveParent(static_cast<standin::Handle>(h));
      // An item without a parent goes in no group, so it appears only if object() is called for
      // it.
      if (parent != standin::kNoItem)
        children_[parent].push_back(static_cast<standin::Handle>(h));
    }
    // Bones first, by bone index; then the other items by type and list position.
    for (auto &[parent, list] : children_) {
      (void)parent;
      std::sort(list.begin(), list.end(), [&scene](standin::Handle a, standin::Handle b) {
        const standin::Item &x = scene.items[static_cast<std::size_t>(a)];
        const standin::Item &y = scene.items[static_cast<std::size_t>(b)];
        // Bones take key -1 to come before the other types; equal keys fall back to the index.
        const int kx = x.type == standin::ItemType::Bone ? -1 : static_cast<int>(x.type);
        const int ky = y.type == standin::ItemType::Bone ? -1 : static_cast<int>(y.type);
        return kx != ky ? kx < ky : x.index < y.index;
      });
    }
  }

  void object(standin::Handle o) {
    const standin::Item &item = item_(o);
    text_ += printable(item.name) + " [" + idText(scene_, o) + "] " + kindOf(item) + ", " +
             std::to_string(item.bones.size()) + (item.bones.size() == 1 ? " bone" : " bones") +
             "\n";
    below(o, 1);
  }

  std::string text() const { return text_; }

private:
  const standin::Item &item_(standin::Handle h) const {
    return scene_.items[static_cast<std::size_t>(h)];
  }

  // Indents two spaces per level and ends at items that have no group; it relies on parent links
  // never forming a loop.
  void below(standin::Handle h, int depth) {
    const auto found = children_.find(h);
    if (found == children_.end())
      return;
    for (const standin::Handle child : found->second) {
      text_ += std::string(static_cast<std::size_t>(depth) * 2, ' ');
      line(child);
      below(child, depth + 1);
    }
  }

  void line(standin::Handle h) {
    const standin::Item &item = item_(h);
    text_ += printable(item.name) + " [" + idText(scene_, h) + "]";
    if (item.type != standin::ItemType::Bone) {
      text_ += std::string(" ") + kindOf(item) + "\n";
      return;
    }
    std::vector<std::string> flags;
    if (!item.active)
      flags.push_back("inactive");
    const auto &c = item.controllers;
    // Only 3 on all three axes reads as IK; a mix such as 3 3 0 is printed as numbers, and 0 0 0
    // adds nothing.
    if (c[0] == 3 && c[1] == 3 && c[2] == 3)
      flags.push_back("IK");
    else if (c[0] != 0 || c[1] != 0 || c[2] != 0)
      flags.push_back("controllers " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                      std::to_string(c[2]));
    // The goal is used as an index, so it must be tested against kNoItem first.
    if (item.goal != standin::kNoItem)
      flags.push_back("goal " + printable(item_(item.goal).name) + " [" +
                      idText(scene_, item.goal) + "]");
    if (item.fullTimeIK)
      flags.push_back("full-time IK");
    // Added for every bone, so the list below is never empty.
    flags.push_back("length " + number(item.restLength));
    for (std::size_t i = 0; i < flags.size(); ++i)
      text_ += (i == 0 ? "  " : ", ") + flags[i];
    text_ += "\n";
  }

  const standin::Scene &scene_;
  std::map<standin::Handle, std::vector<standin::Handle>> children_;
  std::string text_;
};

} // namespace

std::string treeText(const standin::Scene &scene, const std::vector<standin::Handle> &objects) {
  TreeWriter writer(scene);
  // Text follows the order of the handles given, and a handle given twice is written twice.
  for (const standin::Handle o : objects)
    writer.object(o);
  return writer.text();
}

} // namespace tool
