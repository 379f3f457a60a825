// The JSON scene reader on the rig of bench_rig.cpp written as a file, at 1,024 and 16,383
// bones: the time of loadSceneFile (items are bones), and "peak_mb", what reading the file
// adds to the resident memory of a process at its peak: measured once, in a child forked for
// it, with the free memory the benchmarks before it left given back to the system first and
// the peak reset to what the child holds then.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_scenes.h"
#include "host/standin.h"

namespace {

namespace fs = std::filesystem;

// The rig as a file in a temporary directory, removed at the end.
struct SceneFile {
  fs::path dir, path;
  explicit SceneFile(int bones) {
    std::string pattern = (fs::temp_directory_path() / "pellion2_bench_json_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary directory");
    dir = pattern;
    path = dir / "rig.json";
    std::ofstream out(path, std::ios::binary);
    out << standin::writeScene(bench::rigScene(bones));
    if (!out.flush())
      throw std::runtime_error("cannot write " + path.string());
  }
  ~SceneFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A line "Name:   N kB" of /proc/self/status, in bytes.
double statusBytes(const char *name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(name) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0)
      return std::stod(line.substr(key.size())) * 1024.0;
  return -1;
}

// Megabytes of resident memory loadSceneFile adds at its peak, or -1.
double peakMegabytes(const std::string &path) {
  int pipe[2];
  if (::pipe(pipe) != 0)
    return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::malloc_trim(0);
    double added = -1;
    const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
    if (clear >= 0 && ::write(clear, "5", 1) == 1) {
      const double before = statusBytes("VmRSS");
      const standin::Scene scene = standin::loadSceneFile(path);
      benchmark::DoNotOptimize(scene.items.data());
      added = (statusBytes("VmHWM") - before) / (1024.0 * 1024.0);
    }
    [[maybe_unused]] const auto written = ::write(pipe[1], &added, sizeof added);
    ::_exit(0);
  }
  ::close(pipe[1]);
  double added = -1;
  if (child < 0 || ::read(pipe[0], &added, sizeof added) != sizeof added)
    added = -1;
  ::close(pipe[0]);
  if (child > 0)
    ::waitpid(child, nullptr, 0);
  return added;
}

void BM_ReadJsonScene(benchmark::State &state) {
  const int bones = static_cast<int>(state.range(0));
  try {
    const SceneFile file(bones);
    state.counters["peak_mb"] = peakMegabytes(file.path.string());
    state.counters["bytes"] = static_cast<double>(fs::file_size(file.path));
    for (auto _ : state) {
      const standin::Scene scene = standin::loadSceneFile(file.path.string());
      benchmark::DoNotOptimize(scene.items.data());
    }
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  state.SetItemsProcessed(state.iterations() * bones);
}

BENCHMARK(BM_ReadJsonScene)->ArgName("bones")->Arg(1024)->Arg(16383)->Unit(benchmark::kMillisecond);

} // namespace
