// The scene file reader on any bytes: a scene, or a refusal that names the file, the place and
// its line and column. A scene it reads is written back and read again, and must come out the
// same; it refuses as not JSON exactly what nlohmann's parser, the outside judge of the syntax,
// does not take (nesting too deep it refuses either way); and it reads every input alike on
// simdjson's library and on the parts of it the Windows tool builds itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "host/formats/json_portable.h"
#include "host/standin.h"

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail) {
  std::fprintf(stderr, "%s:\n%s\n", what, detail.c_str());
  std::abort();
}

// Whether the text holds an exponent of more than 18 digits past its leading zeros, which
// simdjson refuses whatever the number (nlohmann's parser reads 0e0000000000000000000001 as 0).
bool longExponent(const std::string &text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] != 'e' && text[i] != 'E') || i == 0 || text[i - 1] < '0' || text[i - 1] > '9')
      continue;
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    while (j < text.size() && text[j] == '0')
      ++j;
    std::size_t digits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      ++digits;
      ++j;
    }
    if (digits > 18)
      return true;
  }
  return false;
}

// The scene written out, or the refusal.
std::string outcome(const std::string &text) {
  try {
    return standin::writeScene(standin::parseScene(text, "fuzz.json"));
  } catch (const standin::InputError &e) {
    return e.what();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  {
    static const simdjson::implementation *const library = simdjson::get_active_implementation();
    const std::string native = outcome(text);
    simdjson::get_active_implementation() = &standin::json::portableImplementation();
    const std::string portable = outcome(text);
    simdjson::get_active_implementation() = library;
    if (portable != native)
      broken("the library and the portable parts read the text differently",
             native + "\n----\n" + portable);
  }
  // nlohmann's parser ends the text at a zero byte, which JSON never holds unescaped.
  const bool json = text.find('\0') == std::string::npos && nlohmann::json::accept(text);
  standin::Scene scene;
  try {
    scene = standin::parseScene(text, "fuzz.json");
  } catch (const standin::InputError &e) {
    const std::string message = e.what();
    if (message.rfind("fuzz.json: ", 0) != 0 || message.find(" (line ") == std::string::npos)
      broken("a refusal that does not name the file and the line", message);
    // Nesting too deep is refused whichever it is, and so is a number of such an exponent.
    if (message.find("fuzz.json: nested too deeply (at byte ") != 0 && !longExponent(text) &&
        (message.find("fuzz.json: not JSON (at byte ") == 0) == json)
      broken(json ? "JSON refused as not JSON" : "not JSON refused otherwise", message);
    return 0;
  }
  if (!json)
    broken("a scene read from text that is not JSON", text);
  std::string written;
  try {
    written = standin::writeScene(scene);
  } catch (const standin::InputError &) {
    return 0; // read, but not writable (a name with a zero byte): refused on the way out
  }
  const std::string again = standin::writeScene(standin::parseScene(written, "written.json"));
  if (again != written)
    broken("a scene changed on its way through a file", written + "\n----\n" + again);
  return 0;
}
