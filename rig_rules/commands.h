// Every command the plug-in sends, once: one row a command, its template (the texts the
// command channel formats) and the kinds of argument it takes, read from the template.
// The run sends through the rows alone (rig/commands.h), the plan reads them to say why a
// text could not be sent, and the benchmarks to take a run's texts apart again.
#ifndef PELLION2_RIG_RULES_COMMANDS_H
#define PELLION2_RIG_RULES_COMMANDS_H

#include <cstddef>
#include <cstdint>

// The name of each row, in the order of the rows.
enum class Command : std::uint8_t {
  SelectItem,
  AddToSelection,
  ParentItem,
  GoalItem,
  EditBones,
  EditObjects,
  AutoConfirmOn,
  AutoConfirmOff,
  SkelegonsToBones,
  ClearAllBones,
  AddBone,
  BoneActive,
  Position,
  Rotation,
  BoneRestLength,
  BoneRestLengthZero,
  BoneStrengthZero,
  BoneWeightMapName,
  RecordRestPosition,
  CreateKeyAtZero,
  CreateKeyAtZeroWithScope,
  HControllerIK,
  PControllerIK,
  BControllerIK,
  Rename,
  AddGoalBone,
  AddGoalNull,
  FullTimeIK,
  ClearSelected,
  ParentInPlace,
};

// The arguments a template's conversions take, in order: "%08x" an item ID, "%s" a text,
// "%lf" a number.
enum class Arguments : std::uint8_t { None, Id, Text, Number, ThreeNumbers };

namespace commands_detail {

// Not a constant expression: a template the command channel cannot format stops the build
// where the row is made.
inline Arguments unsupportedTemplate() {
  return Arguments::None;
}

constexpr bool startsWith(const char *text, const char *prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) {
      return false;
    }
  }
  return true;
}

constexpr Arguments argumentsOf(const char *text) {
  int ids = 0, texts = 0, numbers = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p != '%') {
      continue;
    }
    if (startsWith(p, "%08x")) {
      ++ids;
    } else if (startsWith(p, "%s")) {
      ++texts;
    } else if (startsWith(p, "%lf")) {
      ++numbers;
    } else {
      return unsupportedTemplate();
    }
  }
  const int conversions = ids + texts + numbers;
  if (conversions == 0) {
    return Arguments::None;
  }
  if (conversions == 1) {
    return ids == 1 ? Arguments::Id : texts == 1 ? Arguments::Text : Arguments::Number;
  }
  return numbers == 3 && conversions == 3 ? Arguments::ThreeNumbers : unsupportedTemplate();
}

} // namespace commands_detail

struct CommandRow {
  Command command;
  const char *text; // the template
  Arguments arguments;
  // The row sent instead where a host that may want it refuses this one (issueInEitherForm);
  // the row itself when there is none.
  Command secondForm;

  constexpr CommandRow(Command c, const char *commandTemplate)
      : CommandRow(c, commandTemplate, c) {}
  constexpr CommandRow(Command c, const char *commandTemplate, Command second)
      : command(c), text(commandTemplate), arguments(commands_detail::argumentsOf(commandTemplate)),
        secondForm(second) {}
};

inline constexpr CommandRow kCommands[] = {
    {Command::SelectItem, "SelectItem %08x"},
    {Command::AddToSelection, "AddToSelection %08x"},
    {Command::ParentItem, "ParentItem %08x"},
    {Command::GoalItem, "GoalItem %08x"},
    {Command::EditBones, "EditBones"},
    {Command::EditObjects, "EditObjects"},
    {Command::AutoConfirmOn, "AutoConfirm 1"},
    {Command::AutoConfirmOff, "AutoConfirm 0"},
    {Command::SkelegonsToBones, "SkelegonsToBones"},
    {Command::ClearAllBones, "ClearAllBones"},
    {Command::AddBone, "AddBone %s"},
    {Command::BoneActive, "BoneActive"}, // a toggle
    {Command::Position, "Position %lf %lf %lf"},
    {Command::Rotation, "Rotation %lf %lf %lf"}, // heading, pitch, bank in degrees
    {Command::BoneRestLength, "BoneRestLength %lf"},
    {Command::BoneRestLengthZero, "BoneRestLength 0"},
    {Command::BoneStrengthZero, "BoneStrength 0"},
    {Command::BoneWeightMapName, "BoneWeightMapName %s"},
    {Command::RecordRestPosition, "RecordRestPosition"},
    // The time alone, as every Layout up to 2019 lists it; whether a host of class version 7
    // still takes it is not published, so there the longer form of a 2024 command list is
    // sent where it refuses this one: the scope (the current item alone) and the channel mask
    // (every position, rotation and scale channel), taken to mean what this means to 7.5.
    {Command::CreateKeyAtZero, "CreateKey 0", Command::CreateKeyAtZeroWithScope},
    {Command::CreateKeyAtZeroWithScope, "CreateKey 0 0 511"},
    // Controller 3 of heading, pitch and bank is inverse kinematics.
    {Command::HControllerIK, "HController 3"},
    {Command::PControllerIK, "PController 3"},
    {Command::BControllerIK, "BController 3"},
    {Command::Rename, "Rename %s"},
    {Command::AddGoalBone, "AddChildBone %sGoalBone"}, // the base name, then the suffix
    {Command::AddGoalNull, "AddNull %sGoal"},
    {Command::FullTimeIK, "FullTimeIK"}, // a toggle
    {Command::ClearSelected, "ClearSelected"},
    {Command::ParentInPlace, "ParentInPlace"}, // a toggle
};

constexpr const CommandRow &rowOf(Command command) {
  return kCommands[static_cast<std::size_t>(command)];
}

// Each row stands at its name's place, and every name has its row.
constexpr bool rowsInOrder() {
  std::size_t i = 0;
  for (const CommandRow &row : kCommands) {
    if (static_cast<std::size_t>(row.command) != i++) {
      return false;
    }
  }
  return i == static_cast<std::size_t>(Command::ParentInPlace) + 1;
}
static_assert(rowsInOrder(), "kCommands holds one row a Command, in the order of Command");

constexpr bool hasSecondForm(Command command) {
  return rowOf(command).secondForm != command;
}
// A second form takes no argument, as its first does, and has none of its own; the command
// channel keeps the form a host took of one command alone.
constexpr bool secondFormsSound() {
  int withSecond = 0;
  for (const CommandRow &row : kCommands) {
    if (row.secondForm == row.command) {
      continue;
    }
    ++withSecond;
    const CommandRow &second = rowOf(row.secondForm);
    if (row.arguments != Arguments::None || second.arguments != Arguments::None ||
        second.secondForm != second.command) {
      return false;
    }
  }
  return withSecond <= 1;
}
static_assert(secondFormsSound(), "a second form of a command without arguments, of one command");

// The template's text after its "%s" (what the host appends to the name sent), or "".
constexpr const char *textAfterName(Command command) {
  for (const char *p = rowOf(command).text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      return p + 2;
    }
  }
  return "";
}

#endif
