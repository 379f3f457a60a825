// The host's own skelegon conversion: one bone per two-point "BONE" polygon, parents
// before children, each bone posed at its skelegon in the object's frame.
//
// Chains can be as long as the bone limit, so the ordering walks with explicit stacks,
// and the parent search indexes tip points once instead of comparing every pair.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/runtime/skelegons_to_bones.h"
#include "portable_math/portable_math.h"

namespace standin {
namespace {

struct Skelegon {
  std::uint32_t base = 0, tip = 0; // point indexes
  Vec3 basePos, tipPos;
  std::string name;
  std::optional<std::string> weightMap;
  int parent = -1; // skelegon index; -1 for a root
};

std::vector<Skelegon> scan(const Mesh &mesh) {
  std::vector<Skelegon> out;
  for (const Polygon &poly : mesh.polygons) {
    if (poly.type != kBoneType || poly.points.size() != 2)
      continue;
    // A polygon naming a point the mesh lacks has no position to give a bone.
    if (poly.points[0] >= mesh.points.size() || poly.points[1] >= mesh.points.size())
      continue;
    Skelegon s;
    s.base = poly.points[0];
    s.tip = poly.points[1];
    const auto &b = mesh.points[s.base];
    const auto &t = mesh.points[s.tip];
    s.basePos = {static_cast<double>(b[0]), static_cast<double>(b[1]), static_cast<double>(b[2])};
    s.tipPos = {static_cast<double>(t[0]), static_cast<double>(t[1]), static_cast<double>(t[2])};
    if (const auto it = poly.tags.find(kPartTag); it != poly.tags.end())
      s.name = it->second;
    if (const auto it = poly.tags.find(kBnwtTag); it != poly.tags.end())
      s.weightMap = it->second;
    out.push_back(std::move(s));
  }
  return out;
}

} // namespace

SkelegonLinks linkSkelegons(const std::vector<std::array<std::uint32_t, 2>> &ends,
                            std::size_t pointCount) {
  const int n = static_cast<int>(ends.size());
  SkelegonLinks links;
  std::vector<int> &parent = links.parent;
  // The last skelegon in scan order ending at each point.
  std::vector<int> endingAt(pointCount, -1);
  for (int i = 0; i < n; ++i)
    endingAt[ends[i][1]] = i;
  parent.resize(ends.size());
  for (int i = 0; i < n; ++i)
    parent[i] = endingAt[ends[i][0]];

  // Children in scan order, as index ranges into one list.
  std::vector<int> firstChild(static_cast<std::size_t>(n) + 1, 0), children(n);
  for (int i = 0; i < n; ++i)
    if (parent[i] >= 0)
      ++firstChild[parent[i] + 1];
  for (int i = 0; i < n; ++i)
    firstChild[i + 1] += firstChild[i];
  std::vector<int> fill(firstChild.begin(), firstChild.end() - 1);
  for (int i = 0; i < n; ++i)
    if (parent[i] >= 0)
      children[fill[parent[i]]++] = i;

  std::vector<int> &result = links.order;
  result.reserve(n);
  std::vector<char> placed(n, 0);
  std::vector<int> stack;
  const auto place = [&](int root) {
    stack.push_back(root);
    while (!stack.empty()) {
      const int e = stack.back();
      stack.pop_back();
      placed[e] = 1;
      result.push_back(e);
      for (int c = firstChild[e + 1] - 1; c >= firstChild[e]; --c)
        if (!placed[children[c]])
          stack.push_back(children[c]);
    }
  };
  for (int i = 0; i < n; ++i)
    if (parent[i] < 0)
      place(i);

  // Everything left hangs below a loop. Following parents from the first unplaced entry
  // reaches its loop; every entry walked is placed below the loop, so no entry is walked twice.
  std::vector<int> seen(n, -1);
  for (int i = 0; i < n; ++i) {
    if (placed[i])
      continue;
    int e = i;
    while (seen[e] != i) {
      seen[e] = i;
      e = parent[e];
    }
    std::vector<int> loop{e};
    for (int m = parent[e]; m != e; m = parent[m])
      loop.push_back(m);
    std::sort(loop.begin(), loop.end());
    parent[loop.front()] = -1;
    place(loop.front());
    links.loops.push_back(std::move(loop));
  }
  return links;
}

void skelegonsToBones(Scene &scene, Handle object) {
  if (object < 0 || object >= static_cast<Handle>(scene.items.size()) ||
      scene.items[object].type != ItemType::Object || !scene.items[object].alive)
    throw std::invalid_argument("skelegonsToBones: not an object");
  if (!scene.items[object].mesh)
    return;
  // Copied out: adding bones grows the item list and would move the mesh.
  std::vector<Skelegon> skelegons = scan(*scene.items[object].mesh);
  std::vector<std::array<std::uint32_t, 2>> ends;
  ends.reserve(skelegons.size());
  for (const Skelegon &s : skelegons)
    ends.push_back({s.base, s.tip});
  const SkelegonLinks links = linkSkelegons(ends, scene.items[object].mesh->points.size());
  for (std::size_t k = 0; k < skelegons.size(); ++k)
    skelegons[k].parent = links.parent[k];
  const std::vector<int> &sequence = links.order;

  const std::size_t room =
      static_cast<std::size_t>(kMaxBonesPerObject) -
      std::min(scene.items[object].bones.size(), static_cast<std::size_t>(kMaxBonesPerObject));
  const std::size_t count = std::min(room, sequence.size());

  std::vector<Handle> boneOf(skelegons.size(), kNoItem);
  // Each bone's frame in the object's frame, as the scene will compose it from the local
  // values; children are placed against it, so rounding does not build up along a chain.
  std::vector<Frame> frameOf(skelegons.size());
  for (std::size_t k = 0; k < count; ++k) {
    const int e = sequence[k];
    const Skelegon &s = skelegons[e];
    const Handle bone = scene.addBone(object, s.name, true);
    Item &item = scene.items[bone];
    item.weightMap = s.weightMap;

    const double ex = s.tipPos.x - s.basePos.x, ey = s.tipPos.y - s.basePos.y,
                 ez = s.tipPos.z - s.basePos.z;
    const double length = std::sqrt((ex * ex + ey * ey) + ez * ez);
    Vec3 aim; // heading, pitch, bank in degrees, in the object's frame
    const double dx = ex / length, dy = ey / length, dz = ez / length;
    if (length > 0 && std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz)) {
      aim.x = pmath::atan2(dx, dz) * 180.0 / std::numbers::pi;
      aim.y = -pmath::asin(std::clamp(dy, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    }
    item.restLength = length;

    if (s.parent < 0) {
      item.parent = kNoItem;
      item.position = s.basePos;
      item.rotation = aim;
    } else {
      item.parent = boneOf[s.parent];
      Frame want;
      rotationMatrix(aim, want.rot);
      want.pos = s.basePos;
      const Frame local = frameInParent(frameOf[s.parent], want);
      item.rotation = decomposeRotation(local.rot);
      item.position = local.pos;
    }
    item.restPosition = item.position;
    item.restRotation = item.rotation;
    frameOf[e] =
        composeFrame(s.parent < 0 ? Frame{} : frameOf[s.parent], item.position, item.rotation);
    boneOf[e] = bone;
  }
}

} // namespace standin
