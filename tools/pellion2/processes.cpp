// Child processes, on POSIX systems and on Windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX has a program declare environ itself; startChild passes it on, so that a child gets the
// tool's own environment.
extern char **environ;
#endif

#include "tools/pellion2/processes.h"

namespace tool {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string quotedArgument(const std::string &argument) {
  // Backslashes alone need no quotes, since the parser takes them literally unless a double quote
  // follows. An empty argument does need them, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
    return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // A run of backslashes before a quote is doubled, with one more to escape the quote: one
    // backslash and a quote become three backslashes and a quote. Before another character the run
    // stays as it was.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote comes next, so a run at the end is doubled too; otherwise its last backslash
  // would escape that quote and the argument would run on into the next one.
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// Opens a file with a handle that a child process can inherit; the caller closes it. Writing
// empties an existing file, while reading needs the file to exist.
HANDLE inheritedFile(const std::string &path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileA(
      path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
      &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw std::runtime_error(path + ": cannot open (Windows error " +
                             std::to_string(GetLastError()) + ")");
  return file;
}

} // namespace

ChildProcess startChild(const std::string &program, const std::vector<std::string> &arguments,
                        const std::string &outFile, const std::string &errFile) {
  std::string commandLine;
  for (const std::string &argument : arguments)
    commandLine += (commandLine.empty() ? "" : " ") + quotedArgument(argument);
  const HANDLE in = inheritedFile("NUL", false);
  const HANDLE out = inheritedFile(outFile, true);
  const HANDLE err = inheritedFile(errFile, true);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION started{};
  // The TRUE lets the child inherit the three handles; without it the handles in startup would
  // mean nothing there.
  const BOOL ok = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &started);
  // Read before the handles are closed, as a later system call may replace the error code.
  const DWORD error = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!ok)
    throw std::runtime_error(program + ": cannot start (Windows error " + std::to_string(error) +
                             ")");
  // Only the process handle is kept: it becomes the child's id, and waitForAny closes it once the
  // child has ended.
  CloseHandle(started.hThread);
  return {reinterpret_cast<std::intptr_t>(started.hProcess)};
}

// The handle of the child reported is closed here, so the caller must take that entry out of the
// list before waiting again.
ChildEnding waitForAny(const std::vector<ChildProcess> &running) {
  std::vector<HANDLE> handles;
  for (const ChildProcess &child : running)
    handles.push_back(reinterpret_cast<HANDLE>(child.id));
  const DWORD at =
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  // WAIT_FAILED is the largest DWORD, so this test catches it; an empty list ends here as well.
  if (at >= WAIT_OBJECT_0 + handles.size())
    throw std::runtime_error("cannot wait for the scenes' processes (Windows error " +
                             std::to_string(GetLastError()) + ")");
  ChildEnding ending;
  ending.index = at - WAIT_OBJECT_0;
  DWORD code = 0;
  GetExitCodeProcess(handles[ending.index], &code);
  CloseHandle(handles[ending.index]);
  // An exception that ended the process leaves its code (0xC0000005 and the like).
  if (code >= 0xC0000000u) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
    ending.killedBy = std::string("exception ") + text;
  } else {
    ending.status = static_cast<int>(code);
  }
  return ending;
}

// WaitForMultipleObjects takes no more handles than this in one call.
std::size_t childLimit() {
  return MAXIMUM_WAIT_OBJECTS;
}

std::string selfPath(const char *argv0) {
  char path[MAX_PATH + 1];
  // A path too long for the buffer is cut and the buffer's size returned, hence the second test
  // below.
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path)
    return argv0 != nullptr ? argv0 : "pellion2.exe";
  return std::string(path, length);
}

unsigned availableCores() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

bool stderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

TemporaryFolder::TemporaryFolder() {
  const fs::path base = fs::temp_directory_path();
  for (unsigned k = 0;; ++k) {
    const fs::path candidate =
        base / ("pellion2-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(k));
    // False means that the folder already exists, so the next number is tried; other failures
    // throw.
    if (fs::create_directory(candidate)) {
      path = candidate.string();
      return;
    }
  }
}

#else

ChildProcess startChild(const std::string &program, const std::vector<std::string> &arguments,
                        const std::string &outFile, const std::string &errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in order before the program starts, so descriptors 0, 1
  // and 2 are already in place. Mode 0600 keeps new output files to their owner.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char *> argv;
  // The pointers borrow the strings of arguments, which outlive the spawn call; the cast only
  // meets its signature.
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so errno is not read here.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    throw std::runtime_error(program + ": cannot start: " + std::strerror(error));
  return {static_cast<std::intptr_t>(pid)};
}

// waitpid(-1) collects whichever child ends first. One that is not in the list is collected too
// and its status dropped, so the list must hold every child not yet reported. With no children
// left, waitpid fails and this throws.
ChildEnding waitForAny(const std::vector<ChildProcess> &running) {
  for (;;) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error(std::string("cannot wait for the scenes' processes: ") +
                               std::strerror(errno));
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (running[i].id != pid)
        continue;
      ChildEnding ending;
      ending.index = i;
      // Without WUNTRACED or WCONTINUED, waitpid reports only ended children: one that did not
      // exit was ended by a signal.
      if (WIFEXITED(status))
        ending.status = WEXITSTATUS(status);
      else
        ending.killedBy = "signal " + std::to_string(WTERMSIG(status));
      return ending;
    }
  }
}

std::size_t childLimit() {
  return 4096;
}

std::string selfPath(const char *argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec)
    return self.string();
  return argv0 != nullptr ? fs::absolute(argv0, ec).string() : "pellion2";
}

unsigned availableCores() {
#ifdef __linux__
  // Counts only the processors this process is allowed: pinned to 2 of 16, it gives 2. If the call
  // fails, the count of online processors below serves.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

bool stderrIsTerminal() {
  return isatty(fileno(stderr)) != 0;
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp writes the name it chose over the six X's, so the pattern must be a writable string,
  // and afterwards it holds the folder's path.
  std::string pattern = (fs::temp_directory_path() / "pellion2-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder: " +
                             std::string(std::strerror(errno)));
  path = pattern;
}

#endif

// The error_code form keeps remove_all from throwing a filesystem error out of a destructor; what
// cannot be removed stays behind silently.
TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

} // namespace tool
