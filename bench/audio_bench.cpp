// Mixing cost of one 60 Hz frame on the loopback device: N looping 3D sources on moving objects
// (the traffic's engines), a moving listener, pitch changed every frame. The time is a whole
// engine frame, which for this scene is almost all audio: settings sent to the device and 735
// samples mixed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "alloc_counter.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"

namespace {

std::shared_ptr<nm::AudioClip> engineTone() {
  std::vector<int16_t> s(44100);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 110 * i / 44100.0) + 3000 * std::sin(2 * M_PI * 330 * i / 44100.0));
  return std::make_shared<nm::AudioClip>(std::move(s), 1, 44100, "engine");
}

void BM_MixFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  nm::Engine engine;
  nm::AudioSettings settings;
  settings.headless = true;
  nm::addAudioSystem(engine, settings);
  nm::GameObject* camera = engine.createObject("Camera");
  camera->setTag("MainCamera");
  auto clip = engineTone();
  std::vector<nm::GameObject*> cars;
  std::vector<nm::AudioSource*> sounds;
  for (int i = 0; i < count; ++i) {
    nm::GameObject* car = engine.createObject("Car");
    car->setPosition(nm::Vec3((i % 4) * 3.5f - 5, 0, 10.0f * i));
    auto& s = car->addComponent<nm::AudioSource>();
    s.clip = nm::Asset<nm::AudioClip>{"engine", clip};
    s.loop = true;
    s.minDistance = 5;
    s.play();
    cars.push_back(car);
    sounds.push_back(&s);
  }
  engine.frame(1.0 / 60);
  double t = 0;
  const uint64_t allocationsBefore = nm::bench::allocationCount();
  for (auto _ : state) {
    t += 1.0 / 60;
    camera->setPosition(nm::Vec3(0, 2, static_cast<float>(30 * t)));
    for (int i = 0; i < count; ++i) {
      cars[i]->translate(nm::Vec3(0, 0, 0.4f), nm::Space::World);
      sounds[i]->pitch = 0.6f + 0.4f * static_cast<float>(std::sin(t + i));
    }
    engine.frame(1.0 / 60);
  }
  state.counters["voices"] = count;
  state.counters["allocs/frame"] = static_cast<double>(nm::bench::allocationCount() - allocationsBefore) /
                                   static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixFrame)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
