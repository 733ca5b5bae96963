/*
 * Draws the overlay's windows with ImGui from the engine's current state on each shown frame. The
 * tree runs before the inspector, so a click on a node changes the shared selection and the
 * inspector shows the new object in the same frame. A component field is read as JSON, passed
 * through a widget, and written back with setField only when the widget reports a change. Frame
 * times come in separately through recordFrame, into a ring that the stats window averages and
 * plots.
 */
#include "platform/ui/dev_overlay.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/data/content.h"
#include "platform/data/naming.h"
#include "platform/data/reflect.h"
#if NEARMISS_UI_HAS_STORE
#include "platform/store/store.h"
#endif

namespace nm::ui {
namespace {

const ImVec4 kDim(0.55f, 0.55f, 0.55f, 1);
const ImVec4 kError(1, 0.4f, 0.35f, 1);

std::string typeName(const Component& c) { return c.typeInfo() ? c.typeInfo()->name : "(unregistered)"; }

// One public field, edited in place. Answers an error text from the write, or "".
std::string editField(Component& c, const FieldInfo& f) {
  const Json v = f.write(c);
  const char* label = f.name.c_str();
  Json out;
  bool changed = false;
  // Both the field's kind and the value's JSON type must match, because get() throws on a type it
  // can't convert. A pair that doesn't match falls through to the text branch at the end.
  if (f.kind == "int" && v.is_number_integer()) {
    int i = v.get<int>();
    changed = ImGui::InputInt(label, &i);
    out = i;
  } else if (f.kind == "float" && v.is_number()) {
    float x = v.get<float>();
    changed = ImGui::DragFloat(label, &x, 0.05f);
    out = x;
  } else if (f.kind == "bool" && v.is_boolean()) {
    bool b = v.get<bool>();
    changed = ImGui::Checkbox(label, &b);
    out = b;
  } else if (f.kind == "string" && v.is_string()) {
    std::string s = v.get<std::string>();
    changed = ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue);
    out = s;
  } else if ((f.kind == "vector2" || f.kind == "vector3" || f.kind == "vector4" || f.kind == "color") &&
             v.is_array() && v.size() >= 2 && v.size() <= 4) {
    // ColorEdit4 reads and writes four floats whatever the array's size, so a three-number color
    // shows 0 in the last place. Only as many numbers go back as came in.
    float x[4] = {};
    for (size_t i = 0; i < v.size(); ++i) x[i] = v[i].get<float>();
    if (f.kind == "color") {
      changed = ImGui::ColorEdit4(label, x);
    } else if (v.size() == 2) {
      changed = ImGui::DragFloat2(label, x, 0.05f);
    } else if (v.size() == 3) {
      changed = ImGui::DragFloat3(label, x, 0.05f);
    } else {
      changed = ImGui::DragFloat4(label, x, 0.05f);
    }
    out = Json::array();
    for (size_t i = 0; i < v.size(); ++i) out.push_back(x[i]);
  } else {
    // Anything else as JSON text, written when Enter is pressed.
    std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The dump above replaces invalid UTF-8 instead of throwing. A text that doesn't parse returns
    // early and leaves the component untouched.
    if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) {
      // The same reader as content files: bounded depth, numbers in range.
      std::string why;
      if (!parseJsonText(s, f.name, out, why)) return why;
      changed = true;
    }
  }
  if (!changed) return {};
  const std::string e = setField(c, f.name, out);
  return e.empty() ? e : f.name + ": " + e;
}

}  // namespace

// Counters and timings share one list, shown in the order added. Nothing removes an entry, so
// whatever the function captures must live as long as the overlay draws.
void DevOverlay::addCounter(std::string name, std::function<double()> value) {
  timings_.push_back({std::move(name), std::move(value), true});
}

void DevOverlay::addTiming(std::string name, std::function<double()> ms) {
  timings_.push_back({std::move(name), std::move(ms), false});
}

// Overwrites the oldest slot once the ring is full: with 120 slots, the 121st frame goes into slot
// 0. recorded_ stops at 120 and tells how many slots hold real figures.
void DevOverlay::recordFrame(float frameSeconds, double stepsMs) {
  frameMs_[historyPos_] = frameSeconds * 1000.0f;
  historyPos_ = (historyPos_ + 1) % kHistory;
  if (recorded_ < kHistory) ++recorded_;
  stepsMs_ = stepsMs;
}

GameObject* DevOverlay::selected() const { return selected_.get(); }
void DevOverlay::select(GameObject* o) { selected_ = o; }

void DevOverlay::draw(Engine& engine) {
  if (!shown()) return;
  drawStats(engine);
  drawTree(engine);
  drawInspector();
  drawStore();
}

