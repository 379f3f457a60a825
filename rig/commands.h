// The run sends its commands through the rows of the one table (rig_rules/commands.h):
// issue<Command::...> with arguments of the kinds the row takes, which the compiler checks.
#ifndef PELLION2_RIG_COMMANDS_H
#define PELLION2_RIG_COMMANDS_H

#include "host_access/command_channel.h"
#include "interface/lwhost.h"
#include "rig_rules/commands.h"

// Sends the row's command through the command channel (issueCommand: false when it could
// not be formatted or the host did not carry it out), a row with a second form in the form
// the host takes (issueInEitherForm). The template is a constant of the table, its arguments
// checked against the row here, so the channel's printf check of a literal has nothing left
// to see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <Command C>
requires(rowOf(C).arguments == Arguments::None) bool issue() {
  if constexpr (hasSecondForm(C)) {
    return issueInEitherForm(rowOf(C).text, rowOf(rowOf(C).secondForm).text);
  } else {
    return issueCommand(rowOf(C).text);
  }
}
template <Command C>
requires(rowOf(C).arguments == Arguments::Id) bool issue(LWItemID item) {
  return issueCommand(rowOf(C).text, item);
}
template <Command C>
requires(rowOf(C).arguments == Arguments::Text) bool issue(const char *text) {
  return issueCommand(rowOf(C).text, text);
}
template <Command C>
requires(rowOf(C).arguments == Arguments::Number) bool issue(double value) {
  return issueCommand(rowOf(C).text, value);
}
template <Command C>
requires(rowOf(C).arguments == Arguments::ThreeNumbers) bool issue(double x, double y, double z) {
  return issueCommand(rowOf(C).text, x, y, z);
}
#pragma GCC diagnostic pop

#endif
