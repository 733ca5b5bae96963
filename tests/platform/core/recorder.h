#pragma once
// A component that writes every step it gets into a shared log, for order tests.
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace nm::test {

struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  std::string label;
  Recorder(std::vector<std::string>* l, std::string name) : log(l), label(std::move(name)) {}
  void note(const char* step) { log->push_back(label + "." + step); }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void fixedUpdate() override { note("fixed"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void onGUI() override { note("gui"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

}  // namespace nm::test
