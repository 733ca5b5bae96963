/*
 * Turns shader text with @ directives into GL programs. Shader::compile splits the text into
 * common, vertex and fragment parts, assemble builds the GLSL for each stage, and compileStage
 * compiles it. The compiled stages wait in a pending list until linkPass joins them, either at
 * once or when pass() first asks for that pass. A shader that mentions NM_PLAIN_MAINTEX gets a
 * second set of passes built with that name defined. The default textures at the end are one cache
 * shared by property parsing and other callers.
 */
#include "platform/render/shader.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/asset.h"
#include "platform/render/builtin_shaders.h"
#include "platform/render/gl.h"
#include "platform/render/gl_context.h"
#include "platform/render/texture.h"

namespace nm {

namespace {

// The position in this table is the Builtin value that linkPass uses as index, so names and enum
// must keep the same order; the assertion below checks only the count.
const char* kBuiltinNames[] = {"nm_Model",        "nm_NormalMatrix", "nm_View",       "nm_Proj",
                               "nm_ViewProj",     "nm_MVP",          "nm_CameraPos",  "nm_Time",
                               "nm_SunDir",       "nm_SunColor",     "nm_AmbientSky", "nm_AmbientGround",
                               "nm_FogColor",     "nm_FogParams",    "nm_ShadowMatrix", "nm_ShadowMap",
                               "nm_ShadowParams", "nm_ScreenParams", "nm_SkyTop",     "nm_SkyHorizon",
                               "nm_SkyGround",    "nm_ReceiveShadows"};
static_assert(sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]) == static_cast<size_t>(Builtin::Count));

struct StageText {
  std::string text;
  int firstLine = 0;  // line of the file where the stage starts
};

// One @pass as read from the text. `line` is where its directive stands, for errors found only
// after the whole file is read; a stage with empty text counts as missing.
struct PassText {
  int number = 0;
  int line = 0;
  PassState state;
  StageText vertex, fragment;
};

// Carriage returns count as blanks, so files with Windows line ends parse the same.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// The uniform types that linkPass gives a texture unit.
bool isSampler(GLenum t) {
  return t == GL_SAMPLER_2D || t == GL_SAMPLER_CUBE || t == GL_SAMPLER_2D_SHADOW || t == GL_SAMPLER_3D;
}

