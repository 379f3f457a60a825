// How a bone's name reads: a trailing duplicate number the host appends, then the
// instruction in its last two characters. The bone table reads names so, and the plan of a
// run says so.
#ifndef PELLION2_RIG_RULES_BONE_NAMES_H
#define PELLION2_RIG_RULES_BONE_NAMES_H

#include <cstddef>
#include <cstdint>

namespace rules {

// The instruction a bone's name carries in its last two characters.
enum NameFlag : std::int32_t {
  kPlainBone = 0,     // no suffix
  kFloatingDummy = 1, // "_F"
  kGoalWanted = 2,    // "_G"
  kNoGoal = 3,        // "_N"
  kInactiveBone = 4,  // "_I"
};

// The suffix of a flag: "", "_F", "_G", "_N", "_I".
const char *flagSuffix(std::int32_t flag);

// The name's length without one trailing duplicate number (a space, "(", decimal digits,
// ")").
std::size_t cutDuplicateNumber(const char *name, std::size_t length);
// Reads a flag suffix and cuts it from the length; gives the NameFlag.
std::int32_t takeNameFlag(const char *name, std::size_t &length);

// A name as the bone table reads it: the base name is its first baseLength bytes.
struct NameReading {
  std::size_t baseLength = 0;
  std::int32_t flag = kPlainBone;
  bool numberCut = false; // a duplicate number was cut before the flag was read
};
NameReading readName(const char *name, std::size_t length);

} // namespace rules

#endif
