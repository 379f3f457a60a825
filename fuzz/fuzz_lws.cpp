// The Layout scene-file reader on any bytes (versions 3 and 4 and later): a scene, or a
// refusal naming the file and the line. A scene read is written back unchanged as the same
// bytes; changed (names, flags, controllers of every bone and null) it reads back with the
// changes; written as a new scene of version 3 or 5 it reads back with the same items. The
// common envelopes, read by their bytes, leave what reading them word by word leaves; the
// file read in parts what it leaves read in one piece, and written in parts what it is
// written in one piece.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/standin.h"

namespace {

[[noreturn]] void broken(const std::string &what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

bool holdsCarriageReturn(const standin::Scene &scene) {
  for (const standin::Item &item : scene.items)
    if (item.name.find('\r') != std::string::npos ||
        (item.weightMap && item.weightMap->find('\r') != std::string::npos))
      return true;
  return false;
}

// The same objects, bones (names, parents, flags, controllers) and lights and cameras.
std::string difference(const standin::Scene &a, const standin::Scene &b, bool sameLights) {
  if (a.objects.size() != b.objects.size())
    return "object count";
  if (sameLights && (a.lights.size() != b.lights.size() || a.cameras.size() != b.cameras.size()))
    return "light or camera count";
  for (std::size_t k = 0; k < a.objects.size(); ++k) {
    const standin::Item &x = a.items[static_cast<std::size_t>(a.objects[k])];
    const standin::Item &y = b.items[static_cast<std::size_t>(b.objects[k])];
    if (!x.source && x.name != y.name)
      return "name of object " + std::to_string(k);
    if (a.idOf(a.effectiveParent(a.objects[k])) != b.idOf(b.effectiveParent(b.objects[k])))
      return "parent of object " + std::to_string(k);
    if (x.bones.size() != y.bones.size())
      return "bone count of object " + std::to_string(k);
    for (std::size_t i = 0; i < x.bones.size(); ++i) {
      const standin::Item &p = a.items[static_cast<std::size_t>(x.bones[i])];
      const standin::Item &q = b.items[static_cast<std::size_t>(y.bones[i])];
      const std::string bone = "bone " + std::to_string(i) + " of object " + std::to_string(k);
      if (p.name != q.name || p.active != q.active || p.fullTimeIK != q.fullTimeIK ||
          p.controllers != q.controllers || p.weightMap != q.weightMap)
        return "name, flags, controllers or weight map of " + bone;
      if (a.idOf(a.effectiveParent(x.bones[i])) != b.idOf(b.effectiveParent(y.bones[i])) ||
          a.idOf(p.goal) != b.idOf(q.goal))
        return "parent or goal of " + bone;
    }
  }
  return "";
}

const standin::LwsReadOptions kNoObjectFiles{"", false};

// The scene read with every envelope read word by word, or the refusal, as the text a
// reading leaves: the scene, and the file written back with every item moved, which takes
// each channel's record and the motion's end from the document.
std::string readingOf(const std::string &bytes, bool quickEnvelopes, std::size_t parts = 1) {
  standin::LwsReadOptions options = kNoObjectFiles;
  options.quickEnvelopes = quickEnvelopes;
  options.parts = parts;
  try {
    standin::LwsScene read = standin::parseLws(bytes, "fuzz.lws", options);
    std::string out = standin::writeScene(read.scene);
    for (standin::Item &item : read.scene.items) {
      item.position = {item.position.x + 1, item.position.y + 2, item.position.z + 3};
      item.rotation = {item.rotation.x + 4, item.rotation.y + 5, item.rotation.z + 6};
    }
    try {
      out += standin::writeLwsOver(read.document, read.scene);
    } catch (const standin::LwsWriteError &e) {
      out += std::string("not written: ") + e.what();
    }
    return out;
  } catch (const standin::InputError &e) {
    return std::string("refused: ") + e.what();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string whole = readingOf(bytes, true);
  if (whole != readingOf(bytes, false))
    broken("the envelopes read quickly leave another reading than read word by word");
  if (whole != readingOf(bytes, true, 3))
    broken("the file read in parts leaves another reading than read in one piece");
  standin::LwsScene read;
  try {
    read = standin::parseLws(bytes, "fuzz.lws", kNoObjectFiles);
  } catch (const standin::InputError &e) {
    const std::string message = e.what();
    const std::size_t digits = message.find_first_not_of("0123456789", 9);
    if (message.rfind("fuzz.lws:", 0) != 0 || digits == 9 || digits == std::string::npos ||
        message.compare(digits, 2, ": ") != 0)
      broken("a refusal that does not name the file and the line: " + message);
    return 0;
  }
  if (standin::writeLwsOver(read.document, read.scene) != bytes)
    broken("a scene written back unchanged is not the file read");

  // Every bone and null changed where the file has a place for it.
  standin::Scene changed = read.scene;
  for (standin::Item &item : changed.items) {
    if (item.type == standin::ItemType::Bone) {
      item.name += "+";
      item.active = !item.active;
      item.fullTimeIK = !item.fullTimeIK;
      item.controllers = {3, 0, 3};
      item.weightMap = item.weightMap ? std::nullopt : std::optional<std::string>("W");
    } else if (item.type == standin::ItemType::Object && !item.source) {
      item.name += "+";
    }
  }
  std::string text;
  try {
    text = standin::writeLwsOver(read.document, changed, 1);
  } catch (const standin::LwsWriteError &e) {
    if (!holdsCarriageReturn(changed))
      broken(std::string("a changed scene that could not be written: ") + e.what());
    return 0;
  }
  if (standin::writeLwsOver(read.document, changed, 3) != text)
    broken("a changed scene written in parts is not the one written in one piece");
  standin::LwsScene back;
  try {
    back = standin::parseLws(text, "changed.lws", kNoObjectFiles);
  } catch (const standin::InputError &e) {
    broken(std::string("a changed scene that does not read back: ") + e.what());
  }
  if (const std::string d = difference(changed, back.scene, true); !d.empty())
    broken("a changed scene read back differs: " + d);

  // Written as a new scene of either version, it reads back with the same items.
  for (const int version : {3, 5}) {
    try {
      text = standin::writeNewLws(read.scene, "", version);
    } catch (const standin::LwsWriteError &e) {
      if (!holdsCarriageReturn(read.scene))
        broken(std::string("a scene that could not be written as a new one: ") + e.what());
      return 0;
    }
    try {
      back = standin::parseLws(text, "new.lws", kNoObjectFiles);
    } catch (const standin::InputError &e) {
      broken("a new scene of version " + std::to_string(version) +
             " that does not read back: " + e.what());
    }
    if (const std::string d = difference(read.scene, back.scene, false); !d.empty())
      broken("a new scene of version " + std::to_string(version) + " read back differs: " + d);
  }
  return 0;
}
