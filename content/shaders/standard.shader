// The standard lit surface: albedo colour x texture x vertex colour, lit by the sun (with its
// shadow) and the sky-coloured ambient light, a highlight by glossiness, then distance fog.
@property _Color color 1 1 1 1
@property _MainTex texture white
@property _Glossiness float 0.3
@property _Specular float 0.25
@common
VARYING vec3 v_world;
VARYING vec3 v_normal;
VARYING vec3 v_shadow;
VARYING vec2 v_uv;
VARYING vec4 v_color;
@pass 0
@vertex
@include transform.glsl
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_normal = nm_NormalMatrix * a_normal;
  v_shadow = nmShadowCoord(w.xyz, v_normal);
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = nm_ViewProj * w;
}
@fragment
@include lighting.glsl
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform float _Specular;
out vec4 o_color;
void main() {
#ifdef NM_PLAIN_MAINTEX
  vec4 albedo = _Color * v_color;  // the default white texture: nothing to read
#else
  vec4 albedo = _Color * texture(_MainTex, v_uv) * v_color;
#endif
  vec3 n = normalize(v_normal);
  vec3 c = nmLitShadowed(albedo.rgb, n, v_world, _Glossiness, _Specular, nmShadowAt(v_shadow));
  o_color = vec4(nmFog(c, v_world), albedo.a);
}
