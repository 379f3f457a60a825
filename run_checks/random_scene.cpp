/*
 * Builds random scenes by drawing each decision from a Choices, so the same building code serves
 * whatever source stands behind it. The seeded source wraps a small generator whose state advances
 * with each draw, which makes the order of draws part of the result: a draw added or moved changes
 * what later ones mean. A scene is filled object by object, each with its mesh and bones, and
 * extras that need the finished bone list come last.
 */
#include "run_checks/random_scene.h"

#include <iterator>
#include <memory>
#include <vector>

namespace standin {

namespace {

// splitmix64: small, fast, and the same everywhere (the standard distributions are not).
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
};

// Both bounds of between are inclusive, hence N - 1. An entry listed twice is drawn twice as
// often.
template <class T, std::size_t N> const T &pick(Choices &choose, const T (&list)[N]) {
  return list[static_cast<std::size_t>(choose.between(0, static_cast<int>(N) - 1))];
}

// Gives 17 values, from -4 to 4 in halves. A float holds each exactly, and so few values make
// coinciding positions common.
double small(Choices &choose) {
  return choose.between(-8, 8) / 2.0;
}

Mesh randomMesh(Choices &choose) {
  Mesh mesh;
  const int points = choose.between(0, 12);
  for (int p = 0; p < points; ++p)
    mesh.points.push_back({static_cast<float>(small(choose)), static_cast<float>(small(choose)),
                           static_cast<float>(small(choose))});
  const int polygons = choose.between(0, 16);
  for (int k = 0; k < polygons; ++k) {
    Polygon polygon;
    polygon.type = choose.between(0, 7) == 0 ? kFaceType : kBoneType;
    const int size = choose.between(0, 7) < 6 ? 2 : choose.between(0, 4);
    // Without points the range would be 0 to -1, which is empty, so the polygon then keeps no
    // vertices whatever its drawn size.
    for (int v = 0; v < size && points > 0; ++v)
      polygon.points.push_back(static_cast<std::uint32_t>(choose.between(0, points - 1)));
    if ((choose.between(0, 255) & 1) != 0)
      polygon.tags[kPartTag] = randomName(choose);
    if (choose.between(0, 3) == 0)
      polygon.tags[kBnwtTag] = randomName(choose);
    mesh.polygons.push_back(std::move(polygon));
  }
  return mesh;
}

} // namespace

Choices seededChoices(std::uint64_t seed) {
  // Both functions, and copies of the Choices, share this one state and so draw from a single
  // sequence.
  auto source = std::make_shared<SplitMix>(SplitMix{seed});
  Choices choices;
  choices.between = [source](int low, int high) {
    // Widened before subtracting, since the full int range would overflow an int. For -8 to 8 the
    // span is 17; high must not be below low, or the span could be 0 and the remainder undefined.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    return static_cast<int>(low + static_cast<std::int64_t>(source->next() % span));
  };
  choices.bytes = [source](std::size_t most) {
    std::string out(static_cast<std::size_t>(source->next() % (most + 1)), '\0');
    for (char &c : out)
      c = static_cast<char>(source->next() & 0xFF);
    return out;
  };
  return choices;
}

std::string randomName(Choices &choose) {
  static const char *const bases[] = {"Arm", "Leg",  "Arm ", "A",       "",
                                      " ",   "(12)", "x_F",  "\x83\x72"};
  static const char *const suffixes[] = {"", "", "_F", "_G", "_N", "_I", "_", "F"};
  static const char *const numbers[] = {"", "", " (1)", " (12)", "(3)", " ()", " (x)", ")"};
  if (choose.between(0, 15) == 0)
    return choose.bytes(300); // anything: control bytes, long, empty
  // The pieces join in the order base, suffix, number: "Arm", "_F" and " (1)" give "Arm_F (1)".
  std::string name = pick(choose, bases);
  name += pick(choose, suffixes);
  name += pick(choose, numbers);
  return name;
}

Scene randomScene(Choices &choose) {
  Scene scene;
  const int objects = choose.between(1, 3);
  for (int o = 0; o < objects; ++o) {
    const Handle object = choose.between(0, 3) == 0
                              ? scene.addObject(randomName(choose))
                              : scene.addObject(randomName(choose), randomMesh(choose));
    std::vector<Handle> bones;
    const int count = choose.between(0, 20);
    for (int b = 0; b < count; ++b) {
      const Handle bone = scene.addBone(object, randomName(choose), choose.between(0, 7) != 0);
      Item &item = scene.items[static_cast<std::size_t>(bone)];
      // Only earlier bones of the same object qualify, so parents cannot form a loop. The first
      // bone draws from -1 to -1 and is a root; the fourth draws from -1 to 2.
      const int parent = choose.between(-1, b - 1);
      item.parent = parent < 0 ? kNoItem : bones[static_cast<std::size_t>(parent)];
      item.position = {small(choose), small(choose), small(choose)};
      item.rotation = {choose.between(-2, 2) * 45.0, choose.between(-2, 2) * 45.0, 0.0};
      item.restLength = choose.between(0, 4) / 2.0;
      item.restPosition = item.position;
      item.restRotation = item.rotation;
      bones.push_back(bone);
    }
    if (choose.between(0, 4) != 0)
      scene.selection.push_back(object);
  }
  // Selected items that are not objects: a light, a bone; and a goal left from earlier.
  if (choose.between(0, 7) == 0)
    scene.selection.push_back(scene.addLight("Light"));
  std::vector<Handle> bones;
  for (std::size_t h = 0; h < scene.items.size(); ++h)
    if (scene.items[h].type == ItemType::Bone)
      bones.push_back(static_cast<Handle>(h));
  // This is -1 without bones; the empty() tests below come first, so that bound is never drawn
  // from.
  const int lastBone = static_cast<int>(bones.size()) - 1;
  if (!bones.empty() && choose.between(0, 7) == 0)
    scene.selection.push_back(bones[static_cast<std::size_t>(choose.between(0, lastBone))]);
  if (!bones.empty() && choose.between(0, 7) == 0) {
    const Handle bone = bones[static_cast<std::size_t>(choose.between(0, lastBone))];
    // The right side of an assignment is evaluated first, so the bone is looked up only after
    // addObject has run.
    scene.items[static_cast<std::size_t>(bone)].goal = scene.addObject("OldGoal");
  }

  // State the plug-in must read before it toggles. Chosen after everything above, so that
  // the choices made before keep their meaning; the first value of each range keeps the
  // state a fresh scene has.
  if (choose.between(0, 3) == 3)
    scene.parentInPlace = false;
  for (const Handle bone : bones)
    if (choose.between(0, 3) == 3)
      scene.items[static_cast<std::size_t>(bone)].fullTimeIK = true;
  return scene;
}

} // namespace standin
