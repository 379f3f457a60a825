// pellion2 --version.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "host/standin.h"
#include "tools/pellion2/output.h"
#include "tools/pellion2/version.h"

namespace tool {

namespace {

std::uint32_t word32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 4; k-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// The value of the version resource's "ProductVersion" string: the key in UTF-16LE and its
// zero, the padding to a 4-byte bound, then the value up to its zero (ASCII, as the build
// writes it).
std::string resourceVersion(std::string_view bytes) {
  std::string key;
  for (const char c : std::string_view("ProductVersion", 15)) {
    key += c;
    key += '\0';
  }
  const std::size_t at = bytes.find(key);
  if (at == std::string_view::npos)
    return {};
  std::size_t p = at + key.size();
  while (p + 1 < bytes.size() && bytes[p] == '\0' && bytes[p + 1] == '\0')
    p += 2;
  std::string version;
  for (; p + 1 < bytes.size() && bytes[p + 1] == '\0' && bytes[p] != '\0'; p += 2)
    version += bytes[p];
  return version;
}

// The text of the note of owner "Pellion2" and type 1: owner size, text size and type, the
// owner padded to 4 bytes, the text and its zero.
std::string noteVersion(std::string_view bytes) {
  constexpr std::string_view owner("Pellion2\0\0\0\0", 12);
  for (std::size_t at = bytes.find(owner); at != std::string_view::npos;
       at = bytes.find(owner, at + 1)) {
    if (at < 12 || word32(bytes, at - 12) != 9 || word32(bytes, at - 4) != 1)
      continue;
    const std::uint32_t size = word32(bytes, at - 8);
    const std::size_t text = at + owner.size();
    if (size == 0 || size > 64 || text + size > bytes.size())
      continue;
    const std::string_view version = bytes.substr(text, size);
    return std::string(version.substr(0, version.find('\0')));
  }
  return {};
}

} // namespace

std::string moduleVersion(std::string_view fileBytes) {
  const std::string version = resourceVersion(fileBytes);
  return version.empty() ? noteVersion(fileBytes) : version;
}

int versionCommand(const std::string &module) {
  writeStdout("pellion2 " PELLION2_VERSION " (" PELLION2_SYSTEM ")\n");
  // Loading refuses what is not a plug-in module, as a run would.
  const std::unique_ptr<standin::Module> loaded = standin::Module::load(module);
  std::ifstream file(module, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::string version = moduleVersion(bytes);
  std::string servers;
  for (const ServerRecord *server : loaded->servers())
    servers += std::string(servers.empty() ? "" : ", ") + printable(server->name) + " (" +
               printable(server->className) + ")";
  writeStdout("module " + module + ": " + (version.empty() ? "no version" : "Pellion2 " + version) +
              ", server " + (servers.empty() ? "none" : servers) + "\n");
  if (version != PELLION2_VERSION)
    std::fprintf(stderr, "pellion2: warning: the module is not of the tool's version %s\n",
                 PELLION2_VERSION);
  return 0;
}

} // namespace tool
