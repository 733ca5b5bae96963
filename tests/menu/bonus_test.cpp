// The bonus button through the GUI pass on a 960 x 480 screen: a button at (10, 10, 100, 50) on
// the 480 x 320 reference screen covers pixels (20, 15) to (220, 90).
#include <gtest/gtest.h>

#include <optional>

#include "menu/button_bonus_script.h"
#include "menu_rig.h"

using namespace nm;
using nm::test::MenuRig;

namespace {

// Clicks at chosen pixels and reads back the stored money, the bonus key and the links opened.
// Each test seeds a MenuRig, adds the button with addBonus and clicks through Press, which holds
// the mouse button for one frame and lets go in the next. The button's gameName is also the store
// key that marks the bonus as taken: once it exists, whatever its value, the button is gone.
struct Press {
  MenuRig& r;
  void at(Vec2 p) {
    r.input->setMousePosition(p);
    r.input->setMouseButton(0, true);
    r.frame();
    r.input->setMouseButton(0, false);
    r.frame();
  }
};

buttonBonusScript& addBonus(MenuRig& r, const std::string& url = "https://example.org/racer") {
  auto& b = r.engine.createObject("Bonus")->addComponent<buttonBonusScript>();
  b.buttonPositionDimension = {10, 10, 100, 50};
  b.gameName = "bonusRacer";
  b.gameURL = url;
  return b;
}

TEST(Bonus, PaysOnceAndRemembers) {
  // The paying presses lie one pixel inside opposite corners of the scaled rectangle, the others 5
  // pixels past its right and lower edges. An empty optional leaves the key out of the store,
  // which is not the same as storing 0.
  struct Case {
    const char* label;
    std::optional<int> money;  // stored before
    std::optional<int> key;    // the bonus key stored before
    Vec2 press;
    bool pays;
    int after;
  } cases[] = {
      {"with money", 1200, std::nullopt, {21, 16}, true, 1700},
      {"without the money key", std::nullopt, std::nullopt, {219, 89}, true, 500},
      {"outside the scaled rectangle", 1200, std::nullopt, {225, 50}, false, 1200},
      {"outside, below", 1200, std::nullopt, {100, 95}, false, 1200},
      {"the key holding 0 hides the button", 1200, 0, {100, 50}, false, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuRig r([&](Store& s) {
      if (c.money) s.setInt("playerMoney", *c.money);
      if (c.key) s.setInt("bonusRacer", *c.key);
    }, "1", true, 960, 480);
    addBonus(r);
    Press{r}.at(c.press);
    EXPECT_EQ(r.store->getInt("playerMoney"), c.after);
    // A payment creates the money key when it was missing, counting from 0 to 500.
    EXPECT_EQ(r.store->hasKey("playerMoney"), c.money || c.pays);
    EXPECT_EQ(r.store->getInt("bonusRacer"), c.pays ? 1 : 0);
    EXPECT_EQ(r.opened.size(), c.pays ? 1u : 0u);
    if (!c.pays) continue;
    EXPECT_EQ(r.opened[0], "https://example.org/racer");
    Press{r}.at(c.press);
    EXPECT_EQ(r.store->getInt("playerMoney"), c.after) << "the button does not come back";
  }
}

TEST(Bonus, OnlyWebLinksAreOpened) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-e rm", ""}) {
    SCOPED_TRACE(url);
    MenuRig r({}, "1", true, 960, 480);
    addBonus(r, url);
    Press{r}.at({100, 50});
    EXPECT_TRUE(r.opened.empty());
    EXPECT_EQ(r.store->getInt("playerMoney"), 500) << "the bonus itself is paid";
  }
}

}  // namespace
