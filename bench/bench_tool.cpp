// The tool from start to exit beside the run it wraps. Each benchmark spawns the built
// pellion2 on a scene written to a temporary directory (the rig of bench_rig.cpp, as JSON and
// as a Layout scene) and, in the same iteration, runs that scene in-process through the
// stand-in as BM_RigPhases does; the time reported is the tool's, and "ratio" is the tool's
// median over the in-process run's median, measured side by side.
//
// Beside them, what no reader or writer can save: the tool started and ended with no work
// ("pellion2 --help", start_ms) and the file system's part (io_ms: the scene's bytes mapped
// as the tool maps them, and as many bytes as the tool wrote put in a file). "floor_ratio" is
// the ratio of a tool whose reading and writing cost only that: what is left of the limit
// above it (left_ms) is all that parsing and formatting the scene's text may take. added_ms
// is what the tool adds to the run: start-up, reading, writing and exit.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_scenes.h"
#include "host/standin.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Command { RunJson, RunLwsWritingLws, Plan };

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The scenes of one size, written once for the whole program and removed at exit.
struct SceneFiles {
  fs::path dir, json, lws, lwsOut;
};

const SceneFiles &sceneFiles(int bones) {
  struct Cleanup {
    std::vector<fs::path> dirs;
    ~Cleanup() {
      std::error_code ec;
      for (const fs::path &d : dirs)
        fs::remove_all(d, ec);
    }
  };
  static Cleanup cleanup;
  static std::vector<std::pair<int, std::unique_ptr<SceneFiles>>> made;
  for (const auto &[size, files] : made)
    if (size == bones)
      return *files;
  auto files = std::make_unique<SceneFiles>();
  std::string pattern = (fs::temp_directory_path() / "pellion2_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  files->dir = pattern;
  cleanup.dirs.push_back(files->dir);
  const standin::Scene scene = bench::rigScene(bones);
  auto write = [](const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
      throw std::runtime_error("cannot write " + path.string());
  };
  files->json = files->dir / "rig.json";
  files->lws = files->dir / "rig.lws";
  files->lwsOut = files->dir / "out.lws";
  write(files->json, standin::writeScene(scene));
  write(files->lws, standin::writeNewLws(scene, files->dir.string()));
  made.emplace_back(bones, std::move(files));
  return *made.back().second;
}

std::vector<std::string> argumentsOf(Command command, const SceneFiles &files) {
  // The options of rigSetup(false): every one on but processSkelegons and insertGoalBones.
  const std::vector<std::string> options = {"--set", "processSkelegons=0", "--set",
                                            "insertGoalBones=0"};
  std::vector<std::string> args = {PELLION2_TOOL_PATH};
  switch (command) {
  case Command::RunJson:
    args.insert(args.end(), {"run", files.json.string()});
    break;
  case Command::RunLwsWritingLws:
    args.insert(args.end(), {"run", files.lws.string(), "--lws", files.lwsOut.string()});
    break;
  case Command::Plan:
    args.insert(args.end(), {"plan", files.json.string()});
    break;
  }
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

// Runs the tool to its exit, its standard output to /dev/null; the exit status.
int spawnTool(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file system's part of a run that reads `input` and writes `outputBytes` to `output`:
// the input mapped and populated (as the tool maps it), the output written from it in pieces
// of 64 KB and cut to its size (as the tool writes one). Seconds.
double fileSystemFloor(const fs::path &input, const fs::path &output, std::uintmax_t outputBytes) {
  const Clock::time_point start = Clock::now();
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0 || st.st_size <= 0)
    throw std::runtime_error("cannot read " + input.string());
  const auto size = static_cast<std::size_t>(st.st_size);
  void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
  ::close(in);
  if (mapped == MAP_FAILED)
    throw std::runtime_error("cannot map " + input.string());
  const auto *bytes = static_cast<const char *>(mapped);
  if (outputBytes > 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0)
      throw std::runtime_error("cannot write " + output.string());
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    for (std::uintmax_t done = 0; done < outputBytes;) {
      const std::size_t at = static_cast<std::size_t>(done % size);
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::uintmax_t>({kPiece, size - at, outputBytes - done}));
      if (::write(out, bytes + at, n) != static_cast<ssize_t>(n))
        throw std::runtime_error("cannot write " + output.string());
      done += n;
    }
    if (::ftruncate(out, static_cast<off_t>(outputBytes)) != 0 || ::close(out) != 0)
      throw std::runtime_error("cannot write " + output.string());
  }
  ::munmap(mapped, size);
  return seconds(Clock::now() - start);
}

