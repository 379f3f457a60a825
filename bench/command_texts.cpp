#include "bench/command_texts.h"

#include <charconv>
#include <string_view>

#include "host_access/command_channel.h"

namespace bench {

namespace {

// Upper-case digits are refused, because "%08x" prints lower-case ones and the text must come out
// the same again.
bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of a "%08x" text at the start of rest: eight lower-case hexadecimal digits.
std::size_t idLength(std::string_view rest) {
  if (rest.size() < 8) {
    return 0;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (!isHexDigit(rest[i])) {
      return 0;
    }
  }
  return 8;
}

// The length of a "%lf" text at the start of rest: a sign, digits, a full stop and six
// decimals.
std::size_t numberLength(std::string_view rest) {
  std::size_t i = rest.size() > 0 && rest[0] == '-' ? 1 : 0;
  const std::size_t digits = i;
  while (i < rest.size() && isDigit(rest[i])) {
    ++i;
  }
  // The full stop and six decimals need seven characters from i on. For "-12.500000" i is 3 and
  // the size 10, so the text just fits; the size test also guards rest[i].
  if (i == digits || i + 7 > rest.size() || rest[i] != '.') {
    return 0;
  }
  for (std::size_t d = 1; d <= 6; ++d) {
    if (!isDigit(rest[i + d])) {
      return 0;
    }
  }
  return i + 7;
}

bool match(std::string_view text, const char *commandTemplate, FormattedCommand &command) {
  const std::string_view pattern(commandTemplate);
  std::size_t t = 0;
  int numbers = 0;
  for (std::size_t p = 0; p < pattern.size();) {
    const std::string_view rest = text.substr(t);
    if (pattern.substr(p, 4) == "%08x") {
      const std::size_t length = idLength(rest);
      if (length == 0) {
        return false;
      }
      std::from_chars(rest.data(), rest.data() + length, command.id, 16);
      p += 4;
      t += length;
    } else if (pattern.substr(p, 3) == "%lf") {
      const std::size_t length = numberLength(rest);
      if (length == 0 || numbers == 3) {
        return false;
      }
      double &value = command.numbers[numbers++];
      std::from_chars(rest.data(), rest.data() + length, value);
      // A negative value that rounds to zero prints "-0.000000"; a zero would print unsigned.
      if (value == 0.0 && rest[0] == '-') {
        value = -1e-7;
      }
      p += 3;
      t += length;
    } else if (pattern.substr(p, 2) == "%s") {
      // The text runs to the template's literal ending.
      const std::string_view ending = pattern.substr(p + 2);
      if (rest.size() < ending.size() || rest.substr(rest.size() - ending.size()) != ending) {
        return false;
      }
      command.text = std::string(rest.substr(0, rest.size() - ending.size()));
      return true;
    } else {
      if (t >= text.size() || text[t] != pattern[p]) {
        return false;
      }
      ++p;
      ++t;
    }
  }
  return t == text.size();
}

} // namespace

std::optional<FormattedCommand> commandOf(const std::string &text) {
  for (const CommandRow &row : kCommands) {
    FormattedCommand command;
    command.row = &row;
    if (match(text, row.text, command)) {
      return command;
    }
  }
  return std::nullopt;
}

// The templates are the table's, not literals: the row's kinds say what each takes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
bool format(char *out, std::size_t size, const FormattedCommand &c) {
  if (c.row == nullptr) {
    return false;
  }
  const char *commandTemplate = c.row->text;
  switch (c.row->arguments) {
  case Arguments::None:
    return formatCommand(out, size, commandTemplate);
  case Arguments::Id:
    return formatCommand(out, size, commandTemplate, c.id);
  case Arguments::Text:
    return formatCommand(out, size, commandTemplate, c.text.c_str());
  case Arguments::Number:
    return formatCommand(out, size, commandTemplate, c.numbers[0]);
  case Arguments::ThreeNumbers:
    return formatCommand(out, size, commandTemplate, c.numbers[0], c.numbers[1], c.numbers[2]);
  }
  return false;
}
#pragma GCC diagnostic pop

} // namespace bench
