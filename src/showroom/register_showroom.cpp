/*
 * Binds the showroom's component classes to text names, so that content can set their members and
 * call their click methods by name. Each registerComponent call opens a chain in which field and
 * handler pair one string with one member pointer. The string is independent of the C++ name:
 * renaming a member leaves its key as it was, while changing a string changes what content has to
 * say. ShowroomCar connects the others at run time, since its start method overwrites several
 * ChangeColors fields and the orbit target registered here.
 */
#include "showroom/register_showroom.h"

#include "platform/data/reflect.h"
#include "showroom/change_colors.h"
#include "showroom/cubemap_controller.h"
#include "showroom/cubemap_face.h"
#include "showroom/mouse_orbit_improved.h"
#include "showroom/post_processing.h"
#include "showroom/showroom_car.h"

namespace nm {

void registerShowroomTypes() {
  // The flag outlives the call, so a second call returns before it can register a type twice. It
  // is set ahead of the registrations, so a call made while they run returns as well. It is a
  // plain bool without a lock, so calls must not overlap on different threads.
  static bool done = false;
  if (done) return;
  done = true;
  // Several of these values are only starting points. Once ShowroomCar::start has a car with a
  // body renderer, it replaces paint1, paint2, illumMat and illumMat2 with the car's own material
  // copies, or with null for an empty slot. It also replaces carpaint, front1 and back1 if the
  // paint slot is filled, and defColor if there is a head lamp material.
  registerComponent<ChangeColors>("ChangeColors")
      .field("orbitCam", &ChangeColors::orbitCam)
      .field("illumMat", &ChangeColors::illumMat)
      .field("illumMat2", &ChangeColors::illumMat2)
      .field("min", &ChangeColors::min)
      .field("max", &ChangeColors::max)
      .field("defColor", &ChangeColors::defColor)
      .field("color1", &ChangeColors::color1)
      .field("color2", &ChangeColors::color2)
      .field("color3", &ChangeColors::color3)
      .field("color4", &ChangeColors::color4)
      .field("color5", &ChangeColors::color5)
      .field("color6", &ChangeColors::color6)
      .field("carpaint", &ChangeColors::carpaint)
      .field("paint1", &ChangeColors::paint1)
      .field("paint2", &ChangeColors::paint2)
      .field("paint3", &ChangeColors::paint3)
      .field("front1", &ChangeColors::front1)
      .field("back1", &ChangeColors::back1)
      .field("front2", &ChangeColors::front2)
      .field("back2", &ChangeColors::back2)
      .field("front3", &ChangeColors::front3)
      .field("back3", &ChangeColors::back3)
      .field("front4", &ChangeColors::front4)
      .field("back4", &ChangeColors::back4)
      .field("front5", &ChangeColors::front5)
      .field("back5", &ChangeColors::back5)
      .field("front6", &ChangeColors::front6)
      .field("back6", &ChangeColors::back6)
      .field("lerpColors", &ChangeColors::lerpColors)
      .handler("OnIllumAmountClick", &ChangeColors::OnIllumAmountClick)
      .handler("OnIllumColorClick", &ChangeColors::OnIllumColorClick)
      .handler("OnCarPaintClick", &ChangeColors::OnCarPaintClick)
      .dumpExtra([](const ChangeColors& c, Json& o) {
        const auto colour = [](const Color& k) { return Json::array({k.r, k.g, k.b, k.a}); };
        // Read from the live material, so it shows the colour in use at the moment of the dump,
        // next to the target below. Without a carpaint material the key is left out rather than
        // written as null.
        if (c.carpaint) o["paint"] = colour(c.carpaint->getColor("_Color"));
        o["targetPaint"] = colour(c.targetPaint());
        o["targetIllum"] = c.targetIllum();
      });
  // The target from content holds until ShowroomCar::start points it at a pivot above the car's
  // origin, 0.7 up by default. Without a created car or an orbit reference, the content's target
  // stays.
  registerComponent<MouseOrbitImproved>("MouseOrbitImproved")
      .field("target", &MouseOrbitImproved::target)
      .field("distance", &MouseOrbitImproved::distance)
      .field("xSpeed", &MouseOrbitImproved::xSpeed)
      .field("ySpeed", &MouseOrbitImproved::ySpeed)
      .field("yMinLimit", &MouseOrbitImproved::yMinLimit)
      .field("yMaxLimit", &MouseOrbitImproved::yMaxLimit)
      .field("distanceMin", &MouseOrbitImproved::distanceMin)
      .field("distanceMax", &MouseOrbitImproved::distanceMax);
  // ShowroomCar::start disables the controllers found inside the car it creates, so these settings
  // take effect on controllers placed elsewhere in the scene.
  registerComponent<CubemapController>("CubemapController")
      .field("stopUpdate", &CubemapController::stopUpdate)
      .field("cubemapSize", &CubemapController::cubemapSize)
      .field("refreshRate", &CubemapController::refreshRate)
      .field("farClip", &CubemapController::farClip)
      .field("nearClip", &CubemapController::nearClip)
      .field("renderingPath", &CubemapController::renderingPath)
      .field("colorSpace", &CubemapController::colorSpace)
      .field("cullingMask", &CubemapController::cullingMask)
      .field("shadowed", &CubemapController::shadowed)
      .field("blankCubemap", &CubemapController::blankCubemap)
      .field("antialiasingShader", &CubemapController::antialiasingShader)
      .field("encodeShader", &CubemapController::encodeShader)
      .field("cubeShader", &CubemapController::cubeShader)
      .field("quadShader", &CubemapController::quadShader)
      .field("blurShader", &CubemapController::blurShader)
      .field("shadowShader", &CubemapController::shadowShader)
      .field("minQualityLevel", &CubemapController::minQualityLevel);
  registerComponent<CubemapFace>("CubemapFace")
      .field("matCube", &CubemapFace::matCube)
      .field("matQuad", &CubemapFace::matQuad)
      .field("renderQuad", &CubemapFace::renderQuad)
      .field("renderBlurQuad", &CubemapFace::renderBlurQuad)
      .field("cube", &CubemapFace::cube)
      .field("offset", &CubemapFace::offset);
  // The sample count has no key because it is a compile-time constant that sizes the offset and
  // weight arrays.
  registerComponent<PostProcessing>("PostProcessing")
      .field("keyValue", &PostProcessing::keyValue)
      .field("adaptaionSpeed", &PostProcessing::adaptaionSpeed)
      .field("gammaValue", &PostProcessing::gammaValue)
      .field("offsetValue", &PostProcessing::offsetValue)
      .field("bloomScale", &PostProcessing::bloomScale)
      .field("bloomSize", &PostProcessing::bloomSize)
      .field("bloomThreshold", &PostProcessing::bloomThreshold)
      .field("shader", &PostProcessing::shader)
      .field("minQualityLevel", &PostProcessing::minQualityLevel);
  // The stage puts the car and its materials in place before the presets start on them.
  registerComponent<ShowroomCar>("ShowroomCar")
      .startOrder(-100)
      .field("colors", &ShowroomCar::colors)
      .field("orbit", &ShowroomCar::orbit)
      .field("paintSlot", &ShowroomCar::paintSlot)
      .field("trimSlot", &ShowroomCar::trimSlot)
      .field("headlightSlot", &ShowroomCar::headlightSlot)
      .field("taillightSlot", &ShowroomCar::taillightSlot)
      .field("glowSlot", &ShowroomCar::glowSlot)
      .field("rimSlot", &ShowroomCar::rimSlot)
      .field("lookHeight", &ShowroomCar::lookHeight)
      .field("backScene", &ShowroomCar::backScene)
      .handler("OnBackClick", &ShowroomCar::OnBackClick);
}

}  // namespace nm
