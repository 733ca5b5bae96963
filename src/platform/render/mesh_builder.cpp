#include "platform/render/mesh_builder.h"

#include <cmath>

#include "platform/render/mesh.h"

namespace nm {

uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, Vec2 uv) {
  pos_.push_back(p);
  nrm_.push_back(n);
  uv_.push_back(uv);
  col_.push_back(color_);
  return static_cast<uint32_t>(pos_.size() - 1);
}

void MeshBuilder::sprite(Vec3 centre, Vec3 facing, float radius) {
  const Vec3 c(transform_ * Vec4(centre, 1));
  Vec3 n(transform_ * Vec4(facing, 0));
  if (glm::dot(n, n) > 0) n = glm::normalize(n);
  const Color keep = color_;
  color_ = {keep.r, keep.g, keep.b, radius};
  const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  uint32_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = vertex(c, n, corners[i]);
  color_ = keep;
  auto& out = slots_[static_cast<size_t>(slot_)];
  out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

void MeshBuilder::poly(const Vec3* in, int n, const Vec2* uvs) {
  if (n < 3) return;
  Vec3 c[16];
  n = std::min(n, 16);
  for (int i = 0; i < n; ++i) c[i] = Vec3(transform_ * Vec4(in[i], 1));
  // Newell's normal: for corners clockwise from the front in our left-handed frame it points out
  // of the front face.
  Vec3 normal(0);
  for (int i = 0; i < n; ++i) {
    const Vec3 a = c[i], b = c[(i + 1) % n];
    normal += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
  }
  const float l = glm::length(normal);
  if (l < 1e-12f) return;
  normal /= l;
  const Vec3 an = glm::abs(normal);
  const int drop = an.x > an.y ? (an.x > an.z ? 0 : 2) : (an.y > an.z ? 1 : 2);
  if ((slots_.size()) <= static_cast<size_t>(slot_)) slots_.resize(slot_ + 1);
  auto& out = slots_[slot_];
  uint32_t first = 0;
  for (int i = 0; i < n; ++i) {
    Vec2 uv;
    if (uvs) uv = uvs[i];
    else if (drop == 0) uv = {in[i].z, in[i].y};
    else if (drop == 1) uv = {in[i].x, in[i].z};
    else uv = {in[i].x, in[i].y};
    const uint32_t v = vertex(c[i], normal, uv);
    if (i == 0) first = v;
  }
  for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {first, first + i, first + i + 1});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const Vec3 q[4] = {a, b, c, d};
  poly(q, 4);
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud) {
  const Vec3 q[4] = {a, b, c, d};
  const Vec2 u[4] = {ua, ub, uc, ud};
  poly(q, 4, u);
}

void MeshBuilder::tri(Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 t[3] = {a, b, c};
  poly(t, 3);
}

void MeshBuilder::box(Vec3 c, Vec3 h, bool bottom) { taperedBox(c, h, 0, bottom); }

void MeshBuilder::taperedBox(Vec3 c, Vec3 h, float taper, bool bottom) {
  const float tx = std::max(0.0f, h.x - taper), tz = std::max(0.0f, h.z - taper);
  const Vec3 b0 = c + Vec3(-h.x, -h.y, -h.z), b1 = c + Vec3(h.x, -h.y, -h.z), b2 = c + Vec3(h.x, -h.y, h.z),
             b3 = c + Vec3(-h.x, -h.y, h.z);
  const Vec3 t0 = c + Vec3(-tx, h.y, -tz), t1 = c + Vec3(tx, h.y, -tz), t2 = c + Vec3(tx, h.y, tz),
             t3 = c + Vec3(-tx, h.y, tz);
  quad(b0, t0, t1, b1);  // -z face, seen from behind
  quad(b2, t2, t3, b3);  // +z
  quad(b3, t3, t0, b0);  // -x
  quad(b1, t1, t2, b2);  // +x
  quad(t0, t3, t2, t1);  // top
  if (bottom) quad(b0, b1, b2, b3);
}

