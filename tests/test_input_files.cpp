// Reading scene and object files whole: paths that cannot be read, and files too large to
// hold, refused with the file named, by the shared reader and by both loaders.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/formats/input_file.h"
#include "host/standin.h"
#include "tests/support/basics.h"
#include "tests/support/file_fixtures.h"

namespace {

using standin::InputError;
using standin::readInputFile;

// The message of the InputError the call throws, or "" (with a failure) when it throws none.
std::string refusal(const std::function<void()> &call) {
  try {
    call();
  } catch (const InputError &e) {
    return e.what();
  }
  ADD_FAILURE() << "accepted";
  return "";
}

void expectHolds(const std::string &message, const std::vector<std::string> &pieces) {
  for (const std::string &piece : pieces)
    EXPECT_NE(message.find(piece), std::string::npos) << "'" << piece << "' not in: " << message;
}

// Both loaders, as the tool calls them.
struct Loader {
  const char *name;
  const char *what; // as the message names the file
  std::function<void(const std::string &)> load;
};
const std::vector<Loader> &loaders() {
  static const std::vector<Loader> list = {
      {"loadSceneFile", "scene file", [](const std::string &p) { standin::loadSceneFile(p); }},
      {"loadObjectFile", "object file", [](const std::string &p) { standin::loadObjectFile(p); }},
      {"sceneFromObjectFile", "object file",
       [](const std::string &p) { standin::sceneFromObjectFile(p); }},
      {"loadLwsFile", "scene file", [](const std::string &p) { standin::loadLwsFile(p); }},
  };
  return list;
}

TEST(InputFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
  testkit::TempDir dir;
  const std::string exact = dir.write("exact", std::string(100, 'x') + std::string(1, '\0') + "y");
  EXPECT_EQ(readInputFile(exact, "scene file", 102), std::string(100, 'x') + '\0' + "y");
  EXPECT_EQ(readInputFile(dir.write("empty", ""), "scene file", 0), "");
  const std::string over = dir.write("over", std::string(103, 'x'));
  expectHolds(refusal([&] { readInputFile(over, "scene file", 102); }),
              {over + ": the scene file is too large (103 bytes; the limit is 102 bytes)"});
  // A buffer's worth and more, to cross the reader's own block size.
  const std::string large = dir.write("large", std::string(200000, 'z'));
  EXPECT_EQ(readInputFile(large, "object file").size(), 200000u);
  expectHolds(refusal([&] { readInputFile(large, "object file", 199999); }),
              {large + ": the object file is too large", "200000 bytes"});
}

// A mapped file gives the bytes a read gives, and whatever a read refuses is refused in the
// same words.
TEST(InputFile, MappedBytesAreTheBytesRead) {
  testkit::TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  const std::vector<std::pair<std::string, std::uintmax_t>> cases = {
      {dir.write("exact", std::string(100, 'x') + std::string(1, '\0') + "y"), 102},
      {dir.write("empty", ""), 0},
      {dir.write("large", std::string(200000, 'z') + "\n"), standin::kMaxInputBytes},
      {dir.write("over", std::string(103, 'x')), 102},
      {dir.file("missing"), 1000},
      {dir.file("folder"), 1000},
      {"/dev/null", 1000},
      {"/dev/zero", 1000},
  };
  for (const auto &[path, limit] : cases) {
    SCOPED_TRACE(path);
    std::string read, readRefused, mappedRefused;
    try {
      read = readInputFile(path, "scene file", limit);
    } catch (const InputError &e) {
      readRefused = e.what();
    }
    try {
      const standin::InputBytes mapped = standin::mapInputFile(path, "scene file", limit);
      EXPECT_EQ(mapped.bytes, read);
      EXPECT_TRUE(mapped.owner != nullptr);
    } catch (const InputError &e) {
      mappedRefused = e.what();
    }
    EXPECT_EQ(mappedRefused, readRefused);
  }
}

// A device or a pipe has no size to check first: no more than one byte past the limit is read.
TEST(InputFile, EndlessOrUnsizedInputStopsOneBytePastTheLimit) {
  expectHolds(refusal([] { readInputFile("/dev/zero", "scene file", 1000); }),
              {"/dev/zero: the scene file is too large (more than 1000 bytes"});
  EXPECT_EQ(readInputFile("/dev/null", "scene file", 1000), "");

  testkit::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Each writer's bytes fit the pipe's buffer, so it is done before the reader closes.
  for (const std::size_t count : {std::size_t{40}, std::size_t{41}}) {
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << std::string(count, 'p'); });
    if (count <= 40)
      EXPECT_EQ(readInputFile(fifo, "scene file", 40), std::string(count, 'p'));
    else
      expectHolds(refusal([&] { readInputFile(fifo, "scene file", 40); }),
                  {fifo + ": the scene file is too large (more than 40 bytes"});
    writer.join();
  }
}

