#pragma once
// The developer overlay (F1): the scene tree, the selected object's transform and its
// components' public fields, live and editable; frame timings and the timings that other systems
// report; the save store's contents. Off by default. It is never drawn while suppressed: the app
// suppresses it for screenshots.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/handle.h"

namespace nm {
class Engine;
class GameObject;
class Store;
}  // namespace nm

namespace nm::ui {

class DevOverlay {
 public:
  bool visible() const { return visible_; }
  void setVisible(bool on) { visible_ = on; }
  void toggle() { visible_ = !visible_; }
  // While suppressed the overlay is not drawn and takes no input, whatever visible() says.
  void setSuppressed(bool on) { suppressed_ = on; }
  bool suppressed() const { return suppressed_; }
  bool shown() const { return visible_ && !suppressed_; }

  // The store whose entries are listed (may be null; must outlive the overlay or be reset).
  void setStore(const Store* store) { store_ = store; }
  // A named timing in milliseconds, read once per frame while shown (physics, rendering...).
  void addTiming(std::string name, std::function<double()> milliseconds);
  // A named count (draw calls, awake bodies), read likewise.
  void addCounter(std::string name, std::function<double()> value);

  // Records this frame's figures (always, so the history is ready when the overlay opens).
  void recordFrame(float frameSeconds, double stepsMilliseconds);
  // Draws the windows; inside the UI's ImGui frame.
  void draw(Engine& engine);

  GameObject* selected() const;
  void select(GameObject* o);

 private:
  void drawStats(Engine& engine);
  void drawTree(Engine& engine);
  void drawNode(GameObject& o);
  void drawInspector();
  void drawStore();

  struct Timing {
    std::string name;
    std::function<double()> ms;
    bool count = false;  // a plain number, not milliseconds
  };
  bool visible_ = false;
  bool suppressed_ = false;
  const Store* store_ = nullptr;
  std::vector<Timing> timings_;
  static constexpr int kHistory = 120;
  float frameMs_[kHistory] = {};
  int historyPos_ = 0;
  int recorded_ = 0;
  double stepsMs_ = 0;
  Ref<GameObject> selected_;
  std::string editError_;
};

}  // namespace nm::ui
