/*
 * Runs a button's click and converts its bindings to and from JSON. A binding keeps its handler as
 * a name, which click() looks up again in the target's reflection on every run, while bind() and
 * the codec's read() look it up beforehand to reject a name the target lacks. The click-sound hook
 * is one function shared by all buttons.
 */
#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/ui/text.h"

namespace nm::ui {
namespace {

ClickSoundHook& soundHook() {
  static ClickSoundHook h;
  return h;
}

const HandlerInfo* findHandler(const Component& c, std::string_view name) {
  const Reflection* r = reflectionOf(c);
  return r ? r->handler(name) : nullptr;
}

}  // namespace

void setClickSoundHook(ClickSoundHook hook) { soundHook() = std::move(hook); }

bool Button::bind(Component& target, std::string handler, std::optional<int> arg) {
  if (!findHandler(target, handler)) return false;
  onClick.push_back({&target, std::move(handler), arg});
  return true;
}

bool Button::clickable() const { return interactable && isActiveAndEnabled(); }

Text* Button::label() const {
  std::vector<Text*> texts;
  gameObject().getComponentsInChildren(texts);
  for (Text* t : texts)
    if (t->gameObject().activeInHierarchy()) return t;
  return nullptr;
}

void Button::click() {
  // A handler may deactivate this button or change the list; walk a stable copy of the count.
  const size_t n = onClick.size();
  // n keeps bindings appended by a handler out of this click; the size check covers removals. With
  // three bindings, a first handler that clears the list ends the loop at i = 1.
  for (size_t i = 0; i < n && i < onClick.size(); ++i) {
    const ButtonBinding& b = onClick[i];
    Component* target = b.target.get();
    if (!target) continue;
    if (const HandlerInfo* h = findHandler(*target, b.handler)) {
      // A binding without an argument passes 0.
      h->call(*target, b.arg.value_or(0));
    } else {
      logInfo("Button \"" + gameObject().path() + "\": no handler \"" + b.handler + "\"");
    }
  }
  for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
  if (soundHook()) soundHook()(*this);
}

}  // namespace nm::ui

namespace nm {

std::string FieldCodec<ui::ButtonBinding>::read(ui::ButtonBinding& b, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return "expected {\"target\", \"handler\", \"arg\"}, got " + jsonTypeName(j);
  for (auto& [k, v] : j.items())
    if (k != "target" && k != "handler" && k != "arg") return "/" + k + ": unknown binding field";
  if (!j.contains("handler") || !j["handler"].is_string()) return "a binding needs a \"handler\" (string)";
  if (!j.contains("target") || j["target"].is_null()) return "a binding needs a \"target\" object path";
  b.handler = j["handler"].get<std::string>();
  // Clears any argument b already held, so an absent or null "arg" reads as none.
  b.arg.reset();
  if (j.contains("arg") && !j["arg"].is_null()) {
    if (!j["arg"].is_number_integer()) return "/arg: expected an int, got " + jsonTypeName(j["arg"]);
    b.arg = j["arg"].get<int>();
  }
  // The first component that has the handler decides: if its argument rule doesn't match, that is
  // an error, even when a later component would fit.
  return readReference(j["target"], ctx, [&b](GameObject* o) -> std::string {
    for (size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->component(i);
      const Reflection* r = reflectionOf(*c);
      const HandlerInfo* h = r ? r->handler(b.handler) : nullptr;
      if (!h) continue;
      if (h->takesInt && !b.arg) return "handler \"" + b.handler + "\" takes an int: give \"arg\"";
      if (!h->takesInt && b.arg) return "handler \"" + b.handler + "\" takes no argument: remove \"arg\"";
      b.target = c;
      return {};
    }
    return "no component on \"" + o->path() + "\" has a handler \"" + b.handler + "\"";
  });
}

Json FieldCodec<ui::ButtonBinding>::write(const ui::ButtonBinding& b) {
  Component* c = b.target.get();
  Json j;
  j["target"] = writeObjectRef(c ? &c->gameObject() : nullptr);
  j["handler"] = b.handler;
  // An absent argument is written as null, which read() takes as none.
  j["arg"] = b.arg ? Json(*b.arg) : Json(nullptr);
  return j;
}

}  // namespace nm
