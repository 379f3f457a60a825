#include "host_access/command_channel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "host_access/host_services.h"

// Overwritten by each issueCommand, so its text lasts until the next one, and no string argument
// may point into it.
char commandBuffer[kCommandBufferSize];

namespace {

// Which form of the command of two forms the host takes, once its answer told.
enum class FormTaken { Unknown, First, Second };
FormTaken formTaken = FormTaken::Unknown;

bool evaluateBuffer() {
  LWLayoutGeneric *generic = hostServices.layoutGeneric;
  return generic->evaluate(generic->data, commandBuffer) != 0;
}

// The text, which holds no conversion, in the command buffer; false when it does not fit.
bool putInBuffer(const char *text) {
  const std::size_t length = std::strlen(text);
  if (length >= sizeof commandBuffer) {
    commandBuffer[0] = '\0';
    return false;
  }
  std::memcpy(commandBuffer, text, length + 1);
  return true;
}

// Appends to a bounded text; remembers when anything did not fit.
struct Writer {
  char *out;
  std::size_t size;
  std::size_t length = 0;
  bool overflow = false;

  void put(const char *text, std::size_t count) {
    // One byte is kept for the terminator, so size must be at least 1 and length stays at most
    // size - 1. A piece that does not fit is left out whole.
    if (count > size - 1 - length) {
      overflow = true;
      return;
    }
    std::memcpy(out + length, text, count);
    length += count;
  }
  void put(char c) { put(&c, 1); }
};

// A natural number in 32-bit limbs, least significant first, of which the first used may
// be non-zero: wide enough for a double's largest value times 10^6 (about 2^1044).
struct Natural {
  static constexpr int kLimbs = 34;
  std::uint32_t limb[kLimbs] = {};
  int used = 0;

  // Restores the rule that the highest used limb is non-zero, on which isZero depends. Limbs from
  // used upward may hold old values, so the methods check used before reading.
  void trim() {
    while (used > 0 && limb[used - 1] == 0) {
      --used;
    }
  }
  void set(std::uint64_t value) {
    limb[0] = static_cast<std::uint32_t>(value);
    limb[1] = static_cast<std::uint32_t>(value >> 32);
    used = 2;
    trim();
  }
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
      // Cannot overflow: the largest limb times the largest factor plus the largest carry is still
      // below 2^64.
      const std::uint64_t product = std::uint64_t{limb[i]} * factor + carry;
      limb[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0 && used < kLimbs) {
      limb[used++] = static_cast<std::uint32_t>(carry);
    }
  }
  bool bit(int n) const { return n / 32 < used && ((limb[n / 32] >> (n % 32)) & 1u) != 0; }
  bool anyBelow(int n) const { // any bit below bit n
    for (int i = 0; i < n / 32 && i < used; ++i) {
      if (limb[i] != 0) {
        return true;
      }
    }
    return n % 32 != 0 && n / 32 < used && (limb[n / 32] & ((1u << (n % 32)) - 1u)) != 0;
  }
  void shiftLeft(int n) {
    const int words = n / 32;
    const int bits = n % 32;
    const int grown = used + words + 1 < kLimbs ? used + words + 1 : kLimbs;
    // Runs from the top down, because each limb is made from limbs at or below it that must still
    // hold their old values. shiftRight runs upward for the same reason.
    for (int i = grown - 1; i >= 0; --i) {
      const int from = i - words;
      std::uint32_t v = from >= 0 && from < used ? limb[from] << bits : 0;
      // Without the test on bits, a shift by whole limbs would shift a 32-bit value by 32, which
      // is undefined.
      if (bits != 0 && from - 1 >= 0 && from - 1 < used) {
        v |= limb[from - 1] >> (32 - bits);
      }
      limb[i] = v;
    }
    used = grown;
    trim();
  }
  void shiftRight(int n) {
    const int words = n / 32;
    const int bits = n % 32;
    for (int i = 0; i < used; ++i) {
      const int from = i + words;
      std::uint32_t v = from < used ? limb[from] >> bits : 0;
      if (bits != 0 && from + 1 < used) {
        v |= limb[from + 1] << (32 - bits);
      }
      limb[i] = v;
    }
    trim();
  }
  void addOne() {
    for (int i = 0; i < used; ++i) {
      // A limb that wraps to 0 carries into the next; any other result ends the carry.
      if (++limb[i] != 0) {
        return;
      }
    }
    if (used < kLimbs) {
      limb[used++] = 1;
    }
  }
  bool isZero() const { return used == 0; }
  // Divides by the divisor in place; gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (int i = used - 1; i >= 0; --i) {
      // rest is below the divisor, so the quotient of each step fits in one limb.
      const std::uint64_t part = (rest << 32) | limb[i];
      limb[i] = static_cast<std::uint32_t>(part / divisor);
      rest = part % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
  }
};

