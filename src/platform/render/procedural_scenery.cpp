// Road segments, guard rails, trees, lamp posts and buildings.
#include <algorithm>
#include <cmath>

#include "platform/core/random.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/procedural_parts.h"

namespace nm {

namespace {
// A quad lying on y (a strip of road), from x0 to x1 and z0 to z1, facing up, uv in metres.
void ground(MeshBuilder& b, float x0, float x1, float z0, float z1, float y) {
  b.quad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, z0}, {x0, z1}, {x1, z1}, {x1, z0});
}
}  // namespace

std::shared_ptr<Mesh> makeRoad(const MeshParams& p) {
  MeshBuilder b(3);
  const float lane = p.size.x, L = p.size.z;
  const int n = p.lanes;
  const float half = lane * n * 0.5f, shoulder = 1.2f, verge = 8.0f;
  // Asphalt in 10 m pieces so that fog and lighting stay smooth along long segments.
  const int pieces = std::max(1, static_cast<int>(std::ceil(L / 10.0f)));
  b.slot(0);
  for (int i = 0; i < pieces; ++i) {
    const float z0 = -L / 2 + L * i / pieces, z1 = -L / 2 + L * (i + 1) / pieces;
    ground(b, -half - shoulder, half + shoulder, z0, z1, 0);
  }
  // Markings: solid edge lines, dashed lines between lanes (3 m dash, 6 m gap), just above.
  b.slot(1);
  const float y = 0.012f, line = 0.15f;
  ground(b, -half - line / 2, -half + line / 2, -L / 2, L / 2, y);
  ground(b, half - line / 2, half + line / 2, -L / 2, L / 2, y);
  for (int k = 1; k < n; ++k) {
    const float x = -half + lane * k;
    // The centre line of an even two-way road is solid and doubled.
    if (n % 2 == 0 && k == n / 2 && n >= 4) {
      ground(b, x - 0.2f, x - 0.05f, -L / 2, L / 2, y);
      ground(b, x + 0.05f, x + 0.2f, -L / 2, L / 2, y);
      continue;
    }
    for (float z = -L / 2; z < L / 2; z += 9.0f)
      ground(b, x - line / 2, x + line / 2, z, std::min(z + 3.0f, L / 2), y);
  }
  // Verges: a kerb drop, then grass sloping gently away.
  b.slot(2);
  for (int side = -1; side <= 1; side += 2) {
    const float e = side * (half + shoulder), o = side * (half + shoulder + verge);
    for (int i = 0; i < pieces; ++i) {
      const float z0 = -L / 2 + L * i / pieces, z1 = -L / 2 + L * (i + 1) / pieces;
      if (side > 0) {
        b.quad({e, 0, z0}, {e, 0, z1}, {e + 0.3f, -0.08f, z1}, {e + 0.3f, -0.08f, z0});
        b.quad({e + 0.3f, -0.08f, z0}, {e + 0.3f, -0.08f, z1}, {o, 0.35f, z1}, {o, 0.35f, z0});
      } else {
        b.quad({e - 0.3f, -0.08f, z0}, {e - 0.3f, -0.08f, z1}, {e, 0, z1}, {e, 0, z0});
        b.quad({o, 0.35f, z0}, {o, 0.35f, z1}, {e - 0.3f, -0.08f, z1}, {e - 0.3f, -0.08f, z0});
      }
    }
  }
  return b.finish();
}

std::shared_ptr<Mesh> makeBarrier(const MeshParams& p) {
  MeshBuilder b(2);
  const float L = p.size.z, h = p.size.y;
  // The rail: a folded beam of three faces toward -x (the road side) and a flat back.
  b.slot(0);
  const float y0 = 0.55f * h, y1 = 0.85f * h, mid = 0.7f * h, x = -0.12f, bulge = -0.2f;
  const float z0 = -L / 2, z1 = L / 2;
  b.quad({bulge, mid, z1}, {x, y1, z1}, {x, y1, z0}, {bulge, mid, z0});
  b.quad({x, y0, z1}, {bulge, mid, z1}, {bulge, mid, z0}, {x, y0, z0});
  b.quad({x, y1, z0}, {x, y1, z1}, {0, y1, z1}, {0, y1, z0});
  b.quad({0, y0, z0}, {0, y1, z0}, {0, y1, z1}, {0, y0, z1});
  b.quad({x, y0, z0}, {0, y0, z0}, {0, y0, z1}, {x, y0, z1});
  // Posts every 2 m, standing on the ground: their undersides never show (and were a sixth of
  // the barrier's triangles).
  b.slot(1);
  for (float z = z0 + 1; z < z1; z += 2) b.box({0.06f, 0.4f * h, z}, {0.06f, 0.4f * h, 0.06f}, false);
  return b.finish();
}

