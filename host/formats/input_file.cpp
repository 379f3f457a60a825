// Scene and object files are read whole through here.
#include "host/formats/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "host/model/input_error.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define PELLION2_MAP_FILES 1
#endif

namespace standin {
namespace {

// Room left past the end of what is read, so that a copy can take its padding in place.
constexpr std::size_t kSpare = kInputPadding;

std::string reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

} // namespace

std::string readInputFile(const std::string &path, const char *what, std::uintmax_t limit) {
  namespace fs = std::filesystem;
  const std::string cannotOpen = path + ": cannot open the " + what + ": ";
  const auto tooLarge = [&](const std::string &size) {
    return InputError(path + ": the " + what + " is too large (" + size + "; the limit is " +
                      std::to_string(limit) + " bytes)");
  };

  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec)
    throw InputError(cannotOpen + ec.message());
  if (fs::is_directory(status))
    throw InputError(cannotOpen + "it is a directory");
  std::string bytes;
  std::optional<std::uintmax_t> expected;
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > limit)
      throw tooLarge(std::to_string(size) + " bytes");
    if (!ec) {
      expected = size;
      bytes.reserve(static_cast<std::size_t>(size) + kSpare);
    }
  }

  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                              &std::fclose);
  if (!file)
    throw InputError(cannotOpen + reason(errno));
  // Whatever the size said, no more than one byte past the limit is read: a file may grow,
  // and a pipe or a device has no size. The bytes go straight into the string's room, short
  // of its spare bytes; once the size said is read, one short read looks for more.
  for (;;) {
    const std::size_t room = bytes.capacity() - bytes.size();
    std::size_t want = room > kSpare                           ? room - kSpare
                       : expected && bytes.size() == *expected ? kSpare
                                                               : std::size_t{1} << 16;
    const std::uintmax_t left = limit - bytes.size();
    if (want > left)
      want = static_cast<std::size_t>(left) + 1;
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    const std::size_t got = std::fread(bytes.data() + at, 1, want, file.get());
    bytes.resize(at + got);
    if (bytes.size() > limit)
      throw tooLarge("more than " + std::to_string(limit) + " bytes");
    if (got < want)
      break;
  }
  if (std::ferror(file.get()))
    throw InputError(path + ": cannot read the " + what + ": " + reason(errno));
  return bytes;
}

namespace {

// The padding is part of the string, zeros, so that no byte read past the end is unset.
InputBytes copied(std::string bytes) {
  const std::size_t size = bytes.size();
  bytes.resize(size + kInputPadding);
  const auto held = std::make_shared<const std::string>(std::move(bytes));
  return {std::shared_ptr<const char>(held, held->data()), std::string_view(held->data(), size)};
}

} // namespace

InputBytes mapInputFile(const std::string &path, const char *what, std::uintmax_t limit) {
#ifdef PELLION2_MAP_FILES
  // Anything but a plain file of a size within the limit is left to readInputFile, which
  // words every refusal; so is a mapping that fails.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    void *at = MAP_FAILED;
    std::size_t size = 0;
    std::size_t whole = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uintmax_t>(st.st_size) <= limit) {
      // The file is mapped over the start of a run of zero pages one padding longer, so that
      // the padding is readable wherever the file's last page ends.
      size = static_cast<std::size_t>(st.st_size);
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      whole = (size + kInputPadding + page - 1) / page * page;
      void *area = ::mmap(nullptr, whole, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (area != MAP_FAILED) {
        at = ::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
        if (at == MAP_FAILED)
          ::munmap(area, whole);
      }
    }
    ::close(fd);
    if (at != MAP_FAILED) {
      const char *bytes = static_cast<const char *>(at);
      return {std::shared_ptr<const char>(
                  bytes, [whole](const char *p) { ::munmap(const_cast<char *>(p), whole); }),
              std::string_view(bytes, size), true};
    }
  }
#endif
  return copied(readInputFile(path, what, limit));
}

void releaseInputBytes(const InputBytes &bytes, std::size_t from, std::size_t upTo) {
#ifdef PELLION2_MAP_FILES
  if (!bytes.mapped)
    return;
  // Whole pages only; the mapping starts on one.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t first = (from + page - 1) / page * page;
  const std::size_t last = std::min(upTo, bytes.bytes.size()) / page * page;
  if (last > first)
    ::madvise(const_cast<char *>(bytes.bytes.data()) + first, last - first, MADV_DONTNEED);
#else
  (void)bytes;
  (void)from;
  (void)upTo;
#endif
}

bool hasExtension(const std::string &path, std::string_view extension) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char &c : ext)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == extension;
}

} // namespace standin
