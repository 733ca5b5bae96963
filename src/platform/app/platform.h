#pragma once
// The engine areas a run is made of, wired together for one run: systems added to the engine,
// component types registered, and the hooks the main loop needs (events, presenting, the
// picture, scripted input). modules.cpp is the one place that knows every area.
#include <functional>
#include <memory>
#include <string>

#include "platform/app/options.h"
#include "platform/app/script.h"
#include "platform/core/engine.h"

namespace nm {

struct Platform {
  // Pumps window events; answers false when the player closed the window.
  std::function<bool()> pollEvents;
  // Shows the frame (windowed); nothing headless.
  std::function<void()> present;
  // Answers whether rendering should be skipped (a minimised window).
  std::function<bool()> minimised;
  // Writes the last rendered frame as a PNG; answers an error text, empty when fine.
  std::function<std::string(const std::string& file)> screenshot;
  // Writes what was heard as a WAV (headless); answers an error text.
  std::function<std::string(const std::string& file)> audioOut;
  ScriptTarget script;
  // The render context, kept until the engine and its systems are gone.
  std::shared_ptr<void> context;
  // Releases what the areas hold, in the right order, before the engine goes.
  std::vector<std::function<void()>> shutdown;
};

// Registers every component type and resource loader (idempotent).
void registerAllTypes();

// Adds the systems for a run; answers an error text when a required device cannot be had.
std::string buildPlatform(Engine& engine, const RunOptions& options, Platform& out);

}  // namespace nm
