// A comma-decimal locale for the tests that hold the output to the C locale's numbers
// whatever the process's locale: de_DE.UTF-8, which scripts/setup.sh generates.
#ifndef PELLION2_TESTS_SUPPORT_LOCALE_H
#define PELLION2_TESTS_SUPPORT_LOCALE_H

#include <clocale>
#include <string>

namespace testkit {

// de_DE.UTF-8 in force for the object's life, the locale before it restored at its end.
class CommaDecimalLocale {
public:
  static constexpr const char *kMissing =
      "the de_DE.UTF-8 locale is needed (scripts/setup.sh all generates it)";

  CommaDecimalLocale() {
    const char *before = std::setlocale(LC_ALL, nullptr);
    saved_ = before != nullptr ? before : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale &) = delete;
  CommaDecimalLocale &operator=(const CommaDecimalLocale &) = delete;

  bool active() const { return active_; }

private:
  std::string saved_;
  bool active_ = false;
};

} // namespace testkit

#endif
