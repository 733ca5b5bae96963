// Self-illumination: a lit surface that also glows with "_IllumColor" x "_IllumAmount"
// (head and tail lights, lamps, lit windows); the glow is masked by the alpha of "_Illum".
@property _Color color 1 1 1 1
@property _MainTex texture white
@property _Illum texture white
@property _IllumColor color 1 1 1 1
@property _IllumAmount float 1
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
uniform sampler2D _Illum;
uniform vec4 _IllumColor;
uniform float _IllumAmount;
out vec4 o_color;
void main() {
  vec4 albedo = _Color * texture(_MainTex, v_uv) * v_color;
  vec3 n = normalize(v_normal);
  vec3 c = nmLitShadowed(albedo.rgb, n, v_world, 0.5, 0.3, nmShadowAt(v_shadow));
  c += _IllumColor.rgb * _IllumAmount * texture(_Illum, v_uv).a * v_color.rgb;
  o_color = vec4(nmFog(c, v_world), albedo.a);
}