// Answers the shader object, or 0 with the compiler's message in `log`; a failed object is deleted
// here, so the caller has nothing to free.
GLuint compileStage(GLenum kind, const std::string& src, std::string& log) {
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // At least one character is kept, so data() has room even when the driver reports no log.
    // Going through c_str() below then cuts the text at its terminator.
    log.assign(n > 1 ? n : 1, '\0');
    glGetShaderInfoLog(s, n, nullptr, log.data());
    log = trim(log.c_str());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The GLSL of one stage: prelude, common text, the stage, with includes expanded. A #line
// directive keeps compiler line numbers equal to the file's.
bool assemble(const std::string& stage, const StageText& common, const StageText& body,
              const Shader::IncludeResolver& includes, const char* define, std::string& out, std::string& error) {
  std::ostringstream o;
  // #version has to open the source. VARYING lets common text declare a value once for both
  // stages: "VARYING vec2 v_uv;" becomes an out in the vertex stage and an in in the fragment
  // stage.
  o << "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
    << "#define " << stage << " 1\n#define VARYING " << (stage == "VERTEX" ? "out" : "in") << "\n";
  if (define) o << "#define " << define << " 1\n";
  for (const StageText* part : {&common, &body}) {
    if (part->text.empty()) continue;
    o << "#line " << part->firstLine << "\n";
    std::istringstream in(part->text);
    int line = part->firstLine;
    for (std::string l; std::getline(in, l); ++line) {
      const std::string t = trim(l);
      if (t.rfind("@include", 0) == 0) {
        const std::string name = trim(t.substr(8));
        std::string text;
        if (!includes || !includes(name, text)) {
          error = "line " + std::to_string(line) + ": cannot include \"" + name + "\"";
          return false;
        }
        o << "#line 1\n" << text << "\n#line " << line + 1 << "\n";
      } else {
        o << l << "\n";
      }
    }
  }
  out = o.str();
  return true;
}

// Sets the one field of the pass state that the directive names, leaving the others alone. A
// missing value reads as an empty string and ends in the error branch. The returns use the comma
// operator: the message is assigned, then false is returned.
bool parseState(const std::vector<std::string>& w, PassState& st, std::string& error) {
  const std::string& key = w[0];
  const std::string v = w.size() > 1 ? w[1] : "";
  if (key == "@cull") {
    if (v == "back") st.cull = CullMode::Back;
    else if (v == "front") st.cull = CullMode::Front;
    else if (v == "off") st.cull = CullMode::Off;
    else return error = "@cull takes back, front or off", false;
  } else if (key == "@zwrite") {
    if (v != "on" && v != "off") return error = "@zwrite takes on or off", false;
    st.zwrite = v == "on";
  } else if (key == "@ztest") {
    if (v == "less") st.ztest = DepthTest::Less;
    else if (v == "lequal") st.ztest = DepthTest::LEqual;
    else if (v == "always") st.ztest = DepthTest::Always;
    else if (v == "greater") st.ztest = DepthTest::Greater;
    else if (v == "equal") st.ztest = DepthTest::Equal;
    else return error = "@ztest takes less, lequal, always, greater or equal", false;
  } else if (key == "@blend") {
    if (v == "off") st.blend = BlendMode::Off;
    else if (v == "alpha") st.blend = BlendMode::Alpha;
    else if (v == "additive") st.blend = BlendMode::Additive;
    else if (v == "premultiplied") st.blend = BlendMode::Premultiplied;
    else if (v == "multiply") st.blend = BlendMode::Multiply;
    else return error = "@blend takes off, alpha, additive, premultiplied or multiply", false;
  } else {
    return error = "unknown directive " + key, false;
  }
  return true;
}

bool parseProperty(const std::vector<std::string>& w, ShaderProperty& p, std::string& error) {
  if (w.size() < 3) return error = "@property needs a name, a kind and a value", false;
  p.name = w[1];
  const std::string& kind = w[2];
  // A number that is absent leaves its default and still counts as success, so trailing components
  // may be omitted.
  auto num = [&](size_t i, float& f) {
    if (i >= w.size()) return true;
    try {
      f = std::stof(w[i]);
    } catch (...) {
      error = "@property " + p.name + ": \"" + w[i] + "\" is not a number";
      return false;
    }
    return true;
  };
  if (kind == "float") {
    p.kind = ShaderProperty::Float;
    return num(3, p.value.x);
  }
  if (kind == "color" || kind == "vector") {
    p.kind = ShaderProperty::Vector;
    // Colours default to opaque white and vectors to zero: "color 1 0.5" gives (1, 0.5, 1, 1),
    // "vector 1 0.5" gives (1, 0.5, 0, 0).
    p.value = kind == "color" ? Vec4(1) : Vec4(0);
    return num(3, p.value.x) && num(4, p.value.y) && num(5, p.value.z) && num(6, p.value.w);
  }
  if (kind == "texture") {
    p.kind = ShaderProperty::Texture;
    const std::string v = w.size() > 3 ? w[3] : "white";
    // The built-in names such as white come first; any other word is taken as the path of a
    // texture resource.
    p.texture = defaultTexture(v);
    if (!p.texture) {
      std::string e;
      p.texture = Resources::load<Texture>(v, e);
      if (!p.texture) return error = "@property " + p.name + ": " + e, false;
    }
    return true;
  }
  return error = "@property " + p.name + ": unknown kind \"" + kind + "\" (float, color, vector, texture)", false;
}

// Links a pass's compiled stages (deleting them either way) and reads its uniforms into
// `out`. The current program is left as it was: the renderer caches which one is bound.
bool linkPass(Shader::Stages& stages, const std::string& origin, int number, ShaderPass& out, std::string& error) {
  const GLuint v = stages.vertex, f = stages.fragment;
  // Cleared before linking: the handles are deleted below, so the destructor must not delete them
  // again, and an empty entry also keeps a failed link from being tried on every draw.
  stages = {};
  GLuint prog = glCreateProgram();
  glAttachShader(prog, v);
  glAttachShader(prog, f);
  // Attribute locations take effect only at the next link, so they must be bound before
  // glLinkProgram. The fixed numbers let one vertex layout serve all shaders.
  glBindAttribLocation(prog, 0, "a_position");
  glBindAttribLocation(prog, 1, "a_normal");
  glBindAttribLocation(prog, 2, "a_uv");
  glBindAttribLocation(prog, 3, "a_color");
  glLinkProgram(prog);
  // Deleting an attached stage only marks it; GL frees it once the program that holds it goes.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &n);
    std::string l(n > 1 ? n : 1, '\0');
    glGetProgramInfoLog(prog, n, nullptr, l.data());
    glDeleteProgram(prog);
    error = origin + ": pass " + std::to_string(number) + ": link failed: " + trim(l.c_str());
    return false;
  }
  out.program = prog;
  // glUniform1i acts on the current program, so this one is made current for setting sampler units
  // and the previous one is put back at the end.
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(prog);
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  int unit = 1;  // unit 0 holds the shadow map
  for (GLint i = 0; i < count; ++i) {
    char name[128];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    std::string n = name;
    // GL reports an array under the name of its first element, "lights[0]"; the slot is stored as
    // plain "lights".
    if (auto br = n.find('['); br != std::string::npos) n = n.substr(0, br);
    const GLint loc = glGetUniformLocation(prog, name);
    // Names starting with nm_ are filled in by the renderer. Their locations go to the builtin
    // table and they stay out of the material's uniform list.
    if (n.rfind("nm_", 0) == 0) {
      for (int b = 0; b < static_cast<int>(Builtin::Count); ++b)
        if (n == kBuiltinNames[b]) out.builtin[b] = loc;
      if (n == "nm_ShadowMap") glUniform1i(loc, 0);
      continue;
    }
    UniformSlot s;
    s.name = n;
    s.type = type;
    s.location = loc;
    if (size > 1)
      for (GLint k = 0; k < size; ++k) {
        // Array elements are addressed by name without brackets: element 2 of "lights" is
        // "lights2".
        s.elements.push_back(n + std::to_string(k));
        s.elementLocations.push_back(glGetUniformLocation(prog, (n + "[" + std::to_string(k) + "]").c_str()));
      }
    if (isSampler(type)) {
      // Units are handed out from 1 in the order GL lists the uniforms and fixed here, once per
      // program.
      s.unit = unit++;
      glUniform1i(loc, s.unit);
    }
    out.uniforms.push_back(std::move(s));
  }
  glUseProgram(static_cast<GLuint>(previous));
  return true;
}

}  // namespace

