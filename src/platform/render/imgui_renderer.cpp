#include "platform/render/imgui_renderer.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/render_system.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace nm {

namespace {

const char* kImGuiShader = R"(
@common
VARYING vec2 v_uv;
VARYING vec4 v_color;
@pass 0
@vertex
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_proj;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_proj * vec4(a_position, 0.0, 1.0);
}
@fragment
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = v_color * texture(u_tex, v_uv); }
)";

struct ImGuiGl {
  std::shared_ptr<Shader> shader;
  GLint projLoc = -1;
  int texUnit = 1;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizeiptr vboBytes = 0, iboBytes = 0;  // storage given to each, which later frames write into
  GLuint font = 0;
  bool failed = false;

  bool ensure() {
    if (shader) return true;
    if (failed) return false;
    std::string error;
    shader = Shader::compile(kImGuiShader, "<imgui>", error);
    if (!shader) {
      failed = true;
      logInfo("render: the GUI shader failed: " + error);
      return false;
    }
    const ShaderPass* p = shader->pass(0);
    projLoc = glGetUniformLocation(p->program, "u_proj");
    for (const auto& u : p->uniforms)
      if (u.name == "u_tex") texUnit = u.unit;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    return true;
  }
  void uploadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (!font) glGenTextures(1, &font);
    glBindTexture(GL_TEXTURE_2D, font);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One byte a texel, read as white with that coverage (what the RGBA copy would hold): a
    // quarter of the memory, on the GPU and off it. WebGL 2 has no texture swizzle (setting it is
    // an error there, and the coverage would read as red): there the font goes up as RGBA.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    const bool swizzled = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (swizzled) {
      io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, px);
    } else {
      io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(font)));
    // The pixels live on the GPU now. An atlas that still holds what it was baked from bakes them
    // again when it is next asked for them (an upload to another context), so its CPU copy goes;
    // one whose input was cleared keeps its only copy.
    if (!io.Fonts->ConfigData.empty() && !io.Fonts->Locked) io.Fonts->ClearTexData();
  }
  void release() {
    shader.reset();
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (font) glDeleteTextures(1, &font);
    vao = vbo = ibo = font = 0;
    vboBytes = iboBytes = 0;
    failed = false;
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  }
};

ImGuiGl& gl() {
  static ImGuiGl g;
  return g;
}

void setVertexLayout(size_t firstVertex) {
  const GLsizei stride = sizeof(ImDrawVert);
  const size_t base = firstVertex * sizeof(ImDrawVert);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(ImDrawVert, pos)));
  glDisableVertexAttribArray(1);
  glVertexAttrib3f(1, 0, 0, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(base + offsetof(ImDrawVert, col)));
}

}  // namespace

void invalidateImGuiFonts() {
  if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void shutdownImGuiRenderer() { gl().release(); }

ImTextureID imguiTextureId(const Texture& t) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.glId())); }

void renderImGuiDrawData(ImDrawData* data) {
  if (!data || !data->Valid || data->CmdListsCount == 0) return;
  const int fbW = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
  const int fbH = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
  if (fbW <= 0 || fbH <= 0) return;
  ImGuiGl& g = gl();
  if (!g.ensure()) return;
  if (!ImGui::GetIO().Fonts->TexID || !g.font) g.uploadFonts();

  const ShaderPass* pass = g.shader->pass(0);
  glUseProgram(pass->program);
  PassState st;
  st.cull = CullMode::Off;
  st.zwrite = false;
  st.ztest = DepthTest::Always;
  st.blend = BlendMode::Alpha;
  applyPassState(st, false);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbW, fbH);
  const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
  const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
  const float proj[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0,
                          (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUniformMatrix4fv(g.projLoc, 1, GL_FALSE, proj);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(g.texUnit));
  const ImVec2 clipOff = data->DisplayPos, clipScale = data->FramebufferScale;
  RenderSystem* rs = RenderSystem::current();
  // Every list goes into one buffer pair at its own place. The storage is given once and grown
  // by half again when too small, then written into: giving it afresh every frame made the
  // driver allocate every frame, and no draw of this frame reads a part written after it.
  auto reserve = [](GLenum target, GLsizeiptr& capacity, GLsizeiptr bytes) {
    if (bytes <= capacity) return;
    capacity = std::max<GLsizeiptr>(bytes + bytes / 2, 64 * 1024);
    glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
  };
  reserve(GL_ARRAY_BUFFER, g.vboBytes, static_cast<GLsizeiptr>(data->TotalVtxCount * sizeof(ImDrawVert)));
  reserve(GL_ELEMENT_ARRAY_BUFFER, g.iboBytes, static_cast<GLsizeiptr>(data->TotalIdxCount * sizeof(ImDrawIdx)));
  size_t firstVertex = 0, firstIndex = 0;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(firstVertex * sizeof(ImDrawVert)),
                    static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(firstIndex * sizeof(ImDrawIdx)),
                    static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)), list->IdxBuffer.Data);
    size_t layoutFor = static_cast<size_t>(-1);
    for (int i = 0; i < list->CmdBuffer.Size; ++i) {
      const ImDrawCmd& cmd = list->CmdBuffer[i];
      if (cmd.UserCallback) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      const float x0 = (cmd.ClipRect.x - clipOff.x) * clipScale.x, y0 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
      const float x1 = (cmd.ClipRect.z - clipOff.x) * clipScale.x, y1 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
      if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
      if (layoutFor != firstVertex + cmd.VtxOffset) {
        layoutFor = firstVertex + cmd.VtxOffset;
        setVertexLayout(layoutFor);
      }
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(fbH - y1), static_cast<GLsizei>(x1 - x0),
                static_cast<GLsizei>(y1 - y0));
      // Commands recorded before the atlas was first uploaded carry no texture: they mean the font.
      GLuint tex = static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID()));
      glBindTexture(GL_TEXTURE_2D, tex ? tex : g.font);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                     reinterpret_cast<void*>((firstIndex + cmd.IdxOffset) * sizeof(ImDrawIdx)));
      if (rs) rs->countDraw(cmd.ElemCount / 3);
    }
    firstVertex += static_cast<size_t>(list->VtxBuffer.Size);
    firstIndex += static_cast<size_t>(list->IdxBuffer.Size);
  }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  glVertexAttrib4f(3, 1, 1, 1, 1);
  if (rs) rs->gpu().invalidate();
}

}  // namespace nm
