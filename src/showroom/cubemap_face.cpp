/*
 * Supplies what the encode camera draws: a resampling cube built once by Create, and a quad drawn
 * directly after the camera's render. The two camera hooks show the cube just before a render and
 * hide it right after. The caller picks the quad through renderQuad, renderBlurQuad and offset,
 * which must be set before the render starts.
 */
#include "showroom/cubemap_face.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void CubemapFace::Create() {
  if (cube) return;
  GameObject* o = engine().createObject("cubemap_", &gameObject());
  o->setName("cubemap_" + std::to_string(o->id().index));
  // The distance suits a 45 degree view. Stretched to 2 along the view axis, the cube has its near
  // face at 2.207 - 1 = 1.207, where the view's half height is 1.207 * tan(22.5) = 0.5, exactly
  // half the face.
  o->setLocalPosition({0, 0, 2.207f});
  o->setLocalRotation(Quat(1, 0, 0, 0));
  o->setLayer(gameObject().layer());
  cube = o;

  auto mesh = std::make_shared<Mesh>();
  mesh->name = "cubemap resampling cube";
  mesh->positions = {{-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
                     {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
  // The twelve triangles share eight corners, so each normal points along its corner's diagonal
  // and not straight out of one side.
  for (const Vec3& p : mesh->positions) mesh->normals.push_back(glm::normalize(p));
  mesh->indices = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 0, 3, 5, 5, 4, 0,
                   3, 2, 6, 6, 5, 3, 2, 1, 7, 7, 6, 2, 1, 0, 4, 4, 7, 1};
  mesh->markChanged();
  o->addComponent<MeshFilter>().setMesh(mesh);
  auto& r = o->addComponent<MeshRenderer>();
  r.castShadows = false;
  r.receiveShadows = false;
  r.setMaterial(matCube.ptr);
  // The renderer starts hidden, so the cube stays out of renders until onPreRender shows it.
  r.setEnabled(false);
}

namespace {
void showCube(const Ref<GameObject>& cube, bool on) {
  if (GameObject* c = cube.get())
    if (auto* r = c->getComponent<MeshRenderer>()) r->setEnabled(on);
}
}  // namespace

void CubemapFace::onPreRender(Camera& /*camera*/) { showCube(cube, true); }

void CubemapFace::onPostRender(Camera& /*camera*/) {
  showCube(cube, false);
  if (!renderQuad || !matQuad) return;
  // The inset applies to the blurred quad only; otherwise 0 makes the coordinates span the whole
  // texture, even if offset still holds an earlier value.
  const float o = renderBlurQuad ? offset : 0;
  Immediate::pushMatrix();
  Immediate::color({1, 1, 1, 1});
  Immediate::loadOrtho();
  Immediate::begin(*matQuad, renderBlurQuad ? 1 : 0);
  Immediate::texCoord({o, o});
  Immediate::vertex({0, 0, 0});
  Immediate::texCoord({o, 1 - o});
  Immediate::vertex({0, 1, 0});
  Immediate::texCoord({1 - o, 1 - o});
  Immediate::vertex({1, 1, 0});
  Immediate::texCoord({1 - o, o});
  Immediate::vertex({1, 0, 0});
  Immediate::end();
  Immediate::popMatrix();
}

}  // namespace nm