// Frees linked programs and also stages that were compiled but never linked. Zero handles are
// skipped, so a shader made without a render context makes no GL calls here.
Shader::~Shader() {
  for (auto* list : {&passes_, &plainPasses_})
    for (auto& p : *list)
      if (p.program) glDeleteProgram(p.program);
  for (auto* list : {&pending_, &plainPending_})
    for (auto& s : *list) {
      if (s.vertex) glDeleteShader(s.vertex);
      if (s.fragment) glDeleteShader(s.fragment);
    }
}

// Links a pass the first time it is asked for. It answers null for a number out of range, a gap in
// the numbering or a failed link; the failure is logged once, since linkPass empties the pending
// entry.
const ShaderPass* Shader::linked(std::vector<ShaderPass>& passes, std::vector<Stages>& pending, int index) const {
  if (index < 0 || index >= static_cast<int>(passes.size())) return nullptr;
  if (index < static_cast<int>(pending.size()) && pending[index].vertex) {
    std::string error;
    if (!linkPass(pending[index], name_, index, passes[index], error)) logInfo("render: " + error);
  }
  return passes[index].program ? &passes[index] : nullptr;
}

const ShaderPass* Shader::pass(int index) const { return linked(passes_, pending_, index); }

// Prefers the plain variant when asked for, and falls back to the full pass when the shader has
// none or it did not link.
const ShaderPass* Shader::pass(int index, bool plainMainTex) const {
  if (plainMainTex)
    if (const ShaderPass* p = linked(plainPasses_, plainPending_, index)) return p;
  return pass(index);
}

// Answers the state without forcing a link: a pass counts as present when it has a program or
// still waits for one. After a failed link it has neither, so the answer turns to null.
const PassState* Shader::passState(int index) const {
  if (index < 0 || index >= static_cast<int>(passes_.size())) return nullptr;
  if (!passes_[index].program && (index >= static_cast<int>(pending_.size()) || !pending_[index].vertex))
    return nullptr;
  return &passes_[index].state;
}

const ShaderProperty* Shader::property(const std::string& name) const {
  for (const auto& p : properties_)
    if (p.name == name) return &p;
  return nullptr;
}

