// Frame time of a scene with 200 meshes (cars, trees, buildings, road) and a shadowed sun at
// 1280 x 720 offscreen, on whatever GL the machine has (Mesa's software renderer without a GPU).
// Frame times are reported as the median and percentiles of every iteration's wall time (the
// CPU's submission plus the wait for the picture), and allocations per frame at the malloc level.
// NEARMISS_BENCH_SHOT=file.png also writes the last frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_counter.h"

#include "platform/core/engine.h"
#include "platform/data/asset.h"
#include "platform/render/camera.h"
#include "platform/render/gl.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/register.h"
#include "platform/render/render_system.h"
#include "platform/render/screenshot.h"
#include "platform/render/shader.h"
#include "platform/render/static_batch.h"

namespace {

std::shared_ptr<nm::Material> material(const char* shader, nm::Color c) {
  std::string e;
  auto m = std::make_shared<nm::Material>(nm::Resources::load<nm::Shader>(shader, e));
  m->setColor("_Color", c);
  return m;
}

void addMesh(nm::Engine& engine, const char* gen, nm::Vec3 pos, nm::Vec3 size, int variant,
             std::vector<std::shared_ptr<nm::Material>> mats, nm::GameObject* parent = nullptr) {
  nm::GameObject* o = engine.createObject(gen);
  if (parent) o->setParent(parent, false);
  o->setPosition(pos);
  auto& f = o->addComponent<nm::MeshFilter>();
  f.generator = gen;
  f.size = size;
  f.variant = variant;
  f.seed = static_cast<int>(pos.z);
  if (std::string(gen) == "car") f.lodScreenSize = 0.05f;  // as every car template sets it
  o->addComponent<nm::MeshRenderer>().setMaterials(std::move(mats));
}

// With argument 1 the still meshes (road, trees, buildings) sit under one root with a
// StaticBatch; the cars stay on their own.
void BM_FrameWith200MeshesAndShadows(benchmark::State& state) {
  const bool batched = state.range(0) != 0;
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  std::string error;
  auto gl = nm::createOffscreenContext(1280, 720, error);
  if (!gl) {
    state.SkipWithError(error.c_str());
    return;
  }
  nm::registerRenderTypes();
  nm::Resources::setContentDir(NEARMISS_CONTENT_DIR);
  {
    nm::Engine engine;
    nm::RenderSystem* rs = nm::addRenderSystem(engine, *gl);
    rs->setMeasureGpu(true);
    rs->onQualityChanged(2);  // the top level: shadows on, full resolution
    auto asphalt = material("shaders/standard", {0.23f, 0.24f, 0.26f, 1});
    auto marking = material("shaders/standard", {0.9f, 0.9f, 0.88f, 1});
    auto grass = material("shaders/standard", {0.33f, 0.52f, 0.22f, 1});
    auto paint = material("shaders/carpaint", {0.8f, 0.1f, 0.08f, 1});
    auto glass = material("shaders/standard", {0.08f, 0.1f, 0.13f, 1});
    auto trim = material("shaders/standard", {0.09f, 0.09f, 0.1f, 1});
    auto lamp = material("shaders/selfillum", {0.9f, 0.9f, 0.85f, 1});
    auto bark = material("shaders/standard", {0.42f, 0.3f, 0.2f, 1});
    auto leaves = material("shaders/standard", {0.2f, 0.45f, 0.2f, 1});
    auto wall = material("shaders/standard", {0.78f, 0.72f, 0.62f, 1});
    int meshes = 0;
    nm::GameObject* still = batched ? engine.createObject("Still") : nullptr;
    for (int i = 0; i < 6; ++i, ++meshes)
      addMesh(engine, "road", {0, 0, i * 60.0f}, {3.6f, 1, 60}, 0, {asphalt, marking, grass}, still);
    for (int i = 0; i < 80; ++i, ++meshes)
      addMesh(engine, "car", {-5.4f + 3.6f * (i % 4), 0, 4.0f + i * 3.5f}, {1.8f, 1.45f, 4.5f}, i % 8,
              {paint, glass, trim, lamp, lamp});
    for (int i = 0; i < 90; ++i, ++meshes)
      addMesh(engine, "tree", {(i % 2 ? -1.0f : 1.0f) * (11.0f + i % 5), 0, i * 4.0f}, {1, 7, 1}, i % 2,
              {bark, leaves}, still);
    for (; meshes < 200; ++meshes)
      addMesh(engine, "building", {(meshes % 2 ? -1.0f : 1.0f) * 30.0f, 0, (meshes - 176) * 15.0f},
              {12, 20, 14}, 0, {wall, glass, trim}, still);
    if (still) still->addComponent<nm::StaticBatch>();
    nm::GameObject* sun = engine.createObject("Sun");
    sun->setEulerAngles({50, -35, 0});
    sun->addComponent<nm::Light>();
    nm::GameObject* cam = engine.createObject("Camera");
    cam->setTag("MainCamera");
    cam->setPosition({2, 4, -8});
    cam->setEulerAngles({10, -5, 0});
    cam->addComponent<nm::Camera>().farClipPlane = 500;
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);  // caches and the driver warmed up
    std::vector<double> ms, cpu;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    cpu.reserve(static_cast<size_t>(state.max_iterations));
    const uint64_t a0 = nm::bench::mainThreadAllocationCount(), all0 = nm::bench::allocationCount();
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.frame(1.0 / 60);
      glFinish();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpu.push_back(rs->stats().cpuFrameMs);
    }
    const double n = static_cast<double>(ms.size());
    state.counters["allocsPerFrame"] = static_cast<double>(nm::bench::mainThreadAllocationCount() - a0) / n;
    state.counters["allocsPerFrameAll"] = static_cast<double>(nm::bench::allocationCount() - all0) / n;
    auto pct = [](std::vector<double> v, double q) {
      std::sort(v.begin(), v.end());
      return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
    };
    state.counters["frameP50Ms"] = pct(ms, 0.5);
    state.counters["frameP90Ms"] = pct(ms, 0.9);
    state.counters["frameP99Ms"] = pct(ms, 0.99);
    state.counters["cpuP50Ms"] = pct(cpu, 0.5);
    state.counters["drawCalls"] = rs->stats().drawCalls;
    state.counters["shadowDraws"] = rs->stats().shadowDraws;
    state.counters["triangles"] = static_cast<double>(rs->stats().triangles);
    if (const char* shot = std::getenv("NEARMISS_BENCH_SHOT")) nm::writeScreenshot(*gl, shot);
  }
}
BENCHMARK(BM_FrameWith200MeshesAndShadows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

// A program of the vertex stage `vs` drawing plain white: the driver's own cost, and nothing else.
GLuint whiteProgram(const char* vs) {
  const char* fs = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  auto stage = [](GLenum kind, const char* text) {
    GLuint sh = glCreateShader(kind);
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    return sh;
  };
  GLuint program = glCreateProgram();
  glAttachShader(program, stage(GL_VERTEX_SHADER, vs));
  glAttachShader(program, stage(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(program);
  return program;
}

// Heap allocations the GL driver makes to draw a grid of `triangles` triangles `copies` times,
// as one instanced draw (last argument 1) or as that many plain draws (0), with a trivial shader
// into a small target: what a draw costs the driver's allocator, by size and by count. (Mesa's
// software renderer allocates for every draw, every instance of an instanced draw, and about
// every thousand indices of either.)
void BM_DriverAllocationsPerDraw(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const int triangles = static_cast<int>(state.range(0));
  const int copies = static_cast<int>(state.range(1));
  const bool instanced = state.range(2) != 0;
  std::string error;
  auto gl = nm::createOffscreenContext(64, 64, error);
  if (!gl) return state.SkipWithError(error.c_str());
  const char* vs = "#version 300 es\nlayout(location = 0) in vec3 p;\nuniform float shift;\nvoid main() {\n"
                   "  gl_Position = vec4(p.xy * 0.01 + (float(gl_InstanceID) + shift) * 0.001, 0.5, 1.0);\n}\n";
  GLuint program = whiteProgram(vs);
  const GLint shift = glGetUniformLocation(program, "shift");
  std::vector<float> verts;
  std::vector<uint32_t> indices;
  const int side = static_cast<int>(std::sqrt(triangles / 2.0)) + 1;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) verts.insert(verts.end(), {float(x), float(y), 0});
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint32_t a = static_cast<uint32_t>(y * (side + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(side) + 1;
      indices.insert(indices.end(), {a, c, b, b, c, c + 1});
    }
  indices.resize(static_cast<size_t>(triangles) * 3);
  GLuint vao, buffers[2];
  glGenVertexArrays(1, &vao);
  glGenBuffers(2, buffers);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
  glUseProgram(program);
  glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer());
  glViewport(0, 0, 64, 64);
  const GLsizei count = static_cast<GLsizei>(indices.size());
  auto draw = [&] {
    if (instanced) {
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, copies);
    } else {
      for (int k = 0; k < copies; ++k) {
        glUniform1f(shift, static_cast<float>(k));
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
      }
    }
    glFinish();
  };
  for (int i = 0; i < 3; ++i) draw();
  const uint64_t all0 = nm::bench::allocationCount();
  for (auto _ : state) draw();
  state.counters["allocsPerFrame"] =
      static_cast<double>(nm::bench::allocationCount() - all0) / static_cast<double>(state.iterations());
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
}
BENCHMARK(BM_DriverAllocationsPerDraw)
    ->ArgNames({"triangles", "copies", "instanced"})
    ->ArgsProduct({{2, 300, 1000, 3000, 10000, 30000}, {1}, {0}})
    ->ArgsProduct({{300}, {4, 16}, {0, 1}})
    ->Iterations(50);

// What the GL driver alone holds in memory: the process's resident set before and after making
// a 1280 x 720 offscreen context and drawing one triangle with a trivial shader for 100 frames
// (no content, no engine). Run it on its own (--benchmark_filter=DriverMemoryBaseline): a
// context made earlier in the same process would count as already there. Reports MiB: the
// increase of VmRSS, and of its file-backed part (the driver's libraries, its compiler's code
// included) and its anonymous part (heaps, threads' stacks, tiles, compiled code).
long statusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::strtol(line + n + 1, nullptr, 10);
  std::fclose(f);
  return kib;
}

void BM_DriverMemoryBaseline(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const long rss0 = statusKiB("VmRSS"), file0 = statusKiB("RssFile"), anon0 = statusKiB("RssAnon");
  for (auto _ : state) {
    std::string error;
    auto gl = nm::createOffscreenContext(1280, 720, error);
    if (!gl) return state.SkipWithError(error.c_str());
    const char* vs = "#version 300 es\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.5, 1.0); }\n";
    GLuint program = whiteProgram(vs);
    const float tri[] = {-1, -1, 1, -1, 0, 1};
    GLuint vao, buffer;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glUseProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer());
    glViewport(0, 0, 1280, 720);
    glEnable(GL_DEPTH_TEST);
    for (int i = 0; i < 100; ++i) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      gl->present();
      glFinish();
    }
    state.counters["rssMiB"] = static_cast<double>(statusKiB("VmRSS") - rss0) / 1024;
    state.counters["fileMiB"] = static_cast<double>(statusKiB("RssFile") - file0) / 1024;
    state.counters["anonMiB"] = static_cast<double>(statusKiB("RssAnon") - anon0) / 1024;
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
  }
}
BENCHMARK(BM_DriverMemoryBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