void DevOverlay::drawStats(Engine& engine) {
  // FirstUseEver applies only when ImGui has no saved placement for the window, so one the user
  // has moved stays where it is.
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(300, 190), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Frame (F1 hides)")) {
    // Until the ring is full the filled slots are the first n, so the sum leaves out the empty
    // ones. With no frame recorded the average is 0, and the fps division is skipped.
    const int n = std::min(recorded_, kHistory);
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += frameMs_[i];
    const float avg = n > 0 ? sum / n : 0.0f;
    ImGui::Text("scene \"%s\" (index %d)", engine.activeSceneName().c_str(), engine.activeSceneIndex());
    ImGui::Text("frame %.2f ms avg (%.0f fps)", avg, avg > 0 ? 1000.0f / avg : 0.0f);
    // historyPos_ is the next slot to write, so as the plot's offset it puts the oldest frame at
    // the left: after 125 frames it is 5, and slot 5 holds frame 6. The scale's top is 40 ms or
    // twice the average, whichever is larger.
    ImGui::PlotLines("##frames", frameMs_, kHistory, historyPos_, nullptr, 0, std::max(40.0f, avg * 2),
                     ImVec2(-1, 40));
    ImGui::Text("input to render: %.2f ms", stepsMs_);
    for (auto& t : timings_) {
      const double v = t.ms ? t.ms() : 0.0;
      if (t.count)
        ImGui::Text("%s: %.0f", t.name.c_str(), v);
      else
        ImGui::Text("%s: %.2f ms", t.name.c_str(), v);
    }
    ImGui::Text("game clock %.2f s, frame %llu", engine.clock().time(),
                static_cast<unsigned long long>(engine.clock().frameCount()));
    float scale = engine.clock().timeScale();
    if (ImGui::SliderFloat("time scale", &scale, 0, 2)) engine.clock().setTimeScale(scale);
  }
  // ImGui wants End() after Begin() even when Begin() returned false, so it stands outside the if.
  ImGui::End();
}

void DevOverlay::drawTree(Engine& engine) {
  ImGui::SetNextWindowPos(ImVec2(10, 210), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(300, 420), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Scene")) {
    for (size_t i = 0; i < engine.rootCount(); ++i)
      if (GameObject* o = engine.rootObject(i); o && !o->destroyed()) drawNode(*o);
  }
  ImGui::End();
}

// Draws one object and calls itself for its children while the node is open. The rows share the
// label "node"; the object's address pushed as the id keeps their open states apart.
void DevOverlay::drawNode(GameObject& o) {
  ImGui::PushID(&o);
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, kDim);
  // The id beside the name tells apart objects made from one template, as the dump does.
  const bool open = ImGui::TreeNodeEx("node", flags, "%s  #%llu", o.name().c_str(),
                                      static_cast<unsigned long long>(objectId(o)));
  // Push and pop hang on the same test and must stay paired.
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
    selected_ = &o;
    editError_.clear();
  }
  // ImGui reports a leaf as open, so TreePop() runs for it too, with no children to draw.
  if (open) {
    for (size_t i = 0; i < o.childCount(); ++i)
      if (GameObject* c = o.child(i); c && !c->destroyed()) drawNode(*c);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void DevOverlay::drawInspector() {
  GameObject* o = selected_.get();
  ImGui::SetNextWindowPos(ImVec2(320, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(380, 620), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Inspector")) {
    if (!o) {
      ImGui::TextDisabled("select an object in the scene tree");
    } else {
      bool active = o->activeSelf();
      if (ImGui::Checkbox("active", &active)) o->setActive(active);
      ImGui::SameLine();
      ImGui::Text("%s#%llu  tag \"%s\"  layer %d", o->path().c_str(), static_cast<unsigned long long>(objectId(*o)),
                  o->tag().c_str(), o->layer());
      // DragFloat3 gets the address of x and edits three floats in a row, so it relies on Vec3
      // holding x, y and z next to each other.
      Vec3 p = o->localPosition(), e = o->localEulerAngles(), s = o->localScale();
      if (ImGui::DragFloat3("position", &p.x, 0.05f)) o->setLocalPosition(p);
      if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) o->setLocalEulerAngles(e);
      if (ImGui::DragFloat3("scale", &s.x, 0.01f)) o->setLocalScale(s);
      for (size_t i = 0; i < o->componentCount(); ++i) {
        Component& c = *o->component(i);
        // Two components of one type have the same header and field labels; the address as id
        // keeps their widgets apart.
        ImGui::PushID(&c);
        bool enabled = c.enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) c.setEnabled(enabled);
        ImGui::SameLine();
        if (ImGui::CollapsingHeader(typeName(c).c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
          if (const Reflection* r = reflectionOf(c)) {
            // An error stays on display until a later one replaces it or a click in the tree
            // clears it.
            for (const FieldInfo& f : r->fields)
              if (std::string err = editField(c, f); !err.empty()) editError_ = err;
          }
        }
        ImGui::PopID();
      }
      if (!editError_.empty()) ImGui::TextColored(kError, "%s", editError_.c_str());
    }
  }
  ImGui::End();
}

void DevOverlay::drawStore() {
  ImGui::SetNextWindowPos(ImVec2(710, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(260, 300), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Save store")) {
#if NEARMISS_UI_HAS_STORE
    if (!store_) {
      ImGui::TextDisabled("no store");
    } else {
      ImGui::TextDisabled("%s%s", store_->path().c_str(), store_->inMemoryOnly() ? " (in memory only)" : "");
      if (ImGui::BeginTable("prefs", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders)) {
        ImGui::TableSetupColumn("key");
        ImGui::TableSetupColumn("type");
        ImGui::TableSetupColumn("value");
        ImGui::TableHeadersRow();
        for (const Store::Entry& e : store_->entries()) {
          ImGui::TableNextRow();
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(e.key.c_str());
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(e.isFloat ? "float" : "int");
          ImGui::TableNextColumn();
          if (e.isFloat) {
            // Seven significant digits hide the noise of a float widened to double: 0.1f prints as
            // 0.1, not 0.10000000149.
            ImGui::Text("%.7g", e.value);
          } else {
            ImGui::Text("%lld", static_cast<long long>(e.value));
          }
        }
        // EndTable() may follow only a BeginTable() that returned true, unlike End() for a window.
        ImGui::EndTable();
      }
    }
#else
    ImGui::TextDisabled("this build has no save store");
#endif
  }
  ImGui::End();
}

}  // namespace nm::ui
