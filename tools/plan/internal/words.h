// Small pieces of the plan's words, shared by its text, its warnings and its page.
#ifndef PELLION2_TOOLS_PLAN_INTERNAL_WORDS_H
#define PELLION2_TOOLS_PLAN_INTERNAL_WORDS_H

#include <cstddef>
#include <string>

namespace plan {

// "1 bone", "3 bones".
inline std::string count(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An ASCII digit, whatever the locale.
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace plan

#endif
