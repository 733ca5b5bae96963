// What the game binary holds: track "1" with its traffic, the autopilot driving, run as a player
// runs it (its own process, release build), with /proc/<pid>/status read every 10 ms.
// VmRSS_MiB is the highest reading while the game runs steadily: from half the run to nine tenths
// of it (loading is long over, and the last tenth holds the exit: an offscreen run reads its last
// frame back and encodes it as a PNG there, and then tears down). Anon_MiB and File_MiB split
// that reading into heap and other private memory, and mapped files (the driver's and other
// libraries' code). Now and then /proc/<pid>/smaps is read too, and the steady window's
// largest such reading splits the resident memory by mapping: Heap_MiB (the program break's
// heap), AnonMaps_MiB (other anonymous mappings: large blocks, the driver's buffers, thread
// arenas and stacks), DriverFiles_MiB (the GL driver's and its compiler's libraries, code and
// relocated data) and OtherFiles_MiB (every other mapped file, the game's binary included).
// Exit_MiB is the highest reading in the last tenth (the offscreen run's
// screenshot), VmHWM_MiB the highest the process reached (loading included). Headless runs a
// minute of game time; Render draws every frame at 1280x720 (in a window under X when DISPLAY is
// set, e.g. Xvfb; offscreen otherwise) for half a minute. The driver's share (llvmpipe's threads
// and tiles, its JIT code) is in the figures: run with LP_NUM_THREADS set to compare like with
// like.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Reading {
  long rssKiB = 0, hwmKiB = 0, anonKiB = 0, fileKiB = 0;
};

bool readStatus(pid_t pid, Reading& r) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  if (!in) return false;
  Reading now;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) now.rssKiB = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) now.hwmKiB = std::atol(line.c_str() + 6);
    if (line.rfind("RssAnon:", 0) == 0) now.anonKiB = std::atol(line.c_str() + 8);
    if (line.rfind("RssFile:", 0) == 0) now.fileKiB = std::atol(line.c_str() + 8);
  }
  if (now.rssKiB == 0) return false;  // gone, or a zombie
  r = now;
  return true;
}

// Resident KiB by kind of mapping (see the top).
struct Mappings {
  long heap = 0, anonMaps = 0, driverFiles = 0, otherFiles = 0;
  long total() const { return heap + anonMaps + driverFiles + otherFiles; }
};

bool readMappings(pid_t pid, Mappings& out) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  if (!in) return false;
  Mappings m;
  std::string name;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      // "start-end perms offset dev inode [path]": the path starts after the fifth field.
      std::istringstream fields(line);
      std::string skip;
      for (int i = 0; i < 5; ++i) fields >> skip;
      name.clear();  // an anonymous mapping has no path, and getline then leaves the string be
      std::getline(fields >> std::ws, name);
      continue;
    }
    if (line.rfind("Rss:", 0) != 0) continue;
    const long kib = std::atol(line.c_str() + 4);
    if (name == "[heap]")
      m.heap += kib;
    else if (name.empty() || name[0] == '[')
      m.anonMaps += kib;
    else if (name.find("libLLVM") != std::string::npos || name.find("_dri.so") != std::string::npos ||
             name.find("libgallium") != std::string::npos)
      m.driverFiles += kib;
    else
      m.otherFiles += kib;
  }
  if (m.total() == 0) return false;
  out = m;
  return true;
}

void runGame(benchmark::State& state, std::vector<std::string> extra) {
  const std::string store = "/tmp/nearmiss_memory_bench.db";
  // NM_BENCH_GAME names another build's game binary, to compare two builds run alternately.
  const char* game = std::getenv("NM_BENCH_GAME");
  std::vector<std::string> args = {game && *game ? game : NEARMISS_GAME_BINARY,
                                   "--content", NEARMISS_CONTENT_DIR, "--scene", "1", "--autopilot", "--seed", "1",
                                   "--store", store};
  args.insert(args.end(), extra.begin(), extra.end());
  Reading last, steady;
  Mappings steadyMaps;
  long exitKiB = 0;
  for (auto _ : state) {
    std::remove(store.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<std::pair<double, Reading>> readings;  // seconds since the start
    std::vector<std::pair<double, Mappings>> maps;
    double mapsAt = -1;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      if (readStatus(pid, last)) readings.emplace_back(t, last);
      // Reading smaps costs a millisecond or two: often in a short run, seldom in a long one.
      if (Mappings m; t - mapsAt >= std::max(0.02, t / 40) && readMappings(pid, m)) {
        maps.emplace_back(t, m);
        mapsAt = t;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double end = std::chrono::duration<double>(Clock::now() - start).count();
    steady = {};
    exitKiB = 0;
    for (const auto& [t, r] : readings) {
      if (t >= end * 0.9)
        exitKiB = std::max(exitKiB, r.rssKiB);
      else if (t >= end / 2 && r.rssKiB > steady.rssKiB)
        steady = r;
    }
    steadyMaps = {};
    for (const auto& [t, m] : maps)
      if (t >= end / 2 && t < end * 0.9 && m.total() > steadyMaps.total()) steadyMaps = m;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not run to its end");
      return;
    }
  }
  state.counters["VmRSS_MiB"] = static_cast<double>(steady.rssKiB) / 1024;
  state.counters["Anon_MiB"] = static_cast<double>(steady.anonKiB) / 1024;
  state.counters["File_MiB"] = static_cast<double>(steady.fileKiB) / 1024;
  state.counters["Heap_MiB"] = static_cast<double>(steadyMaps.heap) / 1024;
  state.counters["AnonMaps_MiB"] = static_cast<double>(steadyMaps.anonMaps) / 1024;
  state.counters["DriverFiles_MiB"] = static_cast<double>(steadyMaps.driverFiles) / 1024;
  state.counters["OtherFiles_MiB"] = static_cast<double>(steadyMaps.otherFiles) / 1024;
  state.counters["Exit_MiB"] = static_cast<double>(exitKiB) / 1024;
  state.counters["VmHWM_MiB"] = static_cast<double>(last.hwmKiB) / 1024;
}

void BM_TrackOneHeadless(benchmark::State& state) { runGame(state, {"--headless", "--frames", "3600"}); }
BENCHMARK(BM_TrackOneHeadless)->Unit(benchmark::kSecond)->Iterations(1);

void BM_TrackOneRender(benchmark::State& state) {
  if (std::getenv("DISPLAY"))
    runGame(state, {"--frames", "1800"});
  else
    runGame(state, {"--headless", "--frames", "1800", "--screenshot", "/tmp/nearmiss_memory_bench.png"});
  state.SetLabel(std::getenv("DISPLAY") ? "window" : "offscreen");
}
BENCHMARK(BM_TrackOneRender)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
