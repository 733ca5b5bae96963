// A process whose first sound device is the loopback one (headless runs, tests) must not reach
// for the desktop's sound server: no PulseAudio connection, no threads of its client library.
#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_device.h"

namespace nm {
namespace {

// Whether a shared library whose file name contains `part` is mapped into this process.
bool libraryLoaded(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  DIR* d = opendir("/proc/self/task");
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  closedir(d);
  return names;
}

TEST(AudioBackend, LoopbackFirstStartsNoSoundServerClientAndNeverOpensTheCard) {
  AudioDeviceOptions loop;
  loop.loopback = true;
  AudioDevice first(loop);
  ASSERT_EQ(first.kind(), AudioDevice::Kind::Loopback);
  // OpenAL loads the PulseAudio client only to probe or use the sound server; its main loop runs
  // on a thread it names "threaded-ml".
  EXPECT_FALSE(libraryLoaded("libpulse"));
  for (const std::string& name : threadNames()) EXPECT_NE(name, "threaded-ml");

  // A later request for the sound card in the same process gets the loopback device: OpenAL
  // has been limited to its null backend, whose "output" would only mix into nothing in real time.
  AudioDevice second(AudioDeviceOptions{});
  EXPECT_EQ(second.kind(), AudioDevice::Kind::Loopback);
}

}  // namespace
}  // namespace nm
