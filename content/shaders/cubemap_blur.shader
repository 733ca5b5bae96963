// Separable blur of the reflections' HDR work picture: pass 0 across, pass 1 along, seven taps
// "blurSize" apart (in texture coordinates).
@property blurSize float 0.006484375
@property _MainTex texture black
@common
VARYING vec2 v_uv;
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float blurSize;
out vec4 o_color;
const float kWeights[4] = float[4](0.2270, 0.1946, 0.1216, 0.0540);
vec4 blurAlong(vec2 step) {
  vec4 sum = texture(_MainTex, v_uv) * kWeights[0];
  for (int i = 1; i < 4; ++i)
    sum += (texture(_MainTex, v_uv + step * float(i)) + texture(_MainTex, v_uv - step * float(i))) * kWeights[i];
  return sum / (kWeights[0] + 2.0 * (kWeights[1] + kWeights[2] + kWeights[3]));
}
#endif
@pass 0
@vertex
@include fullscreen.glsl
@fragment
void main() { o_color = blurAlong(vec2(blurSize, 0.0)); }
@pass 1
@vertex
@include fullscreen.glsl
@fragment
void main() { o_color = blurAlong(vec2(0.0, blurSize)); }
