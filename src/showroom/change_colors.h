#pragma once
// The showroom's paint and illumination presets: every frame the car's paint and the colour and
// strength of its lit parts blend toward their targets; GUI buttons step the targets through the
// preset tables, and holding the right mouse button (or dragging a finger) lets the orbit camera
// turn the view.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/data/asset.h"
#include "platform/render/material.h"

namespace nm {

class MouseOrbitImproved;

// Two colours are equal when the squared distance of their four channels is below about 1e-10.
bool colorsEqual(const Color& a, const Color& b);

class ChangeColors : public Component {
 public:
  Ref<MouseOrbitImproved> orbitCam;
  Asset<Material> illumMat;
  Asset<Material> illumMat2;
  float min = 1.2f;
  float max = 2;
  Color defColor{0, 0, 0, 0};
  Color color1{0, 0, 0, 0}, color2{0, 0, 0, 0}, color3{0, 0, 0, 0}, color4{0, 0, 0, 0}, color5{0, 0, 0, 0},
      color6{0, 0, 0, 0};
  Asset<Material> carpaint;
  Asset<Material> paint1, paint2, paint3;
  Color front1{0, 0, 0, 0}, back1{0, 0, 0, 0}, front2{0, 0, 0, 0}, back2{0, 0, 0, 0}, front3{0, 0, 0, 0},
      back3{0, 0, 0, 0}, front4{0, 0, 0, 0}, back4{0, 0, 0, 0}, front5{0, 0, 0, 0}, back5{0, 0, 0, 0},
      front6{0, 0, 0, 0}, back6{0, 0, 0, 0};
  bool lerpColors = false;

  void start() override;
  void update() override;
  void onGUI() override;

  // The three buttons' actions, also bound as handlers for retained buttons.
  void OnIllumAmountClick();
  void OnIllumColorClick();
  void OnCarPaintClick();

  // ---- Read by tests and the dump
  Color targetPaint() const { return colorPaint; }
  Color targetBackPaint() const { return backcolorPaint; }
  float targetIllum() const { return curIllum; }
  Color targetIllumColor() const { return color; }
  Color targetIllumColor2() const { return color2nd; }

 private:
  void chooseIllumTargets();

  Color colorPaint{0, 0, 0, 0};
  Color backcolorPaint{0, 0, 0, 0};
  float curIllum = 1.8f;
  Color color{0, 0, 0, 0};
  Color color2nd{0, 0, 0, 0};
};

}  // namespace nm
