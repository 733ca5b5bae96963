// The road pool half of the run controller: the initial layout and the recycling step.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "run/main_scene_script.h"
#include "run/part_script.h"

namespace nm {

partScript* mainSceneScript::partOf(const Ref<GameObject>& part) {
  GameObject* o = part.get();
  return o ? o->getComponent<partScript>() : nullptr;
}

GameObject* mainSceneScript::makePart(const RoadPoolSlot& slot, Vec3 position, Quat rotation) {
  if (!slot.prefab) {
    logInfo("mainSceneScript on \"" + gameObject().path() + "\": a randomParts entry names no segment template");
    return nullptr;
  }
  GameObject* part = engine().instantiate(*slot.prefab, position, rotation);
  if (part && !part->getComponent<partScript>())
    logInfo("mainSceneScript on \"" + gameObject().path() + "\": the segment template \"" + slot.prefab.path +
            "\" has no partScript; the road cannot go on past it");
  return part;
}

// Three segments along z around the first spawn point (behind it, at it, ahead of it), then one
// parked instance of every template, which from here on stand in the templates' place.
void mainSceneScript::layOutRoad() {
  const std::string where = "mainSceneScript on \"" + gameObject().path() + "\": ";
  GameObject* spawn = playerResps.empty() ? nullptr : playerResps[0].get();
  if (!spawn) {
    logInfo(where + "playerResps has no first spawn point; no road is laid out");
    return;
  }
  if (randomParts.empty()) {
    reportContentError(where + "randomParts lists no segment template; no road is laid out");
    return;
  }
  if (!(partLength > 0)) {
    reportContentError(where + "partLength must be more than 0 metres, not " + std::to_string(partLength));
    return;
  }
  if (visibleParts.size() != 3) {
    logInfo(where + "visibleParts has " + std::to_string(visibleParts.size()) + " entries instead of 3; using 3");
    visibleParts.resize(3);
  }
  Random& random = engine().random();
  const int n = static_cast<int>(randomParts.size());
  const Vec3 s = spawn->position();
  const Quat q = spawn->rotation();
  const float length = partLength;

  const int a = random.range(0, n);
  visibleParts[0] = makePart(randomParts[a], {s.x, s.y, s.z - length}, q);
  visibleParts[1] = makePart(randomParts[0], s, q);
  const int b = random.range(0, n);
  visibleParts[2] = makePart(randomParts[b], {s.x, s.y, s.z + length}, q);
  for (auto& v : visibleParts)
    if (partScript* p = partOf(v)) p->isVisible = true;

  const Quat own = gameObject().rotation();
  for (auto& slot : randomParts) slot.part = makePart(slot, kParking, own);

  roadReady_ = true;
  for (auto& v : visibleParts) roadReady_ = roadReady_ && partOf(v);
  for (auto& slot : randomParts) roadReady_ = roadReady_ && partOf(slot.part);
}

// Once the car has entered the front segment: the rear one is parked, a random pool segment is
// placed one length beyond the segment just entered, and the parked one takes its pool slot.
void mainSceneScript::setNextPart() {
  // Scripted writes may change the lists at any time: the step never indexes past them.
  if (!roadReady_ || visibleParts.size() != 3 || randomParts.empty() || playerResps.empty()) return;
  partScript* front = partOf(visibleParts[2]);
  if (!front || !front->isCollide) return;
  // Segments are never destroyed during a run; should one be, the road stops where it is.
  GameObject* spawn = playerResps[0].get();
  partScript* rear = partOf(visibleParts[0]);
  partScript* middle = partOf(visibleParts[1]);
  if (!spawn || !rear || !middle) return;

  Ref<GameObject> parked = visibleParts[0];
  rear->isVisible = false;
  tempPart = parked;
  parked->setPosition(kParking);
  rear->isCollide = false;
  rear->showClosedObject(false);

  visibleParts[0] = visibleParts[1];
  visibleParts[1] = visibleParts[2];

  const int c = engine().random().range(0, static_cast<int>(randomParts.size()));
  Ref<GameObject> next = randomParts[c].part;
  partScript* placed = partOf(next);
  const Vec3 entered = visibleParts[1]->position();
  if (placed) {
    next->setPosition({entered.x, entered.y, entered.z + partLength});
    next->setRotation(spawn->rotation());
    placed->isVisible = true;
  }
  visibleParts[2] = next;
  front->isVisible = false;   // now the middle segment
  middle->isVisible = false;  // now the rear segment
  randomParts[c].part = parked;
  middle->showClosedObject(true);
  if (!placed) roadReady_ = false;
}

}  // namespace nm
