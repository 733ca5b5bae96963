#include "platform/adsdk/ad_layout.h"

#include <algorithm>

namespace nm {

AdLayout adLayout(Vec2 size) {
  AdLayout l;
  const float w = std::max(size.x, 1.0f), h = std::max(size.y, 1.0f);
  // Portrait phones scale by width, landscape ones by height.
  l.unit = std::min(h / 720.0f, w / 400.0f);
  const float u = l.unit;
  const float margin = 24 * u;
  // A finger-sized close button (at least 44 pixels) in the top right corner.
  const float close = std::max(44.0f, 56 * u);
  l.closeButton = {w - margin - close, margin, close, close};
  l.badge = {margin, margin};
  // The picture takes the upper part of the screen, the text and button the lower.
  l.art = {0, 0, w, h * 0.62f};
  l.headlineSize = 56 * u;
  l.taglineSize = 26 * u;
  l.buttonTextSize = 30 * u;
  l.headline = {margin * 2, h * 0.64f};
  l.tagline = {margin * 2, l.headline.y + l.headlineSize + 8 * u};
  const float bw = std::min(w - margin * 4, 460 * u), bh = 72 * u;
  l.callToAction = {(w - bw) * 0.5f, h - margin * 2 - bh, bw, bh};
  return l;
}

}  // namespace nm
