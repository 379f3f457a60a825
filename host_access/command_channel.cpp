#include "host_access/command_channel.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host_access/host_services.h"

char commandBuffer[kCommandBufferSize];

namespace {

// Appends to a bounded text; remembers when anything did not fit.
struct Writer {
  char *out;
  std::size_t size;
  std::size_t length = 0;
  bool overflow = false;

  void put(const char *text, std::size_t count) {
    if (count > size - 1 - length) {
      overflow = true;
      return;
    }
    std::memcpy(out + length, text, count);
    length += count;
  }
  void put(char c) { put(&c, 1); }
};

bool isControlByte(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Fixed notation, six decimals; a zero of either sign prints unsigned, as the host expects.
bool putFixed(Writer &writer, double value) {
  if (!std::isfinite(value)) {
    return false;
  }
  if (value == 0.0) {
    value = 0.0;
  }
  char digits[400]; // the longest double in fixed notation, 309 digits, sign, point and six
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) {
    return false;
  }
  writer.put(digits, static_cast<std::size_t>(result.ptr - digits));
  return true;
}

void putHex8(Writer &writer, std::uint32_t value) {
  static const char hexDigits[] = "0123456789abcdef";
  char text[8];
  for (int i = 7; i >= 0; --i) {
    text[i] = hexDigits[value & 0xFu];
    value >>= 4;
  }
  writer.put(text, sizeof text);
}

} // namespace

bool formatCommandV(char *out, std::size_t size, const char *commandTemplate, std::va_list args) {
  if (size == 0) {
    return false;
  }
  Writer writer{out, size};
  bool sound = true;
  for (const char *p = commandTemplate; *p != '\0' && sound; ++p) {
    if (*p != '%') {
      writer.put(*p);
    } else if (std::strncmp(p, "%s", 2) == 0) {
      const char *text = va_arg(args, const char *);
      if (text == nullptr) {
        text = "";
      }
      for (const char *c = text; *c != '\0'; ++c) {
        if (isControlByte(static_cast<unsigned char>(*c))) {
          sound = false;
        }
      }
      writer.put(text, std::strlen(text));
      p += 1;
    } else if (std::strncmp(p, "%08x", 4) == 0) {
      putHex8(writer, static_cast<std::uint32_t>(va_arg(args, unsigned int)));
      p += 3;
    } else if (std::strncmp(p, "%lf", 3) == 0) {
      sound = putFixed(writer, va_arg(args, double));
      p += 2;
    } else {
      sound = false;
    }
  }
  out[writer.overflow ? 0 : writer.length] = '\0';
  if (!sound || writer.overflow) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool formatCommand(char *out, std::size_t size, const char *commandTemplate, ...) {
  std::va_list args;
  va_start(args, commandTemplate);
  const bool formatted = formatCommandV(out, size, commandTemplate, args);
  va_end(args);
  return formatted;
}

bool issueCommand(const char *commandTemplate, ...) {
  std::va_list args;
  va_start(args, commandTemplate);
  const bool formatted = formatCommandV(commandBuffer, sizeof commandBuffer, commandTemplate, args);
  va_end(args);
  if (!formatted) {
    return false;
  }
  LWLayoutGeneric *generic = hostServices.layoutGeneric;
  return generic->evaluate(generic->data, commandBuffer) != 0;
}
