// A static batch on a segment-like group: it draws what its renderers drew (both passes), follows
// its root, shows what is switched off or on, and never draws a part that moves or changes.
#include <cstdlib>
#include <vector>

#include "gl_fixture.h"
#include "platform/render/gl.h"
#include "platform/render/material.h"
#include "platform/render/shader.h"
#include "platform/render/static_batch.h"

namespace nm::test {
namespace {

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBackground{0, 0, 1, 1};

// Code on a part, which might move it: such a part is never baked.
class Spinner : public Component {};

class StaticBatchTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    camera_ = &addCamera("Camera", kBackground);
    red_ = unlit(kRed);
    green_ = unlit(kGreen);
  }

  // A root with parts: two red boxes and a green one side by side, one red box under an
  // intermediate object, turned and scaled.
  GameObject* makeGroup() {
    GameObject* root = engine_->createObject("Segment");
    left_ = &part(root, "Left", {-1.6f, 0, 0}, red_);
    middle_ = &part(root, "Middle", {0, 0, 0}, green_);
    right_ = &part(root, "Right", {1.6f, 0, 0}, red_);
    scenery_ = engine_->createObject("Scenery");
    scenery_->setParent(root, false);
    scenery_->setLocalPosition({0, 1.2f, 0});
    top_ = &part(scenery_, "Top", {0, 0, 0}, red_);
    top_->gameObject().setLocalEulerAngles({0, 30, 20});
    top_->gameObject().setLocalScale({1.4f, 0.5f, 0.8f});
    return root;
  }

  MeshRenderer& part(GameObject* parent, const std::string& name, Vec3 at, std::shared_ptr<Material> m) {
    GameObject* o = engine_->createObject(name);
    o->setParent(parent, false);
    o->setLocalPosition(at);
    o->addComponent<MeshFilter>().generator = "box";
    auto& r = o->addComponent<MeshRenderer>();
    r.setMaterial(std::move(m));
    return r;
  }

