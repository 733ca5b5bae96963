// Softens stair steps in a captured face: where a pixel differs strongly from its neighbours it
// is blended toward their average.
@property _MainTex texture black
@common
VARYING vec2 v_uv;
@pass 0
@vertex
@include fullscreen.glsl
@fragment
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
out vec4 o_color;
void main() {
  vec2 t = _MainTex_TexelSize.xy;
  vec4 c = texture(_MainTex, v_uv);
  vec4 n = texture(_MainTex, v_uv + vec2(0.0, t.y)) + texture(_MainTex, v_uv - vec2(0.0, t.y)) +
           texture(_MainTex, v_uv + vec2(t.x, 0.0)) + texture(_MainTex, v_uv - vec2(t.x, 0.0));
  vec4 avg = n * 0.25;
  vec3 l = vec3(0.2126, 0.7152, 0.0722);
  float edge = clamp(abs(dot(c.rgb - avg.rgb, l)) * 4.0, 0.0, 1.0);
  o_color = mix(c, avg, edge * 0.5);
}