std::shared_ptr<Mesh> makeTree(const MeshParams& p) {
  MeshBuilder b(2);
  Random rng(static_cast<uint64_t>(p.seed) * 7919u + 17u);
  const float H = p.size.y * rng.range(0.85f, 1.15f);
  const int seg = std::clamp(p.segments / 2, 5, 9);
  b.slot(0);
  b.color({1, 1, 1, 1});
  if (p.variant % 2 == 0) {
    // Conifer: a short trunk under three stacked cones.
    b.cylinder({0, 0, 0}, H * 0.045f, H * 0.03f, H * 0.3f, seg, false);
    b.slot(1);
    float base = H * 0.18f, radius = H * 0.3f;
    for (int i = 0; i < 3; ++i) {
      const float shade = rng.range(0.85f, 1.1f);
      b.color({shade, shade, shade, 1});
      const float tall = H * (0.42f - i * 0.06f);
      b.cylinder({0, base, 0}, radius, 0.0f, tall, seg, true);
      base += tall * 0.55f;
      radius *= 0.72f;
    }
  } else {
    // Broadleaf: trunk and a crown of three faceted blobs.
    b.cylinder({0, 0, 0}, H * 0.05f, H * 0.035f, H * 0.55f, seg, false);
    b.slot(1);
    for (int i = 0; i < 3; ++i) {
      const float shade = rng.range(0.8f, 1.1f);
      b.color({shade, shade, shade, 1});
      const Vec3 c(rng.range(-0.12f, 0.12f) * H, H * (0.62f + 0.1f * i), rng.range(-0.12f, 0.12f) * H);
      const float r = H * (0.28f - 0.05f * i);
      // An octahedron stretched into a rough ball (two cones of six sides).
      b.cylinder(c - Vec3(0, r * 0.1f, 0), r, 0.0f, r * 0.9f, 6, false);
      b.cylinder(c - Vec3(0, r * 0.8f, 0), 0.0f, r, r * 0.7f, 6, false);
    }
  }
  return b.finish();
}

std::shared_ptr<Mesh> makeLampPost(const MeshParams& p) {
  MeshBuilder b(3);
  const float H = p.size.y, arm = std::max(0.8f, p.size.x * 1.5f);
  b.slot(0);
  b.cylinder({0, 0, 0}, 0.12f, 0.07f, H, 8, true);
  b.box({arm * 0.5f, H - 0.06f, 0}, {arm * 0.5f, 0.04f, 0.04f});
  b.taperedBox({arm, H - 0.05f, 0}, {0.32f, 0.08f, 0.16f}, 0.08f);
  // The lit face under the head.
  b.slot(1);
  const float y = H - 0.135f, x0 = arm - 0.28f, x1 = arm + 0.28f;
  b.quad({x0, y, 0.12f}, {x0, y, -0.12f}, {x1, y, -0.12f}, {x1, y, 0.12f});
  // Its glow, seen from all round.
  b.slot(2);
  b.sprite({arm, y - 0.05f, 0}, Vec3(0), 1.1f);
  return b.finish();
}

std::shared_ptr<Mesh> makeBuilding(const MeshParams& p) {
  MeshBuilder b(3);
  Random rng(static_cast<uint64_t>(p.seed) * 104729u + 3u);
  const float W = p.size.x, D = p.size.z, H = p.size.y;
  const float tint = rng.range(0.75f, 1.05f);
  b.color({tint, tint * rng.range(0.95f, 1.02f), tint * rng.range(0.9f, 1.0f), 1});
  b.slot(0);
  const Vec3 h(W / 2, H / 2, D / 2);
  b.box({0, H / 2, 0}, h);
  // Windows: a grid on each wall, floors 3 m apart, just proud of the wall.
  b.slot(1);
  const float floorH = 3.0f, winH = 1.5f, winW = 1.3f, bay = 2.6f;
  const int floors = std::max(1, static_cast<int>((H - 1.0f) / floorH));
  auto wall = [&](int face, float width) {
    const int bays = std::max(1, static_cast<int>(width / bay));
    const float start = -width / 2 + (width - bays * bay) / 2 + bay / 2;
    for (int f = 0; f < floors; ++f)
      for (int k = 0; k < bays; ++k) {
        const float lit = rng.value() < 0.3f ? 1.0f : 0.55f;
        b.color({lit, lit, lit, 1});
        const float c = start + k * bay, y0 = 1.0f + f * floorH, y1 = y0 + winH;
        const float a = c - winW / 2, e = c + winW / 2;
        const float o = 0.02f;
        switch (face) {
          case 0: b.quad({e, y0, D / 2 + o}, {e, y1, D / 2 + o}, {a, y1, D / 2 + o}, {a, y0, D / 2 + o}); break;
          case 1: b.quad({a, y0, -D / 2 - o}, {a, y1, -D / 2 - o}, {e, y1, -D / 2 - o}, {e, y0, -D / 2 - o}); break;
          case 2: b.quad({W / 2 + o, y0, a}, {W / 2 + o, y1, a}, {W / 2 + o, y1, e}, {W / 2 + o, y0, e}); break;
          default: b.quad({-W / 2 - o, y0, e}, {-W / 2 - o, y1, e}, {-W / 2 - o, y1, a}, {-W / 2 - o, y0, a}); break;
        }
      }
  };
  wall(0, W);
  wall(1, W);
  wall(2, D);
  wall(3, D);
  // Roof: a slab with a parapet rim and a small plant room.
  b.color({1, 1, 1, 1});
  b.slot(2);
  b.box({0, H + 0.02f, 0}, {W / 2 + 0.15f, 0.08f, D / 2 + 0.15f});
  b.box({rng.range(-0.2f, 0.2f) * W, H + 0.9f, rng.range(-0.2f, 0.2f) * D}, {W * 0.15f, 0.9f, D * 0.15f});
  return b.finish();
}

}  // namespace nm
