// Car paint: the main colour "_Color" facing the viewer turning to the second colour
// "_BackColor" at grazing angles (a two-tone flake look), a clear coat that reflects the
// published cube "_Cube" (a sky-coloured default until a capture publishes one), and the sun.
@property _Color color 0.8 0.05 0.05 1
@property _BackColor color 0.25 0.0 0.05 1
@property _Reflection float 0.35
@property _Glossiness float 0.8
@property _Cube texture black
@common
VARYING vec3 v_world;
VARYING vec3 v_normal;
VARYING vec3 v_shadow;
VARYING vec4 v_color;
@pass 0
@vertex
@include transform.glsl
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_normal = nm_NormalMatrix * a_normal;
  v_shadow = nmShadowCoord(w.xyz, v_normal);
  v_color = a_color;
  gl_Position = nm_ViewProj * w;
}
@fragment
@include lighting.glsl
uniform vec4 _Color;
uniform vec4 _BackColor;
uniform float _Reflection;
uniform float _Glossiness;
uniform samplerCube _Cube;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  vec3 v = normalize(nm_CameraPos - v_world);
  float facing = clamp(dot(n, v), 0.0, 1.0);
  vec3 base = mix(_BackColor.rgb, _Color.rgb, pow(facing, 0.7)) * v_color.rgb;
  float sh = nmShadowAt(v_shadow);
  vec3 c = nmLitShadowed(base, n, v_world, _Glossiness, 0.6, sh);
  float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 5.0);
  vec3 r = reflect(-v, n);
  vec3 env = texture(_Cube, r).rgb;
  c += env * _Reflection * (0.25 + 0.75 * fresnel) * mix(0.5, 1.0, sh);
  o_color = vec4(nmFog(c, v_world), 1.0);
}
