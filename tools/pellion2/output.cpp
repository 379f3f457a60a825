// Byte-exact output: transcripts and scenes must come out the same on every system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#ifdef _WIN32
// The one system-specific spot of the tool: the C runtime's text mode would turn "\n"
// into "\r\n" on standard output.
#include <fcntl.h>
#include <io.h>
#endif

#include "host/standin.h"
#include "tools/pellion2/output.h"

namespace tool {

void useBinaryStdout() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

std::string printable(const std::string &bytes) {
  return standin::escapeBytes(bytes, standin::Escape::Controls);
}

void writeStdout(const std::string &bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0)
    throw std::runtime_error("cannot write to standard output");
}

void writeOutput(const std::string &path, const std::string &bytes) {
  if (path == "-") {
    writeStdout(bytes);
    return;
  }
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
  if (!file)
    throw std::runtime_error(path + ": cannot open for writing: " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  if (std::fclose(file.release()) != 0 || !written)
    throw std::runtime_error(path + ": cannot write the file");
}

void writeOutput(const std::string &path, const std::function<void(const PieceSink &)> &produce) {
  if (path == "-") {
    std::string bytes;
    produce([&bytes](std::string_view piece) { bytes += piece; });
    writeStdout(bytes);
    return;
  }
  // Small pieces gather in one buffer; a piece larger than it goes out from where it stands.
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  const std::unique_ptr<char[]> buffer(new char[kBuffer]);
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file;
  bool written = true;
  const auto open = [&] {
    file.reset(std::fopen(path.c_str(), "wb"));
    if (!file)
      throw std::runtime_error(path + ": cannot open for writing: " + std::strerror(errno));
    std::setvbuf(file.get(), buffer.get(), _IOFBF, kBuffer);
  };
  produce([&](std::string_view piece) {
    if (!file)
      open();
    written = written && std::fwrite(piece.data(), 1, piece.size(), file.get()) == piece.size();
  });
  if (!file)
    open();
  if (std::fclose(file.release()) != 0 || !written)
    throw std::runtime_error(path + ": cannot write the file");
}

} // namespace tool
