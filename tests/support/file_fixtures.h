// Temporary files for tests that read and write scene and object files.
#ifndef PELLION2_TESTS_SUPPORT_FILE_FIXTURES_H
#define PELLION2_TESTS_SUPPORT_FILE_FIXTURES_H

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/paths.h"

namespace testkit {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
  TempDir() {
    std::random_device rd;
    for (;;) {
      path_ = std::filesystem::temp_directory_path() /
              ("pellion2-test-" + std::to_string(rd()) + std::to_string(rd()));
      if (std::filesystem::create_directory(path_))
        break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  std::string file(const std::string &name) const { return (path_ / name).string(); }
  // Writes the bytes to the named file in the directory and gives its path.
  std::string write(const std::string &name, const std::string &bytes) const {
    const std::string p = file(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return p;
  }

private:
  std::filesystem::path path_;
};

} // namespace testkit

#endif
