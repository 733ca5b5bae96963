// The UI's share of a frame: a canvas of 200 buttons (image and label each) laid out, hit-tested
// and drawn into ImGui draw data, with the pointer moving over them; and the heap allocations a
// steady frame makes (should be 0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "alloc_counter.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace {

// The scene is built outside the timed loop, so only the two input calls and Engine::frame are
// measured.
void BM_UiFrameWith200Buttons(benchmark::State& state) {
  nm::Engine engine;
  engine.setScreenSize(1920, 1080);
  auto in = std::make_unique<nm::Input>();
  // The engine takes ownership of the input system below, so a plain pointer is kept for driving
  // it from the loop.
  nm::Input* input = in.get();
  engine.addSystem(std::move(in));
  engine.addSystem(std::make_unique<nm::ui::UiSystem>());
  nm::GameObject* canvas = engine.createObject("Canvas");
  canvas->addComponent<nm::ui::Canvas>().referenceResolution = {800, 480};
  int clicks = 0;
  for (int i = 0; i < 200; ++i) {
    nm::GameObject* b = engine.createObject("Button" + std::to_string(i), canvas);
    auto& r = b->addComponent<nm::ui::UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    // Ten columns and twenty rows: button 57 is in column 7, row 5, at (556, 125). The last one
    // ends at (786, 467), inside the 800 by 480 reference.
    r.anchoredPosition = {10.0f + (i % 10) * 78, 10.0f + (i / 10) * 23};
    r.sizeDelta = {74, 20};
    b->addComponent<nm::ui::Image>().cornerRadius = 4;
    b->addComponent<nm::ui::Button>().addListener([&clicks] { ++clicks; });
    nm::GameObject* l = engine.createObject("Label", b);
    auto& t = l->addComponent<nm::ui::Text>();
    char money[16];
    std::snprintf(money, sizeof money, "$%d", i * 125);
    t.text = money;
    t.fontSize = 12;
    t.alignment = nm::ui::TextAnchor::MiddleCenter;
  }
  // Ten frames run before the allocation count is read, so that first-frame setup does not count
  // against the steady state.
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
  int frame = 0;
  const uint64_t before = nm::bench::allocationCount();
  for (auto _ : state) {
    // Both axes wrap at the screen size: frame 300 puts the pointer at (180, 900).
    input->setMousePosition({static_cast<float>(frame * 7 % 1920), static_cast<float>(frame * 3 % 1080)});
    input->setMouseButton(0, frame % 2 == 0);
    ++frame;
    engine.frame(1.0 / 60);
  }
  // Taken before state.counters is filled, since adding entries to that map can allocate.
  const uint64_t allocs = nm::bench::allocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  state.counters["clicks"] = clicks;
}
BENCHMARK(BM_UiFrameWith200Buttons)->Unit(benchmark::kMicrosecond);

void BM_InputSample(benchmark::State& state) {
  nm::Input input;
  int i = 0;
  for (auto _ : state) {
    // Held for ten iterations, then released for ten: i from 0 to 9 gives true, 10 to 19 false.
    input.setKey("UpArrow", (i++ / 10) % 2 == 0);
    input.setMousePosition({static_cast<float>(i % 500), 10});
    input.sample(1.0f / 60);
    benchmark::DoNotOptimize(input.getAxis("Vertical"));
  }
}
BENCHMARK(BM_InputSample);

}  // namespace

BENCHMARK_MAIN();
