// The one channel through which the plug-in changes the scene: Layout command texts,
// formatted into one module-wide buffer and handed to the host's evaluate.
#ifndef PELLION2_HOST_ACCESS_COMMAND_CHANNEL_H
#define PELLION2_HOST_ACCESS_COMMAND_CHANNEL_H

#include <cstdarg>
#include <cstddef>

// 255 characters of text and the terminating null.
constexpr std::size_t kCommandBufferSize = 256;

extern char commandBuffer[kCommandBufferSize];

// A byte a "%s" argument may not hold: a line break would smuggle in a second command.
constexpr bool isControlByte(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Formats a template with exactly the conversions "%s" (text), "%08x" (32-bit item ID)
// and "%lf" (64-bit float, six decimals, full stop, no exponent, whatever the C locale).
// False, with out holding no usable text, when the text would not fit, a "%s" argument
// holds a control byte (a line break would smuggle in a second command), a number is not
// finite, or the template holds another conversion.
bool formatCommandV(char *out, std::size_t size, const char *commandTemplate, std::va_list args);
bool formatCommand(char *out, std::size_t size, const char *commandTemplate, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Starts an activation's commands: what was learnt of the host's command forms is forgotten.
void beginCommands();

// Formats into the command buffer and hands it to evaluate with the layout-generic
// record's data member. False when the text could not be formatted (then nothing reached
// the host) or when the host did not carry the command out. Nothing is retried or
// reported; a caller only skips what would have acted on the item that this command was
// to make or select, since the host's current item is then some other one.
bool issueCommand(const char *commandTemplate, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A command of two forms, neither with a conversion (rig_rules/commands.h says which): the
// first; where a host that may want the second (createKeyMayWantScope) refuses it, the
// second. The first answer tells which form the host takes, and that form holds for the rest
// of the activation. False as issueCommand gives it.
bool issueInEitherForm(const char *first, const char *second);

#endif
