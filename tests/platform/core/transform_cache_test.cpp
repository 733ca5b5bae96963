// World poses are kept between reads: after any change anywhere up the chain, what an object
// reports must equal its pose worked out afresh from the local poses.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace nm {
namespace {

// Works the matrix out by recursion up to the root, reading nothing but local poses, so a stale
// world pose cannot leak into the expected value. Scale applies first, then rotation, then
// translation, and the parent's matrix goes on the left.
Mat4 freshLocalToWorld(const GameObject& o) {
  const Mat4 local = glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                     glm::scale(Mat4(1), o.localScale());
  return o.parent() ? freshLocalToWorld(*o.parent()) * local : local;
}

void expectFresh(const GameObject& o) {
  const Mat4 m = freshLocalToWorld(o);
  // The origin of an object is its local position seen through the parent, so its own rotation and
  // scale play no part. This and the matrix are compared exactly, not within a tolerance.
  const Vec3 p = o.parent() ? Vec3(freshLocalToWorld(*o.parent()) * Vec4(o.localPosition(), 1)) : o.localPosition();
  EXPECT_EQ(o.position(), p) << o.name();
  EXPECT_EQ(o.localToWorld(), m) << o.name();
  EXPECT_NEAR(glm::length(o.transformPoint({1, 2, 3}) - Vec3(m * Vec4(1, 2, 3, 1))), 0, 1e-5f) << o.name();
  // Rotations are multiplied up the chain rather than taken out of the matrix, because an uneven
  // scale above a turned child skews the matrix axes.
  Quat r = o.localRotation();
  for (const GameObject* up = o.parent(); up; up = up->parent()) r = up->localRotation() * r;
  // A quaternion and its negative are the same rotation, so a dot product of -1 is as good as 1.
  EXPECT_NEAR(std::abs(glm::dot(o.rotation(), r)), 1, 1e-6f) << o.name();
}

TEST(TransformCache, EveryChangeUpTheChainReachesTheObjectsBelow) {
  struct Case {
    const char* name;
    // Root holds mid and mid holds leaf; other is a separate root that serves as a new parent.
    std::function<void(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other)> change;
  };
  const Case cases[] = {
      {"root local position", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.setLocalPosition({5, 0, 1}); }},
      {"root local rotation", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.setLocalEulerAngles({0, 40, 0}); }},
      {"middle local scale", [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.setLocalScale({2, 1, 3}); }},
      {"middle local quaternion", [](GameObject&, GameObject& m, GameObject&, GameObject&) {
         m.setLocalRotation(fromEuler({10, 0, 30}));
       }},
      {"middle world position", [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.setPosition({-3, 2, 8}); }},
      {"root world rotation", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.setRotation(fromEuler({0, 0, 25})); }},
      {"both at once", [](GameObject& r, GameObject&, GameObject&, GameObject&) {
         r.setPositionAndRotation({1, 1, 1}, fromEuler({5, 5, 5}));
       }},
      {"turned about its own axes", [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.rotate({0, 15, 0}); }},
      {"turned about the world's", [](GameObject& r, GameObject&, GameObject&, GameObject&) {
         r.rotate({0, 15, 0}, Space::World);
       }},
      {"moved along its axes", [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.translate({0, 0, 4}); }},
      {"turned to face a point", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.lookAt({10, 3, -4}); }},
      {"middle moved under another parent", [](GameObject&, GameObject& m, GameObject&, GameObject& o) { m.setParent(&o); }},
      {"middle moved keeping its local pose", [](GameObject&, GameObject& m, GameObject&, GameObject& o) {
         // The expected pose is built from the local pose found after the change, so the same
         // check fits whether setParent keeps the world pose or the local one.
         m.setParent(&o, false);
       }},
      {"middle made a root", [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.setParent(nullptr, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case keeps one change from carrying over into the next.
    Engine engine;
    GameObject* root = engine.createObject("Root");
    root->setPosition({1, 2, 3});
    root->setEulerAngles({0, 30, 0});
    GameObject* mid = engine.createObject("Mid", root);
    mid->setLocalPosition({0, 1, 2});
    mid->setLocalScale({1, 2, 1});
    GameObject* leaf = engine.createObject("Leaf", mid);
    // Before any change the leaf lies at (0.5, 1, 1) in the root's space, and the root's yaw of 30
    // and its position take that to about (1.93, 3, 3.62) in the world.
    leaf->setLocalPosition({0.5f, 0, -1});
    leaf->setLocalEulerAngles({20, 0, 0});
    GameObject* other = engine.createObject("Other");
    other->setPosition({-10, 0, 50});
    other->setEulerAngles({0, 90, 0});
    // Read everything first, so that every pose is kept before the change.
    for (GameObject* o : {root, mid, leaf, other}) expectFresh(*o);
    c.change(*root, *mid, *leaf, *other);
    for (GameObject* o : {root, mid, leaf, other}) expectFresh(*o);
  }
}

TEST(TransformCache, ATemplateMadeAtAPoseReportsThatPose) {
  Engine engine;
  GameObject* parent = engine.createObject("Parent");
  parent->setPosition({0, 0, 100});
  struct Thing : Prefab {
    std::string path = "Thing";
    std::unique_ptr<GameObject> build(std::string&) const override {
      auto o = std::make_unique<GameObject>("Thing");
      GameObject* child = o->addChild(std::make_unique<GameObject>("Child"));
      child->setLocalPosition({0, 1, 0});
      (void)child->position();  // kept while detached, before the template is placed
      return o;
    }
    // Returns a reference, so the string has to be a member that lives as long as the prefab.
    const std::string& resourcePath() const override { return path; }
  } prefab;
  // The pose is a world pose although a parent is given: with the parent at z = 100, the local z
  // has to come out as -93.
  GameObject* made = engine.instantiate(prefab, {3, 0, 7}, fromEuler({0, 90, 0}), parent);
  ASSERT_TRUE(made);
  EXPECT_NEAR(glm::length(made->position() - Vec3(3, 0, 7)), 0, 1e-4f);
  // The child reported (0, 1, 0) while detached. It must now report about (3, 1, 7), as the yaw of
  // 90 leaves an offset along y unchanged.
  expectFresh(*made->child(0));
}

}  // namespace
}  // namespace nm
