// Colour x texture x vertex colour, no lighting; fogged. Pass 1 is the same, alpha blended.
@property _Color color 1 1 1 1
@property _MainTex texture white
@common
VARYING vec3 v_world;
VARYING vec2 v_uv;
VARYING vec4 v_color;
@pass 0
@vertex
@include transform.glsl
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = nm_ViewProj * w;
}
@fragment
@include lighting.glsl
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 o_color;
void main() {
  vec4 c = _Color * texture(_MainTex, v_uv) * v_color;
  o_color = vec4(nmFog(c.rgb, v_world), c.a);
}
@pass 1
@blend alpha
@zwrite off
@vertex
@include transform.glsl
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = nm_ViewProj * w;
}
@fragment
@include lighting.glsl
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 o_color;
void main() {
  vec4 c = _Color * texture(_MainTex, v_uv) * v_color;
  o_color = vec4(nmFog(c.rgb, v_world), c.a);
}