// Reads the text line by line with `current` pointing at the section that receives plain lines,
// then checks, assembles and compiles the passes. On failure it answers null with `error` set, and
// the stages already stored are freed by the shader's destructor.
std::shared_ptr<Shader> Shader::compile(const std::string& text, const std::string& origin, std::string& error,
                                        const IncludeResolver& includes, Link link) {
  std::shared_ptr<Shader> sh(new Shader());
  sh->name_ = origin;
  StageText common;
  std::vector<PassText> passes;
  StageText* current = nullptr;
  std::istringstream in(text);
  int lineNo = 0;
  auto fail = [&](int line, const std::string& what) {
    error = origin + ": line " + std::to_string(line) + ": " + what;
    return nullptr;
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    const std::string t = trim(line);
    // @include is not treated as a directive here; it stays in the section's text for assemble to
    // expand at its place.
    const bool directive = t.size() > 1 && t[0] == '@' && t.rfind("@include", 0) != 0;
    if (!directive) {
      if (current) {
        // Remembers where the section's text begins, for the #line directive. Blank lines are
        // stored too, so the count stays in step with the file.
        if (current->text.empty()) current->firstLine = lineNo;
        current->text += line + "\n";
      } else if (!t.empty() && t.rfind("//", 0) != 0) {
        return fail(lineNo, "text outside @common, @vertex or @fragment");
      }
      continue;
    }
    const auto w = words(t);
    std::string e;
    if (w[0] == "@queue") {
      if (w.size() < 2) return fail(lineNo, "@queue needs a value");
      // The named queues are plain numbers, and a number may be given directly. The scene drawing
      // treats 2500 and up as transparent, so geometry (2000) is drawn before the sky and
      // transparent (3000) after it.
      if (w[1] == "background") sh->queue_ = 1000;
      else if (w[1] == "geometry") sh->queue_ = 2000;
      else if (w[1] == "transparent") sh->queue_ = 3000;
      else if (w[1] == "overlay") sh->queue_ = 4000;
      else {
        try {
          sh->queue_ = std::stoi(w[1]);
        } catch (...) {
          return fail(lineNo, "@queue takes background, geometry, transparent, overlay or a number");
        }
      }
      current = nullptr;
    } else if (w[0] == "@property") {
      ShaderProperty p;
      if (!parseProperty(w, p, e)) return fail(lineNo, e);
      sh->properties_.push_back(std::move(p));
    } else if (w[0] == "@common") {
      if (!passes.empty()) return fail(lineNo, "@common must come before the first @pass");
      current = &common;
    } else if (w[0] == "@pass") {
      PassText p;
      p.line = lineNo;
      try {
        // The throws join std::stoi's own exceptions, so a missing, malformed or out-of-range
        // number ends in the same message.
        if (w.size() < 2) throw 0;
        p.number = std::stoi(w[1]);
        if (p.number < 0 || p.number > 63) throw 0;
      } catch (...) {
        return fail(lineNo, "@pass needs a number from 0 to 63");
      }
      for (const auto& q : passes)
        if (q.number == p.number) return fail(lineNo, "pass " + w[1] + " appears twice");
      passes.push_back(std::move(p));
      // Adding a pass may move the vector's elements, so a pointer into an earlier pass's stage
      // must not survive. Text now needs a new @vertex or @fragment.
      current = nullptr;
    } else if (w[0] == "@vertex" || w[0] == "@fragment") {
      if (passes.empty()) return fail(lineNo, w[0] + " outside a @pass");
      current = w[0] == "@vertex" ? &passes.back().vertex : &passes.back().fragment;
    } else if (w[0] == "@cull" || w[0] == "@zwrite" || w[0] == "@ztest" || w[0] == "@blend") {
      if (passes.empty()) return fail(lineNo, w[0] + " outside a @pass");
      if (!parseState(w, passes.back().state, e)) return fail(lineNo, e);
    } else {
      return fail(lineNo, "unknown directive " + w[0]);
    }
  }
  if (passes.empty()) return fail(lineNo, "the shader has no @pass");

  int maxPass = 0;
  for (const auto& p : passes) maxPass = std::max(maxPass, p.number);
  // The list is indexed by pass number, not by order of appearance: passes 0 and 3 make four
  // entries, and 1 and 2 stay without a program.
  sh->passes_.resize(maxPass + 1);
  // -1 means the program lacks that uniform; 0 would be a valid location.
  for (auto& pass : sh->passes_)
    for (int& b : pass.builtin) b = -1;

  // Done before the context test below, so a pass lacking a stage is reported even where nothing
  // can be compiled.
  for (const auto& p : passes) {
    if (p.vertex.text.empty() || p.fragment.text.empty())
      return fail(p.line, "pass " + std::to_string(p.number) + " needs both @vertex and @fragment");
  }
  // Without a render context the shader keeps its passes' numbers and properties only.
  if (!renderContextAvailable()) return sh;
  // The shader's own text is searched, not its includes, so a shader that uses the define only
  // through an include gets no second variant.
  const bool plainVariant = text.find("NM_PLAIN_MAINTEX") != std::string::npos;
  if (plainVariant) {
    sh->plainPasses_.resize(sh->passes_.size());
    for (auto& pass : sh->plainPasses_)
      for (int& b : pass.builtin) b = -1;
  }
  if (plainVariant) sh->plainPending_.resize(sh->passes_.size());
  sh->pending_.resize(sh->passes_.size());
  for (int variant = 0; variant < (plainVariant ? 2 : 1); ++variant)
  for (const auto& p : passes) {
    const char* define = variant ? "NM_PLAIN_MAINTEX" : nullptr;
    std::string vs, fs, e;
    if (!assemble("VERTEX", common, p.vertex, includes, define, vs, e)) return fail(p.line, e);
    if (!assemble("FRAGMENT", common, p.fragment, includes, define, fs, e)) return fail(p.line, e);
    std::string log;
    GLuint v = compileStage(GL_VERTEX_SHADER, vs, log);
    if (!v) {
      error = origin + ": pass " + std::to_string(p.number) + ", vertex stage: " + log;
      return nullptr;
    }
    GLuint f = compileStage(GL_FRAGMENT_SHADER, fs, log);
    if (!f) {
      // This vertex stage is not in a pending list yet, so the destructor would not find it.
      glDeleteShader(v);
      error = origin + ": pass " + std::to_string(p.number) + ", fragment stage: " + log;
      return nullptr;
    }
    (variant ? sh->plainPasses_ : sh->passes_)[p.number].state = p.state;
    (variant ? sh->plainPending_ : sh->pending_)[p.number] = {v, f};
  }
  // Linking now reports failures to the caller, and one failed pass or variant fails the whole
  // shader. Otherwise linked() does it later and failures only reach the log.
  if (link == Link::Now) {
    for (int variant = 0; variant < (plainVariant ? 2 : 1); ++variant)
      for (const auto& p : passes) {
        auto& list = variant ? sh->plainPasses_ : sh->passes_;
        auto& pending = variant ? sh->plainPending_ : sh->pending_;
        if (!linkPass(pending[p.number], origin, p.number, list[p.number], error)) return nullptr;
      }
  }
  return sh;
}

