// A whole project rigged in one call: the built pellion2 on a folder of generated Layout
// scenes (objects of 20 to 200 bones, the rig of bench_rig.cpp at those sizes), every scene
// written below --lws-dir, with --jobs 1, 2 and one a core. Reported: scenes per second, the
// speed-up over --jobs 1 of the same project (speedup) and that per job (per_core, the goal
// being 0.8 and more up to the machine's cores), and the peak resident memory of the largest
// process of the call (peak_rss_mb: the tool that runs the scenes or one scene's run), at two
// project sizes, so that memory that grew with the number of scenes would show.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_scenes.h"
#include "host/standin.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The bones of the project's scene number i: 20 to 200, spread over the whole range.
int bonesOf(int i) {
  return 20 + (i * 37) % 181;
}

// A project of `scenes` scenes in Scenes/ (a tenth of them a folder deeper), made once for
// the program and removed at its exit.
const fs::path &project(int scenes) {
  struct Made {
    std::map<int, fs::path> dirs;
    ~Made() {
      std::error_code ec;
      for (const auto &[count, dir] : dirs)
        fs::remove_all(dir, ec);
    }
  };
  static Made made;
  const auto at = made.dirs.find(scenes);
  if (at != made.dirs.end())
    return at->second;
  std::string pattern = (fs::temp_directory_path() / "pellion2_bench_project_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  const fs::path dir = pattern;
  std::map<int, std::string> texts; // one text a size
  for (int i = 0; i < scenes; ++i) {
    const int bones = bonesOf(i);
    auto text = texts.find(bones);
    if (text == texts.end())
      text = texts.emplace(bones, standin::writeNewLws(bench::rigScene(bones), dir.string())).first;
    const fs::path folder = dir / "Scenes" / (i % 10 == 9 ? "shots" : "");
    fs::create_directories(folder);
    std::ofstream out(folder / ("scene_" + std::to_string(i) + ".lws"), std::ios::binary);
    out << text->second;
    if (!out.flush())
      throw std::runtime_error("cannot write the project's scenes");
  }
  return made.dirs.emplace(scenes, dir).first->second;
}

unsigned cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1u;
}

struct Call {
  int status = -1;
  double seconds = 0;
  long peakKb = 0; // of the largest process of the call
};

// The tool on the project to its exit, its output to /dev/null.
Call rigProject(const fs::path &dir, int jobs) {
  const std::string out = (dir / "Rigged").string();
  // The options of rigSetup(false): every one on but processSkelegons and insertGoalBones.
  const std::vector<std::string> args = {PELLION2_TOOL_PATH,
                                         "run",
                                         (dir / "Scenes").string(),
                                         "--lws-dir",
                                         out,
                                         "--jobs",
                                         std::to_string(jobs),
                                         "--set",
                                         "processSkelegons=0",
                                         "--set",
                                         "insertGoalBones=0"};
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Call call;
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return call;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid)
    return call;
  call.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  call.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  call.peakKb = usage.ru_maxrss;
  return call;
}

// The time of --jobs 1 on each project size, for the speed-ups of the runs after it.
std::map<int, double> &oneJobSeconds() {
  static std::map<int, double> seconds;
  return seconds;
}

void BM_RigProject(benchmark::State &state) {
  const int scenes = static_cast<int>(state.range(0));
  const int jobs =
      state.range(1) > 0 ? static_cast<int>(state.range(1)) : static_cast<int>(cores());
  double total = 0;
  long peakKb = 0;
  try {
    const fs::path &dir = project(scenes);
    for (auto _ : state) {
      const Call call = rigProject(dir, jobs);
      if (call.status != 0) {
        state.SkipWithError(("the tool exited with " + std::to_string(call.status)).c_str());
        return;
      }
      state.SetIterationTime(call.seconds);
      total += call.seconds;
      peakKb = std::max(peakKb, call.peakKb);
    }
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  const double perCall = total / static_cast<double>(state.iterations());
  if (jobs == 1)
    oneJobSeconds()[scenes] = perCall;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * scenes);
  state.counters["jobs"] = jobs;
  state.counters["scenes_per_s"] = scenes / perCall;
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
  const auto one = oneJobSeconds().find(scenes);
  if (one != oneJobSeconds().end()) {
    state.counters["speedup"] = one->second / perCall;
    state.counters["per_core"] = one->second / perCall / jobs;
  }
}

// jobs 0: one a core the benchmark may run on (taskset narrows it).
BENCHMARK(BM_RigProject)
    ->ArgNames({"scenes", "jobs"})
    ->Args({250, 1})
    ->Args({250, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({1000, 4})
    ->Args({1000, 8})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
