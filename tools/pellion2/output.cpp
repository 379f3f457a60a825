// Byte-exact output: transcripts and scenes must come out the same on every system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#ifdef _WIN32
// The one system-specific spot of the tool: the C runtime's text mode would turn "\n"
// into "\r\n" on standard output.
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host/standin.h"
#include "tools/pellion2/output.h"

namespace tool {

namespace {

// A file written from its start. On POSIX systems a file already there is written over in
// place and cut to the new length at the end, not emptied when opened: emptying it first
// makes the system drop and allocate again every page of it, and makes ext4 start writing
// it out on close. The bytes it ends with are the same.
class OutputFile {
public:
  explicit OutputFile(const std::string &path) : path_(path) {
#ifdef _WIN32
    file_ = std::fopen(path.c_str(), "wb");
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat st {};
      cut_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
      file_ = ::fdopen(fd, "wb");
      if (file_ == nullptr)
        ::close(fd);
    }
#endif
    if (file_ == nullptr)
      throw std::runtime_error(path + ": cannot open for writing: " + std::strerror(errno));
  }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  // Left unfinished (a producer threw): the file holds what was written, as an emptied one
  // would.
  ~OutputFile() {
    if (file_ == nullptr)
      return;
    cutToSize();
    std::fclose(file_);
  }

  void unbuffered() {
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  void write(std::string_view bytes) {
    written_ = written_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    size_ += bytes.size();
  }
  void close() {
    const bool cut = cutToSize(); // also when a write failed
    const bool ok = written_ && cut;
    std::FILE *f = std::exchange(file_, nullptr);
    if (std::fclose(f) != 0 || !ok)
      throw std::runtime_error(path_ + ": cannot write the file");
  }

private:
  // Cuts the file where the new bytes end. After a failed write only the file's own
  // position says where that is: no byte of the file there before may follow them.
  bool cutToSize() {
#ifndef _WIN32
    if (cut_) {
      const bool flushed = std::fflush(file_) == 0;
      off_t length = static_cast<off_t>(size_);
      if (!written_ || !flushed) {
        const off_t at = ::lseek(::fileno(file_), 0, SEEK_CUR);
        length = at >= 0 ? at : 0;
      }
      return ::ftruncate(::fileno(file_), length) == 0 && flushed;
    }
#endif
    return true;
  }

  const std::string &path_;
  std::FILE *file_ = nullptr;
  bool cut_ = false;
  bool written_ = true;
  std::size_t size_ = 0;
};

} // namespace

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
  OutputFile file(path);
  file.write(bytes);
  file.close();
}

void writeOutput(const std::string &path, const std::function<void(const PieceSink &)> &produce) {
  if (path == "-") {
    std::string bytes;
    produce([&bytes](std::string_view piece) { bytes += piece; });
    writeStdout(bytes);
    return;
  }
  // Each piece goes out from where it stands: the producer gathers its short ones, and a
  // buffer here would copy every byte once more.
  std::optional<OutputFile> file;
  const auto open = [&] {
    file.emplace(path);
    file->unbuffered();
  };
  produce([&](std::string_view piece) {
    if (!file)
      open();
    file->write(piece);
  });
  if (!file)
    open();
  file->close();
}

} // namespace tool