// A file under shaders/ wins over a built-in include of the same name, so content can replace one.
// The resolver answers false when neither exists or the file cannot be read.
Shader::IncludeResolver contentIncludes() {
  return [](const std::string& name, std::string& text) {
    const std::string file = Resources::findFile("shaders/" + name);
    if (file.empty()) {
      const char* builtin = builtinInclude(name);
      if (!builtin) return false;
      text = builtin;
      return true;
    }
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return static_cast<bool>(in);
  };
}

// `file` is opened for reading, while `path` names the shader in messages. Since linking waits for
// first use, success here means the stages compiled, not that they link.
std::shared_ptr<Shader> loadShaderFile(const std::string& file, const std::string& path, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file + ": cannot be read";
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Shader::compile(ss.str(), path + ".shader", error, contentIncludes(), Shader::Link::OnFirstUse);
}

namespace {
// Created on first use, which avoids depending on the order in which globals are set up.
std::map<std::string, std::shared_ptr<Texture>>& defaults() {
  static std::map<std::string, std::shared_ptr<Texture>> d;
  return d;
}
}  // namespace

// Each known name gets one shared texture, built on first request. An unknown name answers null
// without being cached, which parseProperty takes as the sign to load a resource instead.
std::shared_ptr<Texture> defaultTexture(const std::string& name) {
  auto& d = defaults();
  if (auto it = d.find(name); it != d.end()) return it->second;
  Color c;
  if (name == "white") c = {1, 1, 1, 1};
  else if (name == "black") c = {0, 0, 0, 1};
  else if (name == "gray" || name == "grey") c = {0.5f, 0.5f, 0.5f, 1};
  else if (name == "normal") c = {0.5f, 0.5f, 1, 1};
  else return nullptr;
  auto t = Texture2D::solid(c);
  d[name] = t;
  return t;
}

std::shared_ptr<Texture> defaultCube() {
  auto& d = defaults();
  // The cube shares the map with the flat textures under its own key, so releaseDefaultTextures
  // drops it with them.
  auto& c = d["<cube>"];
  if (!c) c = solidCube({0.5f, 0.55f, 0.6f, 1});
  return c;
}

// Gives up only the cache's hold: a texture still used elsewhere lives on, and the next request
// builds a new one.
void releaseDefaultTextures() { defaults().clear(); }

}  // namespace nm
