// SDL events become the same calls as scripted input; no SDL initialisation is needed for that.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace nm {
namespace {

// Only the keycode is filled in, the scancode stays zero, so the mapping under test has to go by
// keycode.
SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// SDL puts SDL_TOUCH_MOUSEID in which for mouse events it makes from touches; the default 0 stands
// for an ordinary mouse.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

TEST(InputSdl, KeysIgnoreRepeatsAndMapByName) {
  Input in;
  const std::pair<SDL_Keycode, const char*> keys[] = {
      {SDLK_m, "M"}, {SDLK_c, "C"}, {SDLK_SPACE, "Space"}, {SDLK_ESCAPE, "Escape"}, {SDLK_F1, "F1"},
      {SDLK_UP, "UpArrow"}, {SDLK_7, "7"}, {SDLK_LSHIFT, "LeftShift"}};
  for (auto& [sym, name] : keys) {
    SCOPED_TRACE(name);
    in.handleSdlEvent(key(SDL_KEYDOWN, sym));
    in.sample(0.1f);
    EXPECT_TRUE(in.getKeyDown(name));
    in.handleSdlEvent(key(SDL_KEYUP, sym));
    // Were the repeat taken as a press, the key would count as released and pressed again within
    // the frame: still held, with no up edge.
    in.handleSdlEvent(key(SDL_KEYDOWN, sym, /*repeat=*/true));
    in.sample(0.1f);
    EXPECT_TRUE(in.getKeyUp(name)) << "a repeat is not a press";
  }
}

TEST(InputSdl, MouseTouchAndGamepadEvents) {
  Engine engine;
  // Fingers arrive as fractions of the screen, so this size decides the pixels: 0.5 of 1000 and
  // 0.25 of 500 give (500, 125).
  engine.setScreenSize(1000, 500);
  Input in;
  // SDL's right button reads as button 1. No motion event is sent, so the position (40, 30) comes
  // from the click; had the touch copy below been accepted, it would have become (90, 90) with
  // button 0 down.
  in.handleSdlEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 30));
  // SDL's mouse copy of a touch is dropped: touches arrive as finger events.
  in.handleSdlEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 90, 90, SDL_TOUCH_MOUSEID));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1;
  // A flipped wheel reports the opposite sign, so preciseY 1 must read as -1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  in.handleSdlEvent(wheel);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 4;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  in.handleSdlEvent(finger);
  in.sample(0.1f);
  EXPECT_TRUE(in.getMouseButtonDown(1));
  EXPECT_FALSE(in.getMouseButton(0));
  EXPECT_EQ(in.mousePosition(), Vec2(40, 30));
  EXPECT_EQ(in.scrollDelta(), -1.0f);
  ASSERT_EQ(in.touchCount(), 1u);
  EXPECT_EQ(in.touches()[0].position, Vec2(500, 125)) << "normalised to pixels";

  in.gamepadConnected(2, "pad");
  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  // Has to match the id given to gamepadConnected above, which is how the event finds its pad.
  axis.caxis.which = 2;
  axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  // SDL's stick y is negative upward, while Vertical is positive upward, so the sign turns: -32767
  // reads as 1.0.
  axis.caxis.value = -32767;  // stick pushed up
  in.handleSdlEvent(axis);
  in.sample(0.1f);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f);

  SDL_Event sensor{};
  sensor.type = SDL_SENSORUPDATE;
  sensor.sensor.data[2] = 9.80665f;  // face up, pushed away from the earth
  // If this reading were accepted, tiltEmulated() would turn false, as it does after
  // setAcceleration().
  in.handleSdlEvent(sensor);
  in.sample(0.1f);
  EXPECT_TRUE(in.tiltEmulated()) << "no sensor was opened, so its events are not ours";
}

}  // namespace
}  // namespace nm
