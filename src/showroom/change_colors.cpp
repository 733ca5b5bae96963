/*
 * Blends the showroom car's materials toward target colours and strengths each frame. The button
 * handlers only change targets or the lerpColors switch; update does the visible work, reading
 * each current value back from its material and moving it by a step scaled with the frame time.
 * The materials therefore hold the state of the blend, and the preset stepping compares their live
 * colours with the presets to see when a colour has arrived.
 */
#include "showroom/change_colors.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/gui.h"
#include "showroom/mouse_orbit_improved.h"

namespace nm {

namespace {

Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

}  // namespace

bool colorsEqual(const Color& a, const Color& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

void ChangeColors::start() {
  colorPaint = front1;
  backcolorPaint = back1;
  curIllum = 1.8f;
}

// While cycling is on, the targets move on only when illumMat's live colour has reached a preset;
// between presets no row matches and they stay as they are. Without cycling both return to
// defColor.
void ChangeColors::chooseIllumTargets() {
  if (!lerpColors) {
    color = color2nd = defColor;
    return;
  }
  if (!illumMat) return;
  const Color now = illumMat->getColor("_IllumColor");
  struct Row {
    const Color* a;
    const Color* b;
    const Color* next;
    const Color* next2;
  };
  // Each row reads: colour reached, alternative start, next target for illumMat, next target for
  // illumMat2. The second material runs two presets ahead of the first, so reaching color1 sends
  // them to color2 and color4. defColor counts as color1, which lets the cycle start from the
  // resting colour.
  const Row rows[] = {{&color1, &defColor, &color2, &color4}, {&color2, nullptr, &color3, &color5},
                      {&color3, nullptr, &color4, &color6},   {&color4, nullptr, &color5, &color1},
                      {&color5, nullptr, &color6, &color2},   {&color6, nullptr, &color1, &color3}};
  for (const Row& r : rows)
    if (colorsEqual(now, *r.a) || (r.b && colorsEqual(now, *r.b))) {
      color = *r.next;
      color2nd = *r.next2;
      return;
    }
}

void ChangeColors::update() {
  const float dt = engine().clock().deltaTime();
  if (illumMat) illumMat->setFloat("_IllumAmount", blend(illumMat->getFloat("_IllumAmount"), curIllum, 2 * dt));
  if (illumMat2) illumMat2->setFloat("_IllumAmount", blend(illumMat2->getFloat("_IllumAmount"), curIllum, dt));
  chooseIllumTargets();
  if (illumMat) illumMat->setColor("_IllumColor", blend(illumMat->getColor("_IllumColor"), color, 6 * dt));
  if (illumMat2) illumMat2->setColor("_IllumColor", blend(illumMat2->getColor("_IllumColor"), color2nd, 6 * dt));
  if (carpaint) {
    carpaint->setColor("_Color", blend(carpaint->getColor("_Color"), colorPaint, 8 * dt));
    carpaint->setColor("_BackColor", blend(carpaint->getColor("_BackColor"), backcolorPaint, 4 * dt));
  }
  // The three extra paints follow the target paint at 30 percent, alpha included, and more slowly
  // than the car paint itself.
  const Color dark = scaled(colorPaint, 0.3f);
  for (const Asset<Material>* p : {&paint1, &paint2, &paint3})
    if (*p) (*p)->setColor("_Color", blend((*p)->getColor("_Color"), dark, 2 * dt));
}

// The exact comparison works because curIllum is a copy of min or max after the first click. It
// starts at 1.8, so with the default limits the first click gives 1.2 and the second 2.
void ChangeColors::OnIllumAmountClick() { curIllum = curIllum == min ? max : min; }

void ChangeColors::OnIllumColorClick() { lerpColors = !lerpColors; }

void ChangeColors::OnCarPaintClick() {
  if (!carpaint) return;
  const Color now = carpaint->getColor("_Color");
  const Color* fronts[6] = {&front1, &front2, &front3, &front4, &front5, &front6};
  const Color* backs[6] = {&back1, &back2, &back3, &back4, &back5, &back6};
  // A click during a blend finds no matching preset and changes nothing. Front and back colours
  // step together, and the modulo leads from the sixth pair back to the first.
  for (int k = 0; k < 6; ++k)
    if (colorsEqual(now, *fronts[k])) {
      colorPaint = *fronts[(k + 1) % 6];
      backcolorPaint = *backs[(k + 1) % 6];
      return;
    }
}

void ChangeColors::onGUI() {
  const float h = static_cast<float>(engine().screenHeight());
  if (gui::button({10, h - 40, 140, 30}, "Illumination More/Less")) OnIllumAmountClick();
  if (gui::button({160, h - 40, 140, 30}, "Illumination Color")) OnIllumColorClick();
  if (gui::button({310, h - 40, 140, 30}, "Car Paint Color")) OnCarPaintClick();
  gui::label({10, 10, 360, 30}, "Press Right-click to Rotate Camera(Scroll wheel to Zoom)");
  if (lerpColors) gui::label({10, 40, 360, 30}, "Illuminations-colors changing!");
  if (MouseOrbitImproved* orbit = orbitCam.get()) orbit->setEnabled(orbitHeld());
}

}  // namespace nm
