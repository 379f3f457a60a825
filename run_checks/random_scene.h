// Small scenes made at random for the checks that must hold on any scene: the fuzz target
// draws the choices from the fuzzer's bytes, tests from a seeded generator, and both get
// the same kind of scene: objects with and without meshes, bones with parents and names
// aimed at the suffix, duplicate-number and base-name rules, meshes whose skelegons share
// points, loop, have zero length or odd vertex counts, odd selections and old goals, bones
// already inactive or in full-time IK, and Parent In Place off.
#ifndef PELLION2_RUN_CHECKS_RANDOM_SCENE_H
#define PELLION2_RUN_CHECKS_RANDOM_SCENE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/model/scene.h"

namespace standin {

// Where the choices come from.
struct Choices {
  std::function<int(int low, int high)> between;      // a whole number in [low, high]
  std::function<std::string(std::size_t most)> bytes; // up to `most` arbitrary bytes
};

// The same choices for the same seed on every system.
Choices seededChoices(std::uint64_t seed);

// A name built from pieces that hit the name rules, now and then arbitrary bytes.
std::string randomName(Choices &choose);
Scene randomScene(Choices &choose);

} // namespace standin

#endif
