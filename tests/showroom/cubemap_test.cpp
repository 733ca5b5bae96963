// Cube reflections: the face order, the passes of a face, the set-up checks and the published
// textures through the recording device; what the cubes and a painted surface show through Mesa.
#include "gl_fixture.h"
#include "platform/core/log.h"
#include "platform/render/device.h"
#include "platform/render/graphics.h"
#include "platform/render/render_recorder.h"
#include "showroom/cubemap_controller.h"
#include "showroom/cubemap_face.h"

namespace nm::test {
namespace {

// Both layers are left out of the controller's culling mask. The mirror layer is for surfaces that
// show the reflection and must not appear in it.
constexpr int kControllerLayer = 5;
constexpr int kMirrorLayer = 3;

class CubemapTest : public RenderTest {
 protected:
  std::shared_ptr<Shader> shader(const std::string& name) {
    std::string e;
    auto s = Resources::load<Shader>("shaders/" + name, e);
    EXPECT_TRUE(s) << e;
    return s;
  }
  // A controller with every shader set, not yet enabled.
  CubemapController& addController(Vec3 at = Vec3(0), bool enabled = true) {
    // The object stays inactive while the fields are filled, because activating it runs the set-up
    // checks and those fail on a missing shader. Passing false for enabled leaves activation to
    // the caller, who can first change shaders, device limits or the blank cube.
    GameObject* o = engine_->createObject("Reflections");
    o->setActive(false);
    o->setPosition(at);
    o->setLayer(kControllerLayer);
    auto& c = o->addComponent<CubemapController>();
    c.encodeShader.ptr = shader("cubemap_encode");
    c.cubeShader.ptr = shader("cubemap_cube");
    c.quadShader.ptr = shader("cubemap_quad");
    c.blurShader.ptr = shader("cubemap_blur");
    c.shadowShader.ptr = shader("cubemap_shadow");
    // Bits 5 and 3 make 32 + 8 = 40, so the mask is ~40: every layer except those two.
    c.cullingMask = ~((1 << kControllerLayer) | (1 << kMirrorLayer));
    c.cubemapSize = 64;
    if (enabled) o->setActive(true);
    return c;
  }
  // The faces rendered into the plain cube, in order.
  static std::vector<int> plainFaces(const RenderRecorder& rec, const CubemapController& c) {
    std::vector<int> faces;
    // Counts only renders into the plain cube whose mask is exactly one face, so the HDR and blur
    // cubes do not add duplicates. The order of the events is the order of the faces.
    for (const RenderEvent& e : rec.events())
      if (e.kind == RenderEvent::CubeRender && e.destination == c.plainCube())
        for (int f = 0; f < 6; ++f)
          if (e.faceMask == 1 << f) faces.push_back(f);
    return faces;
  }
};

TEST_F(CubemapTest, RefreshRatesRenderTheirFacesInTurn) {
  struct Case {
    CubemapController::RefreshRate rate;
    int frames;
    std::vector<int> faces;
  };
  using R = CubemapController::RefreshRate;
  // The rates give 1, 2, 4 and 6 faces a frame. Fast over two frames makes eight faces, which pass
  // 5, wrap to 0 and go on to 2. Recording starts after the controller is set up, and the first
  // face seen is 1.
  const Case cases[] = {
      {R::Slow, 7, {1, 2, 3, 4, 5, 0, 1}},
      {R::Medium, 3, {1, 2, 3, 4, 5, 0}},
      {R::Fast, 2, {1, 2, 3, 4, 5, 0, 1, 2}},
      {R::VeryFast, 1, {1, 2, 3, 4, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rate));
    CubemapController& cc = addController();
    cc.refreshRate = c.rate;
    RenderRecorder rec;
    for (int i = 0; i < c.frames; ++i) engine_->frame(1.0 / 60);
    EXPECT_EQ(plainFaces(rec, cc), c.faces);
    // Removes this controller, and runs a frame for the removal to take effect, before the next
    // case adds its own.
    engine_->destroy(&cc.gameObject());
    engine_->frame(1.0 / 60);
  }
}

TEST_F(CubemapTest, AFaceRunsItsPassesInOrder) {
  CubemapController& cc = addController();
  cc.refreshRate = CubemapController::RefreshRate::Slow;
  cc.shadowed = true;
  cc.antialiasingShader.ptr = shader("cubemap_antialias");
  cc.colorSpace = 1;
  // addController has already enabled the component, so the shader assigned above would go unused
  // without this off and on.
  cc.setEnabled(false);
  cc.setEnabled(true);  // the antialiasing material is made at enable
  RenderRecorder rec;
  for (int i = 0; i < 3; ++i) engine_->frame(1.0 / 60);  // faces 1, 2, 3 (3 looks down)

  // Turns the recorded events into short strings, each with the width of its destination, and
  // keeps those of the third face only. The sizes are part of the expectation, so a pass drawing
  // into the wrong texture shows up as well.
  std::vector<std::string> steps;
  int face = 0;
  for (const RenderEvent& e : rec.events()) {
    std::string s;
    // The encode camera is known by its name prefix. The scene has no camera of its own, so the
    // other camera render is the capture.
    if (e.kind == RenderEvent::CameraRender)
      s = e.camera.rfind("cubemapCameraRgbm_", 0) == 0 ? "encode camera" : "capture";
    else if (e.kind == RenderEvent::CubeRender)
      s = e.destination == cc.plainCube() ? "plain face" : e.destination == cc.hdrCube() ? "hdr face" : "blur face";
    else
      s = e.shader.substr(e.shader.rfind('/') + 1) + " " + std::to_string(e.pass);
    // A capture opens each face, so it is counted before the test below; otherwise the third face
    // would lose its first step.
    if (s == "capture") ++face;
    if (face == 3) steps.push_back(s + " " + std::to_string(e.destinationWidth));
  }
  // Capture, antialiasing and shadow work at the cube size of 64. The encode camera then fills a
  // 256 work texture, passes 0 and 1 of the blur run over it twice, and the result is encoded into
  // the 128 blur face.
  const std::vector<std::string> want = {
      "capture 64",         "cubemap_antialias.shader 0 64", "cubemap_shadow.shader 0 64", "plain face 64",
      "cubemap_encode.shader 1 64", "hdr face 64",            "encode camera 256",          "cubemap_blur.shader 0 256",
      "cubemap_blur.shader 1 256",  "cubemap_blur.shader 0 256", "cubemap_blur.shader 1 256",
      "cubemap_encode.shader 1 256", "blur face 128"};
  EXPECT_EQ(steps, want);
  // Looks at the blits of all three faces, not just the third, and expects one blur size
  // throughout, so the second round blurs no wider than the first.
  for (const RenderEvent* e : rec.blits()) {
    if (e->shader.find("cubemap_blur") != std::string::npos) {
      EXPECT_FLOAT_EQ(e->property("blurSize")->value.x, 0.006484375f);
    }
  }
  // The capture camera looks down (pitch 90) for face 3, and the encode camera now draws into
  // the blur work texture.
  EXPECT_NEAR(cc.captureCamera()->gameObject().eulerAngles().x, 90, 0.01f);
  EXPECT_EQ(cc.encodeCamera()->target()->width(), 256);
}

TEST_F(CubemapTest, SetUpChecksLogTheirFailureAndSwitchOff) {
  struct Case {
    const char* message;
    bool dropShader;
    int shaderLevel;
    bool renderTextures;
    bool halfFloat;
  };
  // Each failing row breaks exactly one condition, so the message must come from that check. The
  // last row breaks none.
  const Case cases[] = {
      {"Not all shaders", true, 30, true, true},
      {"Not supported Shader Model 3.0", false, 20, true, true},
      {"Not supported Render Textures", false, 30, false, true},
      {"Not supported ARGBHalf(Floating-point) Render Textures", false, 30, true, false},
      {nullptr, false, 32, true, true},  // a level above 30 passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "shader level 32");
    // Starts from the real capabilities, so whatever a case does not set stays as the driver
    // reports it.
    DeviceCaps caps = deviceCaps();
    caps.shaderLevel = c.shaderLevel;
    caps.renderTextures = c.renderTextures;
    caps.halfFloatTargets = c.halfFloat;
    overrideDeviceCaps(&caps);
    // An empty log makes the last line below belong to this case.
    clearLog();
    CubemapController& cc = addController(Vec3(0), false);
    if (c.dropShader) cc.quadShader.ptr = nullptr;
    // The checks run here, so the missing shader and the overridden capabilities must both be in
    // place by now. The override is dropped straight afterwards, before caps goes out of scope and
    // before the next frame.
    cc.gameObject().setActive(true);
    overrideDeviceCaps(nullptr);
    if (c.message) {
      ASSERT_FALSE(logLines().empty());
      EXPECT_NE(logLines().back().find(c.message), std::string::npos) << logLines().back();
      EXPECT_FALSE(cc.enabled());
      EXPECT_FALSE(cc.live());
      // A failed check must stop before cameras are built. No blank cube is set in this test, so
      // the global texture is empty as well.
      EXPECT_EQ(cc.captureCamera(), nullptr);
      EXPECT_EQ(ShaderGlobals::getTexture("_Cube"), nullptr);  // never the live cube
    } else {
      EXPECT_TRUE(cc.enabled());
      EXPECT_TRUE(cc.live());
      EXPECT_EQ(ShaderGlobals::getTexture("_Cube").get(), cc.plainCube());
    }
    engine_->destroy(&cc.gameObject());
    engine_->frame(1.0 / 60);
  }
}

TEST_F(CubemapTest, PublishesTheLiveCubesAndTheBlankOneWhenDisabled) {
  CubemapController& cc = addController(Vec3(0), false);
  auto blank = solidCube({0.1f, 0.2f, 0.3f, 1});
  // Set while the object is still inactive, so the blank cube is known from the first set-up on.
  cc.blankCubemap.ptr = blank;
  cc.gameObject().setActive(true);
  // The three cubes are published by the set-up itself, before a frame has run.
  EXPECT_EQ(ShaderGlobals::getTexture("_Cube").get(), cc.plainCube());
  EXPECT_EQ(ShaderGlobals::getTexture("_CubeHDR").get(), cc.hdrCube());
  EXPECT_EQ(ShaderGlobals::getTexture("_CubeBlurHDR").get(), cc.blurCube());
  // The plain cube follows cubemapSize, while the blur cube is 128 here although cubemapSize is
  // 64.
  EXPECT_EQ(cc.plainCube()->width(), 64);
  EXPECT_EQ(cc.blurCube()->width(), 128);
  engine_->frame(1.0 / 60);
  const int next = cc.nextFace();

  cc.setEnabled(false);
  // Shaders that read these names keep a valid texture while the controller is off.
  for (const char* name : {"_Cube", "_CubeHDR", "_CubeBlurHDR"}) EXPECT_EQ(ShaderGlobals::getTexture(name), blank) << name;
  EXPECT_FALSE(cc.live());
  engine_->frame(1.0 / 60);
  EXPECT_EQ(cc.gameObject().childCount(), 0u);  // both cameras and the resampling cube are gone
  cc.setEnabled(true);
  EXPECT_EQ(cc.nextFace(), next);  // the face to render survives a disable
}

TEST_F(CubemapTest, StopUpdateAndLowQualityRenderNothing) {
  CubemapController& cc = addController();
  cc.stopUpdate = true;
  {
    // The inner scope ends this recorder before the second one starts.
    RenderRecorder rec;
    engine_->frame(1.0 / 60);
    EXPECT_TRUE(rec.events().empty());
    // Stopping updates freezes the cubes but keeps them published, unlike the low quality level
    // below, which takes the controller out of the live state.
    EXPECT_TRUE(cc.live());
  }
  cc.stopUpdate = false;
  cc.minQualityLevel = 1;  // the engine here stays at level 0
  RenderRecorder rec;
  engine_->frame(1.0 / 60);
  EXPECT_TRUE(plainFaces(rec, cc).empty());
  EXPECT_FALSE(cc.live());
  EXPECT_EQ(ShaderGlobals::getTexture("_Cube"), nullptr);
  cc.minQualityLevel = 0;
  engine_->frame(1.0 / 60);
  EXPECT_TRUE(cc.live());
  // One recorder spans both frames, so exactly two faces means the low-quality frame added none.
  // The default rate renders two a frame, and the skipped frames did not advance the face counter.
  EXPECT_EQ(plainFaces(rec, cc), (std::vector<int>{1, 2}));
}

// Pixels through Mesa: a red box to the +x side and slightly up, a green one below; the sky
// everywhere else.
class CubemapPixelsTest : public CubemapTest {
 protected:
  // Reads one direction of a published cube. The shader samples the same direction for each pixel
  // of a 4 x 4 target, so the pixel at (2, 2) stands for them all. With decode set, the colour is
  // multiplied by alpha x 8: a stored 1 with alpha 0.125 comes back as 1.
  Rgba look(const std::string& global, Vec3 dir, bool decode) {
    std::string e;
    auto s = Shader::compile(R"(
@pass 0
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_MVP;
void main() { gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform samplerCube _Probe;
uniform vec4 _Dir;
uniform float _Decode;
out vec4 o_color;
void main() {
  vec4 c = texture(_Probe, _Dir.xyz);
  o_color = _Decode > 0.5 ? vec4(c.rgb * c.a * 8.0, 1.0) : c;
}
)", "probe", e);
    EXPECT_TRUE(s) << e;
    Material m(s);
    m.setTexture("_Probe", ShaderGlobals::getTexture(global));
    m.setVector("_Dir", Vec4(dir, 0));
    m.setFloat("_Decode", decode ? 1 : 0);
    auto out = RenderTexture::create(4, 4, 0);
    // There is no source texture; the cube reaches the shader as _Probe instead.
    Graphics::blit(nullptr, out.get(), &m, 0);
    return texturePixel(*out, 2, 2);
  }
};

TEST_F(CubemapPixelsTest, CubesShowTheSkyAndNearbyObjectsTheRightWayRound) {
  // Without half-float targets the controller's set-up checks would switch it off, leaving no
  // cubes to read.
  if (!deviceCaps().halfFloatTargets) GTEST_SKIP() << "this driver has no half-float targets";
  addBox("Red", {4, 1.6f, 0}, {1, 0, 0, 1}).gameObject().setLocalScale({1, 2, 2});
  addBox("Green", {0, -3, 0}, {0, 1, 0, 1}).gameObject().setLocalScale({2, 1, 2});
  CubemapController& cc = addController();
  // Six faces a frame, so the single frame below fills the whole cube.
  cc.refreshRate = CubemapController::RefreshRate::VeryFast;
  engine_->frame(1.0 / 60);

  struct Case {
    const char* global;
    bool decode;
  };
  for (const Case& c : {Case{"_Cube", false}, Case{"_CubeHDR", true}}) {
    SCOPED_TRACE(c.global);
    // At x = 4 this direction has risen to 4 x 0.4 = 1.6, the centre of the red box. The mirrored
    // directions below, with y or x negated, must miss it.
    const Rgba red = look(c.global, {1, 0.4f, 0}, c.decode);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 60);
    // Below the box's level along +x there is only sky: the face is not upside down.
    const Rgba underRed = look(c.global, {1, -0.4f, 0}, c.decode);
    EXPECT_LT(underRed.r, underRed.g + 40) << underRed.r << " " << underRed.g << " " << underRed.b;
    const Rgba down = look(c.global, {0, -1, 0}, c.decode);
    EXPECT_GT(down.g, 200);
    EXPECT_LT(down.r, 60);
    const Rgba up = look(c.global, {0, 1, 0}, c.decode);  // the sky
    EXPECT_GT(up.b, up.r);
    const Rgba back = look(c.global, {-1, 0.4f, 0}, c.decode);
    EXPECT_LT(back.r, 160);
  }
  // The blurred cube is smooth but still red toward the box and green below.
  const Rgba blurRed = look("_CubeBlurHDR", {1, 0.4f, 0}, true);
  EXPECT_GT(blurRed.r, blurRed.g + 80);
  // The margin against blue is smaller because the blur mixes in sky, which is bluer than it is
  // red.
  EXPECT_GT(blurRed.r, blurRed.b + 40);
  const Rgba blurDown = look("_CubeBlurHDR", {0, -1, 0}, true);
  EXPECT_GT(blurDown.g, blurDown.r + 80);
}

TEST_F(CubemapPixelsTest, PaintReflectsWhatIsAroundIt) {
  if (!deviceCaps().halfFloatTargets) GTEST_SKIP() << "this driver has no half-float targets";
  std::string e;
  auto paint = std::make_shared<Material>(Resources::load<Shader>("shaders/carpaint", e));
  ASSERT_TRUE(paint->shader()) << e;
  // With black paint and full reflection, the colour on the panel has to come from the cube.
  paint->setColor("_Color", {0, 0, 0, 1});
  paint->setColor("_BackColor", {0, 0, 0, 1});
  paint->setFloat("_Reflection", 1);
  // A dark painted panel facing the camera (at z = -5) mirrors what lies behind the camera.
  MeshRenderer& panel = addBox("Panel", {0, 0, 0}, {0, 0, 0, 1}, kMirrorLayer);
  panel.gameObject().setLocalScale({3, 3, 0.1f});
  panel.setMaterial(paint);
  Camera& camera = addCamera("Camera", {0, 0, 0, 1});
  camera.clearFlags = ClearFlags::Skybox;
  // The capture point lies between the panel at z = 0 and the camera at z = -5, so the cube sees
  // what is behind the camera.
  addController({0, 0, -1});
  struct Case {
    const char* name;
    bool redBehind;
  };
  for (const Case& c : {Case{"sky", false}, Case{"red box", true}}) {
    SCOPED_TRACE(c.name);
    GameObject* red = nullptr;
    // At z = -12 the box is behind the camera, so red can reach the frame only through the
    // reflection. The sky case runs first because the box is not removed again.
    if (c.redBehind) red = &addBox("Behind", {0, 0, -12}, {1, 0, 0, 1}).gameObject();
    if (red) red->setLocalScale({8, 8, 1});
    // Four frames make eight faces, more than the six needed, so no face still shows the scene
    // from before the box was added.
    for (int i = 0; i < 4; ++i) renderFrame();  // a whole cube at two faces a frame
    const Rgba p = framePixel(80, 60);
    if (c.redBehind) {
      EXPECT_GT(p.r, p.g + 40) << p.r << " " << p.g << " " << p.b;
      EXPECT_GT(p.r, p.b + 40);
    } else {
      EXPECT_GT(p.b, p.r) << p.r << " " << p.g << " " << p.b;
      // Rules out a panel that stayed black, which a comparison of blue and red alone might let
      // through.
      EXPECT_GT(p.b, 40);
    }
  }
}

}  // namespace
}  // namespace nm::test
