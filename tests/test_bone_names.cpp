// Base names and name flags as the bone table reads them from host names.
#include <string>

#include <gtest/gtest.h>

#include "rig_rules/bone_names.h"

namespace {

using namespace rules;

// Passes host names through cutDuplicateNumber and then takeNameFlag, which share the string's
// buffer and hand on the length still in use. The order matters, because a flag counts only at the
// end of what is left: "Hand_F (2)" loses its number first and then gives "Hand" with
// kFloatingDummy, while "Hand (2)_F" has no number at its end and keeps it in the base name.
TEST(BoneNames, BaseNameAndFlag) {
  const struct {
    const char *host;
    const char *base;
    std::int32_t flag;
  } cases[] = {
      {"Arm (12)", "Arm", kPlainBone},
      {"Arm(12)", "Arm(12)", kPlainBone},
      {"(1)", "(1)", kPlainBone},
      {"x ()", "x", kPlainBone},
      {" (5)", "", kPlainBone},
      {"Arm  (3)", "Arm ", kPlainBone},
      {"(12) (3)", "(12)", kPlainBone},
      {"Arm (1) (2)", "Arm (1)", kPlainBone},
      {"Arm (a)", "Arm (a)", kPlainBone},
      {"Arm (-5)", "Arm (-5)", kPlainBone},
      {"Hand_F (2)", "Hand", kFloatingDummy},
      {"Hand (2)_F", "Hand (2)", kFloatingDummy},
      {"Leg_G", "Leg", kGoalWanted},
      {"Toe_N", "Toe", kNoGoal},
      {"Tail_I", "Tail", kInactiveBone},
      {"Tail_i", "Tail_i", kPlainBone},
      {"Arm_F_G", "Arm_F", kGoalWanted},
      {"_N", "", kNoGoal},
      {"N", "N", kPlainBone},
      {"", "", kPlainBone},
      {")", ")", kPlainBone},
      {"\x8D\x98_G (7)", "\x8D\x98", kGoalWanted}, // Shift-JIS bytes pass through
  };
  for (const auto &c : cases) {
    std::string name = c.host;
    std::size_t length = cutDuplicateNumber(name.data(), name.size());
    const std::int32_t flag = takeNameFlag(name.data(), length);
    // The calls report the new end through length alone, so the string must be cut to it before
    // comparing.
    name.resize(length);
    EXPECT_EQ(name, c.base) << '"' << c.host << '"';
    EXPECT_EQ(flag, c.flag) << '"' << c.host << '"';
  }
}

TEST(BoneNames, LongNamesAreHeldWhole) {
  std::string name = std::string(300, 'b') + "_N (4)";
  std::size_t length = cutDuplicateNumber(name.data(), name.size());
  EXPECT_EQ(takeNameFlag(name.data(), length), kNoGoal);
  name.resize(length);
  EXPECT_EQ(name, std::string(300, 'b'));
}

} // namespace