// One in-process run of the scene as BM_RigPhases times it: the activation alone.
double rigPhases(const standin::Scene &scene, const standin::RunSetup &setup) {
  auto host = std::make_unique<standin::Host>(scene);
  const Clock::time_point start = Clock::now();
  const standin::RunResult &run = host->activate(bench::pellion2Module(), setup);
  const double t = seconds(Clock::now() - start);
  if (!run.rejections.empty() || !run.faults.empty())
    throw std::runtime_error("the run had rejections or plug-in faults");
  return t;
}

void endToEnd(benchmark::State &state, Command command) {
  const int bones = static_cast<int>(state.range(0));
  const standin::Scene scene = bench::rigScene(bones);
  const standin::RunSetup setup = bench::rigSetup(false);
  std::vector<double> tool, rig, started, io;
  try {
    const SceneFiles &files = sceneFiles(bones);
    const std::vector<std::string> args = argumentsOf(command, files);
    const std::vector<std::string> help = {PELLION2_TOOL_PATH, "--help"};
    const fs::path &input = command == Command::RunLwsWritingLws ? files.lws : files.json;
    const fs::path floorOut = files.dir / "floor.out";
    // A plan warns of the rig's naming (exit 1); a run exits 0.
    const int expected = command == Command::Plan ? 1 : 0;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      const int status = spawnTool(args);
      const double t = seconds(Clock::now() - start);
      if (status != expected) {
        state.SkipWithError(("the tool exited with " + std::to_string(status)).c_str());
        return;
      }
      state.SetIterationTime(t);
      tool.push_back(t);
      rig.push_back(rigPhases(scene, setup));
      const Clock::time_point helpStart = Clock::now();
      if (spawnTool(help) != 0) {
        state.SkipWithError("pellion2 --help failed");
        return;
      }
      started.push_back(seconds(Clock::now() - helpStart));
      io.push_back(fileSystemFloor(
          input, floorOut, command == Command::RunLwsWritingLws ? fs::file_size(files.lwsOut) : 0));
    }
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  const double toolMs = median(tool) * 1e3;
  const double rigMs = median(rig) * 1e3;
  const double startMs = median(started) * 1e3, ioMs = median(io) * 1e3;
  state.counters["tool_ms"] = toolMs;
  state.counters["rig_ms"] = rigMs;
  const double limit = bones > 1024 ? 1.5 : 3.0;
  state.counters["ratio"] = rigMs > 0 ? toolMs / rigMs : 0.0;
  state.counters["limit"] = limit;
  state.counters["added_ms"] = toolMs - rigMs;
  state.counters["start_ms"] = startMs;
  state.counters["io_ms"] = ioMs;
  const double floorMs = rigMs + startMs + ioMs; // the tool that only starts, maps and writes
  state.counters["floor_ratio"] = rigMs > 0 ? floorMs / rigMs : 0.0;
  state.counters["left_ms"] = limit * rigMs - floorMs;
}

void BM_ToolRunJson(benchmark::State &state) {
  endToEnd(state, Command::RunJson);
}
void BM_ToolRunLwsWritingLws(benchmark::State &state) {
  endToEnd(state, Command::RunLwsWritingLws);
}
void BM_ToolPlan(benchmark::State &state) {
  endToEnd(state, Command::Plan);
}

BENCHMARK(BM_ToolRunJson)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(bench::ownMinTime<2>);
BENCHMARK(BM_ToolRunLwsWritingLws)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(bench::ownMinTime<2>);
BENCHMARK(BM_ToolPlan)
    ->Arg(1024)
    ->Arg(16383)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(bench::ownMinTime<2>);

} // namespace
