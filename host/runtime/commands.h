// The Layout commands the stand-in knows: one row each, holding everything about the
// command. The interpreter looks a text's row up, checks what the row asks, and applies
// its effect; the run checks read the same rows.
#ifndef PELLION2_HOST_RUNTIME_COMMANDS_H
#define PELLION2_HOST_RUNTIME_COMMANDS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/model/scene.h"

namespace standin {

struct HostCore;

// What follows the command's name and a single blank.
enum class Argument : std::uint8_t {
  None,       // nothing: a text after the name is rejected
  Item,       // an item ID in hexadecimal ("%08x")
  ItemOrNone, // the same, 0 meaning none
  Name,       // a name, taken as it stands, blanks included; never empty
  Number,     // a finite number
  Triple,     // three finite numbers separated by single blanks
  Controller, // a controller mode, 0 to 3
  ZeroOrOne,  // 0 or 1
  // The forms that differ by host (profiles.h):
  KeyTime,      // a time; or the time, a scope and a channel mask (two whole numbers)
  ConfirmSkips, // nothing; from 9.6 also 0 to 3, which confirmations to skip
};

// What must be current for the command to act.
enum class Needs : std::uint8_t {
  Nothing,
  Item,   // a current item
  Bone,   // a current bone
  Object, // a current object, or a current bone whose object is meant
};

// The argument as read, by the row's kind.
struct CommandArgument {
  Handle item = kNoItem;
  std::string_view text;
  double number = 0.0;
  Vec3 triple;
  std::int32_t mode = 0; // a controller, 0 or 1, the confirmations skipped
};

// What an effect acts on: the host, its scene, the current item (and its object) as the
// row's needs were checked, and the argument.
struct CommandContext {
  HostCore &host;
  Scene &scene;
  Handle current;    // kNoItem when none
  Handle object;     // the current item's object (the object itself, or a bone's)
  Item *currentItem; // null when none
  std::string_view name;
  CommandArgument argument;
};

// Carries the command out, or gives the reason it is rejected with nothing changed.
using CommandEffectFunc = std::optional<std::string> (*)(CommandContext &context);

struct CommandRow {
  std::string_view name;
  Argument argument;
  Needs needs;
  bool givesCurrent;  // makes an item current that the command names or makes
  bool actsOnCurrent; // changes the current item (or, for a bone, its object)
  CommandEffectFunc effect;
};

// Every row, in the order of the host's command reference as the plug-in uses it.
std::span<const CommandRow> commandRows();
// The row of a command's name (the text up to the first blank), or null.
const CommandRow *findCommand(std::string_view name);
// Whether the row's argument is an item ID ("SelectItem", "ParentItem", ...).
inline bool namesItem(const CommandRow &row) {
  return row.argument == Argument::Item || row.argument == Argument::ItemOrNone;
}

} // namespace standin

#endif
