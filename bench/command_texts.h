// The command texts of a run taken back apart into the plug-in's templates (its table of
// commands, rig/commands.h) and the arguments that give them, so that the texts can be
// formatted again and nothing else.
#ifndef PELLION2_BENCH_COMMAND_TEXTS_H
#define PELLION2_BENCH_COMMAND_TEXTS_H

#include <optional>
#include <string>
#include <vector>

#include "interface/lwhost.h"
#include "rig_rules/commands.h"

namespace bench {

struct FormattedCommand {
  const CommandRow *row = nullptr;
  LWItemID id = 0;     // "%08x"
  std::string text;    // "%s"
  double numbers[3]{}; // "%lf", in order
};

// The template and arguments that give the text, or none when no template of the plug-in's
// gives it. Numbers are read back from their six decimals, which print the same text.
std::optional<FormattedCommand> commandOf(const std::string &text);

// Formats the command as the plug-in's command channel does; false when it would not.
bool format(char *out, std::size_t size, const FormattedCommand &command);

} // namespace bench

#endif
