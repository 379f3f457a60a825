/*
 * Reads a bone's name by shortening a length, leaving the text itself untouched.
 */
#include "rig_rules/bone_names.h"

namespace rules {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

// The reverse of takeNameFlag: a new flag needs its case in both switches.
const char *flagSuffix(std::int32_t flag) {
  switch (flag) {
  case kFloatingDummy:
    return "_F";
  case kGoalWanted:
    return "_G";
  case kNoGoal:
    return "_N";
  case kInactiveBone:
    return "_I";
  default:
    return "";
  }
}

// "Arm (2)" has length 7 and gives 3, the space going too. "Arm ()" is also cut, while "Arm(2)"
// stays whole.
std::size_t cutDuplicateNumber(const char *name, std::size_t length) {
  if (length == 0 || name[length - 1] != ')') {
    return length;
  }
  // An opening parenthesis at position 0 never starts a group; a space there may.
  for (std::size_t i = length - 1; i-- > 1;) {
    if (name[i] == '(' && name[i - 1] == ' ') {
      return i - 1;
    }
    if (!isDigit(name[i])) {
      return length;
    }
  }
  return length;
}

// The length changes only for a known capital letter; "_G" alone leaves 0, an empty base name.
std::int32_t takeNameFlag(const char *name, std::size_t &length) {
  if (length < 2 || name[length - 2] != '_') {
    return kPlainBone;
  }
  std::int32_t flag = kPlainBone;
  switch (name[length - 1]) {
  case 'F':
    flag = kFloatingDummy;
    break;
  case 'G':
    flag = kGoalWanted;
    break;
  case 'N':
    flag = kNoGoal;
    break;
  case 'I':
    flag = kInactiveBone;
    break;
  default:
    return kPlainBone;
  }
  length -= 2;
  return flag;
}

NameReading readName(const char *name, std::size_t length) {
  NameReading reading;
  reading.baseLength = cutDuplicateNumber(name, length);
  // Compared before takeNameFlag shortens baseLength again. "Arm_G (2)" goes from 9 to 5 to 3,
  // with kGoalWanted.
  reading.numberCut = reading.baseLength != length;
  reading.flag = takeNameFlag(name, reading.baseLength);
  return reading;
}

} // namespace rules
