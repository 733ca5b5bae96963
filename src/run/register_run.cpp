/*
 * Makes the run's components known to the reflection layer, tying the string names used in content
 * and dumps to C++ members and button handlers. The codec for RoadPoolSlot is specialised ahead of
 * registerRunTypes because registering `randomParts` needs it. Registration happens on the first
 * call, and later calls return at once.
 */
#include "run/register_run.h"

#include "platform/data/reflect.h"
#include "platform/ui/text.h"
#include "run/main_scene_script.h"
#include "run/markers.h"
#include "run/part_script.h"

namespace nm {

// In content a pool slot is its segment template's resource path ("Road/straight"); a dump shows
// the segment the slot holds once the road is laid out, the template path before.
template <>
struct FieldCodec<RoadPoolSlot> {
  static constexpr const char* kind = "asset";
  static std::string read(RoadPoolSlot& v, const Json& j, LoadContext* ctx) {
    // A slot read again drops its parked segment, so write gives the newly read template and not
    // the old object.
    v.part = nullptr;
    return FieldCodec<Asset<Prefab>>::read(v.prefab, j, ctx);
  }
  static Json write(const RoadPoolSlot& v) {
    // A slot whose segment could not be created has a null part and still writes its template path
    // after the road is laid out.
    if (v.part) return writeObjectRef(v.part.get());
    return FieldCodec<Asset<Prefab>>::write(v.prefab);
  }
};

void registerRunTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  // The strings are the names content uses, so a C++ member can be renamed without touching them,
  // but changing a string breaks existing scenes. Some loaded values do not last: awake replaces
  // `currentVehicleIndex` from the store, and startFinish recomputes `gameTime` each frame. A
  // non-zero `startTime` is kept as the clock's origin.
  registerComponent<mainSceneScript>("mainSceneScript")
      .field("nextTrack", &mainSceneScript::nextTrack)
      .field("currentVhicle", &mainSceneScript::currentVhicle)
      .field("currentVehicleIndex", &mainSceneScript::currentVehicleIndex)
      .field("playerResps", &mainSceneScript::playerResps)
      .field("visibleParts", &mainSceneScript::visibleParts)
      .field("randomParts", &mainSceneScript::randomParts)
      .field("partLength", &mainSceneScript::partLength)
      .field("pauseMenu", &mainSceneScript::pauseMenu)
      .field("gameOverMenu", &mainSceneScript::gameOverMenu)
      .field("gameOverRewardText", &mainSceneScript::gameOverRewardText)
      .field("gameOverDistanceText", &mainSceneScript::gameOverDistanceText)
      .field("gameOverNewRecord", &mainSceneScript::gameOverNewRecord)
      .field("distanceText", &mainSceneScript::distanceText)
      .field("timeToWinText", &mainSceneScript::timeToWinText)
      .field("roundMoneyText", &mainSceneScript::roundMoneyText)
      .field("startTime", &mainSceneScript::startTime)
      .field("gameTime", &mainSceneScript::gameTime)
      .field("isLoose", &mainSceneScript::isLoose)
      .field("isStart", &mainSceneScript::isStart)
      .handler("OnPauseClick", &mainSceneScript::OnPauseClick)
      .handler("OnResumeClick", &mainSceneScript::OnResumeClick)
      .handler("OnGarageClick", &mainSceneScript::OnGarageClick)
      .handler("OnRestartClick", &mainSceneScript::OnRestartClick)
      .dumpExtra([](const mainSceneScript& m, Json& o) {
        // These two are private run state, reached through accessors and added to the dump without
        // becoming fields that content can set.
        o["distance"] = m.distanceDriven();
        o["oldMoney"] = m.oldMoneySnapshot();
      });
  // `isCollide` is live state too: setNextPart acts when it is true on the front segment and
  // clears it when the segment is parked.
  registerComponent<partScript>("partScript")
      .field("closedObject", &partScript::closedObject)
      .field("isCollide", &partScript::isCollide)
      .field("isVisible", &partScript::isVisible)
      .field("traffic", &partScript::traffic);
  registerComponent<checkPointScript>("checkPointScript").field("checkPoints", &checkPointScript::checkPoints);
  registerComponent<targetsScript>("targetsScript").field("targets", &targetsScript::targets);
  // Has no fields, but needs its name registered like the others.
  registerComponent<wayScript>("wayScript");
  registerComponent<waterScript>("waterScript");
}

}  // namespace nm