  // Where a world point shows on the frame.
  Rgba seen(Vec3 world) {
    const Vec3 s = camera_->worldToScreenPoint(world);
    return framePixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  static std::vector<unsigned char> readFrame(GlContext& gl) {
    std::vector<unsigned char> px(static_cast<size_t>(gl.width() * gl.height() * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer());
    glReadPixels(0, 0, gl.width(), gl.height(), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // Pixels whose colour differs by more than rounding.
  static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
      for (size_t k = 0; k < 3; ++k)
        if (std::abs(a[i + k] - b[i + k]) > 2) {
          ++n;
          break;
        }
    return n;
  }

  // Public, so that the cases below can name the parts they act on.
 public:
  Camera* camera_ = nullptr;
  std::shared_ptr<Material> red_, green_;
  MeshRenderer *left_ = nullptr, *middle_ = nullptr, *right_ = nullptr, *top_ = nullptr;
  GameObject* scenery_ = nullptr;
};

TEST_F(StaticBatchTest, DrawsWhatItsRenderersDrewInBothPassesAndFollowsItsRoot) {
  // Lit, shadowed parts over a lit ground, so normals and the shadow pass count.
  std::string e;
  auto lit = Resources::load<Material>("materials/white", e);
  ASSERT_TRUE(lit) << e;
  GameObject* root = makeGroup();
  MeshFilter& ground = *part(root, "Ground", {0, -1.2f, 2}, lit).gameObject().getComponent<MeshFilter>();
  ground.generator = "plane";
  ground.size = {12, 1, 12};
  ground.regenerate();
  top_->setMaterial(lit);
  GameObject* sun = engine_->createObject("Sun");
  sun->setEulerAngles({60, -30, 0});
  sun->addComponent<Light>().shadowStrength = 1;

  renderFrame();
  const auto apart = readFrame(*gl_);
  const int apartDraws = render_->stats().drawCalls;
  const int apartShadowDraws = render_->stats().shadowDraws;

  auto& batch = root->addComponent<StaticBatch>();
  EXPECT_EQ(batch.bakedRenderers(), 5);
  EXPECT_EQ(batch.groups().size(), 3u);  // red, green, lit
  renderFrame();
  EXPECT_EQ(differing(readFrame(*gl_), apart), 0);
  EXPECT_EQ(render_->stats().viewDraws, 3);
  EXPECT_LT(render_->stats().shadowDraws, apartShadowDraws);
  EXPECT_LT(render_->stats().drawCalls, apartDraws);

  // The pool puts the group somewhere else: the batch goes with it, and draws what the parts
  // drawn one by one draw there.
  root->setPosition({0.4f, -0.3f, 1.5f});
  root->setEulerAngles({0, -15, 0});
  renderFrame();
  const auto moved = readFrame(*gl_);
  EXPECT_EQ(batch.bakedRenderers(), 5);
  batch.setEnabled(false);
  EXPECT_EQ(batch.bakedRenderers(), 0);
  EXPECT_FALSE(top_->baked());
  renderFrame();
  EXPECT_EQ(differing(readFrame(*gl_), moved), 0);
  EXPECT_EQ(render_->stats().viewDraws, apartDraws - apartShadowDraws);
  // Switched on again, it bakes the group where it now stands.
  batch.setEnabled(true);
  EXPECT_EQ(batch.bakedRenderers(), 5);
  renderFrame();
  EXPECT_EQ(differing(readFrame(*gl_), moved), 0);
  EXPECT_EQ(render_->stats().viewDraws, 3);
}

// A batch packs its vertices tighter than a mesh uploads them (normals in 16 bits, no colours
// when all are white): what each attribute carries, shown straight as a colour, draws the same
// from the batch as from the parts' own meshes. The parts: trees tinted past white, a barrier
// tinted grey, a white box, and a long road's far end, whose texture coordinates run past 100.
TEST_F(StaticBatchTest, EveryVertexAttributeDrawsFromTheBatchAsFromTheMeshes) {
  const struct Case {
    const char* what;
    const char* shown;  // GLSL: the fragment's colour from v_normal, v_uv and v_color
  } cases[] = {
      {"normals", "vec4(normalize(v_normal) * 0.5 + 0.5, 1.0)"},
      {"texture coordinates", "vec4(fract(v_uv), 0.0, 1.0)"},
      {"colours", "vec4(v_color.rgb * 0.45, 1.0)"},  // 1.1 shows apart from 1.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string(
                                 "@pass 0\n@vertex\n@include transform.glsl\n"
                                 "out vec3 v_normal;\nout vec2 v_uv;\nout vec4 v_color;\n"
                                 "void main() {\n  v_normal = nm_NormalMatrix * a_normal;\n  v_uv = a_uv;\n"
                                 "  v_color = a_color;\n"
                                 "  gl_Position = nm_ViewProj * nm_Model * vec4(a_position, 1.0);\n}\n"
                                 "@fragment\nin vec3 v_normal;\nin vec2 v_uv;\nin vec4 v_color;\n"
                                 "out vec4 o_color;\nvoid main() { o_color = ") +
                             c.shown + "; }\n";
    std::string error;
    auto shader = Shader::compile(text, "attributes.shader", error, contentIncludes());
    ASSERT_TRUE(shader) << error;
    auto shows = std::make_shared<Material>(shader);
    GameObject* root = engine_->createObject("Segment");
    auto generated = [&](const char* generator, Vec3 at, Vec3 size, int seed) -> GameObject& {
      MeshRenderer& r = part(root, generator, at, shows);
      MeshFilter& f = *r.gameObject().getComponent<MeshFilter>();
      f.generator = generator;
      f.size = size;
      f.seed = seed;
      f.regenerate();
      return r.gameObject();
    };
    // The road stands up facing the camera, its far end (texture coordinates ~120) in view.
    GameObject& road = generated("road", {0, 0, 0}, {3.37f, 1, 247.3f}, 0);
    road.setLocalEulerAngles({-90, 0, 0});
    const Vec3 farEnd = Vec3(road.localToWorld() * Vec4(0, 0, 120, 1));
    road.setLocalPosition(road.localPosition() + Vec3(0, 0, 3) - farEnd);
    generated("tree", {-1.1f, -1.3f, 0}, {1, 2.2f, 1}, 3).setLocalEulerAngles({0, 25, 0});
    generated("tree", {-0.4f, -1.3f, 0.5f}, {1, 2.0f, 1}, 4);
    generated("barrier", {0.9f, -1.0f, 0}, {2, 1, 1}, 0).setLocalEulerAngles({0, -35, 10});
    generated("box", {0.5f, 0.9f, 0}, {0.6f, 0.6f, 0.6f}, 0).setLocalEulerAngles({30, 40, 0});
    renderFrame();
    const std::vector<unsigned char> apart = readFrame(*gl_);
    int shown = 0;
    for (size_t i = 0; i + 3 < apart.size(); i += 4) shown += apart[i] != 0 || apart[i + 1] != 0 || apart[i + 2] != 255;
    EXPECT_GT(shown, static_cast<int>(apart.size() / 4 / 2));  // the parts fill most of the frame
    auto& batch = root->addComponent<StaticBatch>();
    EXPECT_EQ(batch.bakedRenderers(), 5);
    renderFrame();
    EXPECT_EQ(differing(readFrame(*gl_), apart), 0);
    engine_->destroy(root);
    renderFrame();
  }
}

TEST_F(StaticBatchTest, APartSwitchedOffVanishesAndComesBackWhenSwitchedOn) {
  struct Case {
    const char* what;
    MeshRenderer* StaticBatchTest::*part;
    void (*off)(MeshRenderer&, Engine&);
    void (*on)(MeshRenderer&);  // nullptr: gone for good
  } cases[] = {
      {"its object", &StaticBatchTest::right_, [](MeshRenderer& r, Engine&) { r.gameObject().setActive(false); },
       [](MeshRenderer& r) { r.gameObject().setActive(true); }},
      {"its renderer", &StaticBatchTest::right_, [](MeshRenderer& r, Engine&) { r.setEnabled(false); },
       [](MeshRenderer& r) { r.setEnabled(true); }},
      {"the object above it", &StaticBatchTest::top_,
       [](MeshRenderer& r, Engine&) { r.gameObject().parent()->setActive(false); },
       [](MeshRenderer& r) { r.gameObject().parent()->setActive(true); }},
      {"destroyed", &StaticBatchTest::right_, [](MeshRenderer& r, Engine& e) { e.destroy(&r.gameObject()); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* root = makeGroup();
    auto& batch = root->addComponent<StaticBatch>();
    MeshRenderer& r = *(this->*c.part);
    const Vec3 at = r.gameObject().position();
    renderFrame();
    ASSERT_TRUE(near(seen(at), {255, 0, 0, 255}));
    c.off(r, *engine_);
    renderFrame();
    EXPECT_TRUE(near(seen(at), {0, 0, 255, 255}));
    EXPECT_TRUE(near(seen(left_->gameObject().position()), {255, 0, 0, 255}));  // its group's others stay
    EXPECT_TRUE(near(seen(middle_->gameObject().position()), {0, 255, 0, 255}));
    if (c.on) {
      c.on(r);
      renderFrame();
      EXPECT_TRUE(near(seen(at), {255, 0, 0, 255}));
      EXPECT_TRUE(r.baked());
    } else {
      EXPECT_EQ(batch.bakedRenderers(), 3);
    }
    engine_->destroy(root);
    renderFrame();
  }
}

// Light added over the picture (lamp glows) sums the same in any order, so such a part bakes and
// draws the same from the batch; a blend that covers what lies behind needs its own draw order
// and stays out, whole renderer included.
TEST_F(StaticBatchTest, OpaqueAndAddedLightBakeAndBlendsThatCoverDoNot) {
  const struct Case {
    const char* blend;
    bool baked;
  } cases[] = {{"additive", true}, {"alpha", false}, {"premultiplied", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blend);
    const std::string text = std::string("@queue transparent\n@property _Color color 0.5 0.2 0 0.5\n@pass 0\n@blend ") +
                             c.blend +
                             "\n@zwrite off\n@vertex\n@include transform.glsl\n"
                             "void main() { gl_Position = nm_ViewProj * nm_Model * vec4(a_position, 1.0); }\n"
                             "@fragment\nuniform vec4 _Color;\nout vec4 o_color;\nvoid main() { o_color = _Color; }\n";
    std::string error;
    auto shader = Shader::compile(text, "test.shader", error, contentIncludes());
    ASSERT_TRUE(shader) << error;
    GameObject* root = makeGroup();
    right_->setMaterial(std::make_shared<Material>(shader));
    renderFrame();
    const std::vector<unsigned char> alone = readFrame(*gl_);
    root->addComponent<StaticBatch>();
    EXPECT_EQ(right_->baked(), c.baked);
    EXPECT_TRUE(left_->baked());
    renderFrame();
    EXPECT_EQ(differing(alone, readFrame(*gl_)), 0);
    engine_->destroy(root);
    renderFrame();
  }
}

TEST_F(StaticBatchTest, APartThatMovesOrChangesIsNeverDrawnFromTheBatch) {
  struct Case {
    const char* what;
    void (*before)(MeshRenderer&);  // before the batch is made
    void (*after)(MeshRenderer&, std::shared_ptr<Material> green);
    Vec3 moveBy;  // where it shows afterwards, against where it stood
    Rgba colour;  // what it shows there
    bool bakedAtFirst;
  } cases[] = {
      {"it carries code", [](MeshRenderer& r) { r.gameObject().addComponent<Spinner>(); },
       [](MeshRenderer& r, std::shared_ptr<Material>) { r.gameObject().translate({0, -1.0f, 0}, Space::World); },
       {0, -1.0f, 0}, {255, 0, 0, 255}, false},
      {"code is on the object above it",
       [](MeshRenderer& r) { r.gameObject().parent()->addComponent<Spinner>(); },
       [](MeshRenderer& r, std::shared_ptr<Material>) { r.gameObject().parent()->setLocalPosition({0, 0.2f, 0}); },
       {0, -1.0f, 0}, {255, 0, 0, 255}, false},
      {"it is moved in code", nullptr,
       [](MeshRenderer& r, std::shared_ptr<Material>) { r.gameObject().translate({0, -1.0f, 0}, Space::World); },
       {0, -1.0f, 0}, {255, 0, 0, 255}, true},
      {"it is given another material", nullptr,
       [](MeshRenderer& r, std::shared_ptr<Material> green) { r.setMaterial(green); }, {0, 0, 0}, {0, 255, 0, 255},
       true},
      {"it was off when the batch was made", [](MeshRenderer& r) { r.gameObject().setActive(false); },
       [](MeshRenderer& r, std::shared_ptr<Material>) { r.gameObject().setActive(true); }, {0, 0, 0},
       {255, 0, 0, 255}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* root = makeGroup();
    // "Right" moves under "Scenery" so that the object above it is not the root.
    right_->gameObject().setParent(scenery_, true);
    if (c.before) c.before(*right_);
    const Vec3 from = right_->gameObject().position();
    root->addComponent<StaticBatch>();
    EXPECT_EQ(right_->baked(), c.bakedAtFirst);
    renderFrame();
    c.after(*right_, green_);
    renderFrame();
    EXPECT_FALSE(right_->baked());
    EXPECT_TRUE(near(seen(from + c.moveBy), c.colour));
    if (c.moveBy != Vec3(0)) {
      EXPECT_TRUE(near(seen(from), {0, 0, 255, 255}));
    }
    EXPECT_TRUE(near(seen(left_->gameObject().position()), {255, 0, 0, 255}));
    EXPECT_TRUE(left_->baked());
    engine_->destroy(root);
    renderFrame();
  }
}

}  // namespace
}  // namespace nm::test