// Fixed notation with six decimals: the exact value rounded to the nearest millionth, a tie
// to the even one, as "%.6f" prints it; no locale, no library. A zero of either sign prints
// unsigned, as the host expects.
bool putFixed(Writer &writer, double value) {
  if (!std::isfinite(value)) {
    return false;
  }
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0 && value != 0.0;
  const int field = static_cast<int>((bits >> 52) & 0x7FFu);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074; // value = mantissa * 2^exponent
  // A normal number has an implied top bit, added here: 1.0 has field 1023, so it becomes 2^52 *
  // 2^-52. Field 0 has no such bit and keeps the exponent -1074.
  if (field != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = field - 1075;
  }
  Natural n;
  n.set(mantissa);
  n.multiply(1000000u);
  if (exponent >= 0) {
    n.shiftLeft(exponent);
  } else {
    // mantissa * 10^6 is below 2^73: a shift of 74 or more leaves less than half.
    const int shift = -exponent;
    if (shift >= 74) {
      n = Natural();
    } else {
      // Both are read before the shift discards the bits. 0.0078125 is 7812.5 millionths, a tie,
      // and stays at the even 7812; 0.0234375 is 23437.5 and goes up to 23438.
      const bool half = n.bit(shift - 1);
      const bool above = n.anyBelow(shift - 1);
      n.shiftRight(shift);
      if (half && (above || n.bit(0))) {
        n.addOne();
      }
    }
  }
  // The digits, least significant first, then at least one before the point.
  char digits[340];
  int count = 0;
  // Each chunk gives nine digits, zeros included. At least seven are needed, six decimals and one
  // before the point, so zero still prints as 0.000000.
  while (!n.isZero() || count < 7) {
    std::uint32_t chunk = n.divide(1000000000u);
    for (int i = 0; i < 9; ++i) {
      digits[count++] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  // Drops the leading zeros that the last chunk of nine brought in.
  while (count > 7 && digits[count - 1] == '0') {
    --count;
  }
  if (negative) {
    writer.put('-');
  }
  for (int i = count - 1; i >= 0; --i) {
    writer.put(digits[i]);
    // Digit 6 is the units digit, so the point follows it.
    if (i == 6) {
      writer.put('.');
    }
  }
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
  // Only %s, %08x and %lf are understood. Another % sequence, %% included, fails the format, since
  // the type of its argument would be unknown.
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
        // A control byte in a string argument fails the whole command; the template's own
        // characters are not checked.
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
      // Assigning here cannot hide an earlier failure, because the loop goes on only while sound
      // is true.
      sound = putFixed(writer, va_arg(args, double));
      p += 2;
    } else {
      sound = false;
    }
  }
  // length is at most size - 1, so the terminator fits.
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
  return formatted && evaluateBuffer();
}

bool issueInEitherForm(const char *first, const char *second) {
  if (formTaken == FormTaken::Second) {
    return putInBuffer(second) && evaluateBuffer();
  }
  if (!putInBuffer(first)) {
    return false;
  }
  const bool done = evaluateBuffer();
  if (formTaken == FormTaken::First) {
    return done;
  }
  formTaken = FormTaken::First;
  if (done || !createKeyMayWantScope(hostServices.classVersion) || !putInBuffer(second)) {
    return done;
  }
  const bool secondDone = evaluateBuffer();
  formTaken = secondDone ? FormTaken::Second : FormTaken::First;
  return secondDone;
}

void beginCommands() {
  formTaken = FormTaken::Unknown;
}