TEST(InputFile, PathsThatCannotBeReadAreRefusedByEveryLoader) {
  testkit::TempDir dir;
  const std::string file = dir.write("plain.json", "{}");
  std::filesystem::create_directory(dir.file("folder.lwo"));
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir.file("missing.lwo"), "No such file or directory"},
      {"", "No such file or directory"},
      {file + "/inside.lwo", "Not a directory"}, // fails for root as well
      {dir.file("folder.lwo"), "it is a directory"},
      {dir.file("folder.lwo") + "/", "it is a directory"},
  };
  for (const Loader &loader : loaders()) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(loader.name) + " " + c.path);
      expectHolds(refusal([&] { loader.load(c.path); }),
                  {c.path + ": cannot open the " + loader.what + ": " + c.reason});
    }
  }
}

// Root reads a file of mode 000 all the same, so as root the loaders run in a child that has
// given up root for the IDs of nobody (65534); each message comes back on a pipe, a line each.
std::vector<std::string> refusalsAsNobody(const std::string &path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::string out;
    struct stat seen {};
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
      out = std::string("cannot become nobody: ") + std::strerror(errno) + "\n";
    else if (geteuid() == 0)
      out = "still root\n";
    else if (stat(path.c_str(), &seen) != 0) // the file must be reachable, only not readable
      out = "cannot reach the file as nobody: " + std::string(std::strerror(errno)) + "\n";
    else
      for (const Loader &loader : loaders()) {
        try {
          loader.load(path);
          out += std::string(loader.name) + " accepted\n";
        } catch (const InputError &e) {
          out += std::string(e.what()) + "\n";
        }
      }
    const ssize_t written = write(pipeEnds[1], out.data(), out.size());
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
  return testkit::lines(text);
}

TEST(InputFile, FileWithoutReadPermissionIsRefused) {
  testkit::TempDir dir;
  const std::string path = dir.write("locked.lwo", "FORM");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  std::vector<std::string> messages;
  if (geteuid() == 0) {
    // Nobody must be able to reach the file through its directory.
    ASSERT_EQ(chmod(std::filesystem::path(path).parent_path().c_str(), 0755), 0);
    messages = refusalsAsNobody(path);
  } else {
    for (const Loader &loader : loaders())
      messages.push_back(refusal([&] { loader.load(path); }));
  }
  ASSERT_EQ(messages.size(), loaders().size()) << ::testing::PrintToString(messages);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(loaders()[i].name);
    expectHolds(messages[i],
                {path + ": cannot open the " + loaders()[i].what + ": Permission denied"});
  }
}

// The bytes this process has read so far, as the kernel counts them (page cache included).
std::uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:")
      return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A sparse file of one byte past the limit costs no disk; it is refused by its size, unread.
TEST(InputFile, LoadersRefuseAFileOverTheLimitWithoutReadingIt) {
  testkit::TempDir dir;
  const std::string path = dir.write("huge.lwo", "");
  std::filesystem::resize_file(path, standin::kMaxInputBytes + 1);
  EXPECT_EQ(standin::kMaxInputBytes, 268435456u);
  for (const Loader &loader : loaders()) {
    SCOPED_TRACE(loader.name);
    // What reading /proc/self/io itself counts, then the refusal between two such reads.
    const std::uint64_t start = bytesReadSoFar(), before = bytesReadSoFar();
    const std::uint64_t ownReads = before - start;
    expectHolds(refusal([&] { loader.load(path); }),
                {path + ": the " + loader.what + " is too large (268435457 bytes"});
    // A few bytes more when a counter there gains a digit; any read of the file, even of its
    // 12-byte header, counts more.
    EXPECT_LE(bytesReadSoFar() - before, ownReads + 8) << "bytes read by the refusal";
  }
  // A scene naming it as its object file passes the refusal on with the place.
  const std::string scene =
      dir.write("scene.json", R"({"objects": [{"name": "O", "lwo": "huge.lwo"}]})");
  expectHolds(refusal([&] { standin::loadSceneFile(scene); }),
              {scene + ": /objects/0/lwo: " + path + ": the object file is too large"});
}

} // namespace
