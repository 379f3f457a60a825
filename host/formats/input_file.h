// Reading a scene or object file whole, with a bound on how much a file can make the
// stand-in hold.
#ifndef PELLION2_HOST_FORMATS_INPUT_FILE_H
#define PELLION2_HOST_FORMATS_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace standin {

// Far beyond any real scene or object, yet small enough to hold in memory.
inline constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{256} << 20;

// The bytes of the file. Throws InputError naming the file and `what` ("scene file") when
// the path is missing, a directory or unreadable, or when the file holds more than `limit`
// bytes: a regular file is measured before it is read, anything else (a pipe, a device) is
// read no further than one byte past the limit.
std::string readInputFile(const std::string &path, const char *what,
                          std::uintmax_t limit = kMaxInputBytes);

// The readable bytes that follow the bytes of a file mapped or copied by mapInputFile (their
// values are not given): room for a reader that scans in wide blocks (simdjson's).
inline constexpr std::size_t kInputPadding = 64;

// A file's bytes and what keeps them: a read-only mapping of the file where the system maps
// files, else a copy read as readInputFile reads one; kInputPadding readable bytes follow.
struct InputBytes {
  std::shared_ptr<const char> owner;
  std::string_view bytes;
  bool mapped = false;
};

// Lets the system drop the pages of a mapped file's bytes from `from` to upTo, which a reader
// has passed for good: they read again from the file if touched. Nothing for a copy.
void releaseInputBytes(const InputBytes &bytes, std::size_t from, std::size_t upTo);

// The file's bytes as readInputFile gives them, with the same refusals and messages; a
// regular file is mapped rather than copied where that is possible.
InputBytes mapInputFile(const std::string &path, const char *what,
                        std::uintmax_t limit = kMaxInputBytes);

// Whether the file name ends in the extension (".lwo"), in either case: how the tools tell
// an object file or a Layout scene file from a JSON scene.
bool hasExtension(const std::string &path, std::string_view extension);

} // namespace standin

#endif
