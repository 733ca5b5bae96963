// The vertex stage of full-screen passes and screen quads: positions 0..1 mapped by nm_MVP,
// texture coordinates passed on as v_uv.
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() {
  v_uv = a_uv;
  gl_Position = nm_MVP * vec4(a_position, 1.0);
}
