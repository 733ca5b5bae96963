// Darkens the middle of the downward capture: the ground under the car is in its shadow, so its
// paint does not mirror a sunlit road beneath it.
@property _ShadowStrength float 0.65
@property _MainTex texture black
@common
VARYING vec2 v_uv;
@pass 0
@vertex
@include fullscreen.glsl
@fragment
uniform sampler2D _MainTex;
uniform float _ShadowStrength;
out vec4 o_color;
void main() {
  vec4 c = texture(_MainTex, v_uv);
  float r = length(v_uv - vec2(0.5)) * 2.0;
  float shade = 1.0 - _ShadowStrength * (1.0 - smoothstep(0.35, 1.0, r));
  o_color = vec4(c.rgb * shade, c.a);
}