void MeshBuilder::cylinder(Vec3 base, float r0, float r1, float height, int seg, bool caps) {
  seg = std::max(3, seg);
  const Vec3 top = base + Vec3(0, height, 0);
  for (int i = 0; i < seg; ++i) {
    const float a0 = 6.2831853f * i / seg, a1 = 6.2831853f * (i + 1) / seg;
    const Vec3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
    // Seen from outside, going round clockwise: bottom i, top i, top i+1, bottom i+1 (angles
    // grow from +z toward +x, which is clockwise from above and right to left from outside).
    const Vec3 q[4] = {base + d1 * r0, top + d1 * r1, top + d0 * r1, base + d0 * r0};
    const float u0 = static_cast<float>(i) / seg, u1 = static_cast<float>(i + 1) / seg;
    const Vec2 uv[4] = {{u1, 0}, {u1, 1}, {u0, 1}, {u0, 0}};
    poly(q, 4, uv);
  }
  if (!caps) return;
  std::vector<Vec3> t, b;
  for (int i = 0; i < seg; ++i) {
    const float a = 6.2831853f * i / seg;
    const Vec3 d(std::sin(a), 0, std::cos(a));
    t.push_back(top + d * r1);
    b.push_back(base + d * r0);
  }
  if (r1 > 1e-5f) poly(t.data(), static_cast<int>(t.size()));
  std::vector<Vec3> rb(b.rbegin(), b.rend());
  if (r0 > 1e-5f) poly(rb.data(), static_cast<int>(rb.size()));
}

void MeshBuilder::cylinderX(Vec3 c, float radius, float width, int seg, bool caps) {
  const Mat4 saved = transform_;
  // Turn +y into +x: a cylinder along y rolled by -90 degrees about z.
  const Mat4 roll = glm::mat4_cast(glm::angleAxis(-1.5707963f, Vec3(0, 0, 1)));
  transform_ = saved * glm::translate(Mat4(1), c) * roll;
  cylinder(Vec3(0, -width * 0.5f, 0), radius, radius, width, seg, caps);
  transform_ = saved;
}

void MeshBuilder::loft(const std::vector<Vec2>& profile, const std::vector<float>& hw, const std::vector<int>& bands,
                       int sideSlot, float x0) {
  const size_t n = profile.size();
  if (n < 3 || hw.size() != n) return;
  const int saved = slot_;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const Vec2 a = profile[i], b = profile[j];
    slot(i < bands.size() ? bands[i] : saved);
    // The band from a to b, seen from outside.
    quad(Vec3(x0 - hw[i], a.y, a.x), Vec3(x0 - hw[j], b.y, b.x), Vec3(x0 + hw[j], b.y, b.x),
         Vec3(x0 + hw[i], a.y, a.x));
  }
  slot(sideSlot);
  // Sides: a fan around the centroid (the outline is convex for every generator's use).
  Vec2 mid(0);
  float midW = 0;
  for (size_t i = 0; i < n; ++i) {
    mid += profile[i];
    midW += hw[i];
  }
  mid /= static_cast<float>(n);
  midW /= static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const Vec2 a = profile[i], b = profile[j];
    // +x side: clockwise from +x is the profile order.
    tri(Vec3(x0 + midW, mid.y, mid.x), Vec3(x0 + hw[i], a.y, a.x), Vec3(x0 + hw[j], b.y, b.x));
    tri(Vec3(x0 - midW, mid.y, mid.x), Vec3(x0 - hw[j], b.y, b.x), Vec3(x0 - hw[i], a.y, a.x));
  }
  slot(saved);
}

std::shared_ptr<Mesh> MeshBuilder::finish() {
  auto m = std::make_shared<Mesh>();
  m->positions = std::move(pos_);
  m->normals = std::move(nrm_);
  m->uvs = std::move(uv_);
  // A mesh without colours draws white: most are white all over, and need not say so at every
  // vertex.
  if (!allWhite(col_)) m->colors = std::move(col_);
  // The mesh keeps its arrays for as long as it is cached (batches bake from them), so it keeps
  // none of the room they grew into.
  m->positions.shrink_to_fit();
  m->normals.shrink_to_fit();
  m->uvs.shrink_to_fit();
  m->colors.shrink_to_fit();
  size_t indexCount = 0;
  for (const auto& s : slots_) indexCount += s.size();
  m->indices.reserve(indexCount);
  for (auto& s : slots_) {
    m->subMeshes.push_back({static_cast<uint32_t>(m->indices.size()), static_cast<uint32_t>(s.size())});
    m->indices.insert(m->indices.end(), s.begin(), s.end());
  }
  m->markChanged();
  return m;
}

}  // namespace nm
