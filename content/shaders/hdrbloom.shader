// HDR bloom and tone mapping, one full-screen pass per step of the chain:
//   1 first luminance sample (log of linear luminance, 9 taps)   2 4 x 4 down-sample
//   3 last luminance reduction (back from log)                    4 adaptation toward the measure
//   5 final composition: tone-mapped picture plus bloom          6 bright pass
//   7 5 x 5 Gaussian (13 weighted taps)                          8 2 x 2 down-sample
//   9, 10 bloom blur across and along                            11 clean-up of the source in place
//   12 the initial adapted luminance
// Pictures are gamma encoded: the passes decode with "_GammaValue", work in linear light and
// encode again at the end. Exposure maps the adapted luminance to 18 % grey times "_MiddleGray"
// (kept within 0.5 to 1.5), and a shoulder rolls the highlights off.
// Offsets come two to a vector in avSampleOffsets, weights one to a vector in avSampleWeights.
@property _MiddleGray float 1
@property _AdaptaionSpeed float 1
@property _GammaValue float 2.2
@property _Offset float 0.002
@property _BloomScale float 1
@property _BloomBlurSizeH float 0.0005
@property _BloomBlurSizeV float 0.001
@property _BrightPassThreshold float 1
@property _BrightPassOffset float 2
@property _ElapsedTime float 0.016
@property _MainTex texture black
@property _SecondTex texture gray
@property _BloomTex texture black
@property _BloomSourceTex texture black
@common
VARYING vec2 v_uv;
uniform sampler2D _SecondTex;
uniform float _MiddleGray;
uniform float _Offset;
float adaptedLuminance() { return max(texture(_SecondTex, vec2(0.5)).r, 0.0); }
// Adaptation follows the scene, within limits: a night scene is not lifted to noon, nor a sunny
// one pressed down to grey. The same for every pixel of a pass, so the passes that use it read
// it once per corner in the vertex stage and hand it on unchanged (flat).
float exposure() { return clamp(0.18 * _MiddleGray / (adaptedLuminance() + _Offset), 0.5, 1.5); }
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 avSampleOffsets[8];
uniform vec4 avSampleWeights[16];
uniform float _GammaValue;
out vec4 o_color;
const vec3 kLuminance = vec3(0.2126, 0.7152, 0.0722);
// Half floats top out at 65504; anything past that (or not a number) would spoil the averages.
const float kMaxValue = 60000.0;
vec2 sampleOffset(int i) {
  vec4 v = avSampleOffsets[i / 2];
  return (i % 2 == 0) ? v.xy : v.zw;
}
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(_GammaValue)); }
vec3 toGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / _GammaValue)); }
// The texel of the source under this pixel, for passes that write a picture of the source's own
// size: a filtered read at a texel's centre gives that texel, at several times the cost.
vec4 sameSizeTexel(sampler2D t) {
  ivec2 size = textureSize(t, 0);
  return texelFetch(t, clamp(ivec2(v_uv * vec2(size)), ivec2(0), size - 1), 0);
}
// Below the shoulder light passes as it is; above it, it rolls off toward white. Applied to the
// luminance, so colours keep their hue and saturation.
const float kShoulder = 0.6;
vec3 toneMap(vec3 c) {
  float l = dot(c, kLuminance);
  if (l <= kShoulder) return c;
  float t = kShoulder + (1.0 - kShoulder) * (1.0 - exp(-(l - kShoulder) / (1.0 - kShoulder)));
  return c * (t / l);
}
#endif
flat VARYING float v_exposure;
@pass 1
@vertex
@include fullscreen.glsl
@fragment
void main() {
  float sum = 0.0;
  for (int i = 0; i < 9; ++i) {
    vec3 c = toLinear(texture(_MainTex, v_uv + sampleOffset(i)).rgb);
    sum += log(dot(c, kLuminance) + 0.0001);
  }
  o_color = vec4(vec3(sum / 9.0), 1.0);
}
@pass 2
@vertex
@include fullscreen.glsl
@fragment
// The 16 offsets form four 2 x 2 groups; a filtered read at each group's middle averages its
// four texels, so four reads give the average of sixteen.
void main() {
  vec4 sum = texture(_MainTex, v_uv + 0.5 * (sampleOffset(0) + sampleOffset(5)));
  sum += texture(_MainTex, v_uv + 0.5 * (sampleOffset(2) + sampleOffset(7)));
  sum += texture(_MainTex, v_uv + 0.5 * (sampleOffset(8) + sampleOffset(13)));
  sum += texture(_MainTex, v_uv + 0.5 * (sampleOffset(10) + sampleOffset(15)));
  o_color = sum * 0.25;
}
@pass 3
@vertex
@include fullscreen.glsl
@fragment
void main() {
  float sum = 0.0;
  for (int i = 0; i < 16; ++i) sum += texture(_MainTex, v_uv + sampleOffset(i)).r;
  o_color = vec4(vec3(exp(sum / 16.0)), 1.0);
}
@pass 4
@vertex
@include fullscreen.glsl
@fragment
uniform float _ElapsedTime;
uniform float _AdaptaionSpeed;
void main() {
  float last = max(texture(_MainTex, vec2(0.5)).r, 0.0);
  float now = max(texture(_SecondTex, vec2(0.5)).r, 0.0);
  float k = 1.0 - exp(-max(_ElapsedTime, 0.0) * max(_AdaptaionSpeed, 0.0));
  float adapted = clamp(last + (now - last) * k, 0.0, kMaxValue);
  o_color = vec4(vec3(adapted), 1.0);
}
@pass 5
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() {
  v_uv = a_uv;
  v_exposure = exposure();
  gl_Position = nm_MVP * vec4(a_position, 1.0);
}
@fragment
uniform sampler2D _BloomTex;
uniform float _BloomScale;
void main() {
  vec3 mapped = toneMap(toLinear(sameSizeTexel(_MainTex).rgb) * v_exposure);
  vec3 bloom = texture(_BloomTex, v_uv).rgb * _BloomScale;
  o_color = vec4(toGamma(mapped + bloom), 1.0);
}
@pass 6
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() {
  v_uv = a_uv;
  v_exposure = exposure();
  gl_Position = nm_MVP * vec4(a_position, 1.0);
}
@fragment
uniform float _BrightPassThreshold;
uniform float _BrightPassOffset;
void main() {
  vec3 c = toLinear(texture(_MainTex, v_uv).rgb) * v_exposure;
  vec3 bright = max(c - vec3(_BrightPassThreshold), vec3(0.0));
  o_color = vec4(bright / (vec3(_BrightPassOffset) + bright), 1.0);
}
@pass 7
@vertex
@include fullscreen.glsl
@fragment
// The Gaussian fills 13 of the 16 slots; the rest weigh nothing.
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 13; ++i) sum += avSampleWeights[i] * texture(_MainTex, v_uv + sampleOffset(i));
  o_color = sum;
}
@pass 8
@vertex
@include fullscreen.glsl
@fragment
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 4; ++i) sum += texture(_MainTex, v_uv + sampleOffset(i));
  o_color = sum * 0.25;
}
@pass 9
@vertex
@include fullscreen.glsl
@fragment
uniform float _BloomBlurSizeH;
// 11 taps a bloom texel apart (eight source pixels for a bloom size of 1), Gaussian with sigma 2.5.
const float kWeights[6] = float[6](0.1640, 0.1514, 0.1191, 0.0798, 0.0456, 0.0222);
void main() {
  float step = _BloomBlurSizeH * 8.0;
  vec4 sum = texture(_MainTex, v_uv) * kWeights[0];
  for (int i = 1; i < 6; ++i) {
    vec2 d = vec2(float(i) * step, 0.0);
    sum += (texture(_MainTex, v_uv + d) + texture(_MainTex, v_uv - d)) * kWeights[i];
  }
  o_color = sum;
}
@pass 10
@vertex
@include fullscreen.glsl
@fragment
uniform float _BloomBlurSizeV;
const float kWeights[6] = float[6](0.1640, 0.1514, 0.1191, 0.0798, 0.0456, 0.0222);
void main() {
  float step = _BloomBlurSizeV * 8.0;
  vec4 sum = texture(_MainTex, v_uv) * kWeights[0];
  for (int i = 1; i < 6; ++i) {
    vec2 d = vec2(0.0, float(i) * step);
    sum += (texture(_MainTex, v_uv + d) + texture(_MainTex, v_uv - d)) * kWeights[i];
  }
  o_color = sum;
}
@pass 11
@vertex
@include fullscreen.glsl
@fragment
void main() {
  vec4 c = sameSizeTexel(_MainTex);
  // NaN fails every comparison: it becomes 0, infinities become the largest value kept.
  bvec4 ok = greaterThanEqual(c, vec4(0.0));
  c = mix(vec4(0.0), min(c, vec4(kMaxValue)), vec4(ok));
  o_color = vec4(c.rgb, 1.0);
}
@pass 12
@vertex
@include fullscreen.glsl
@fragment
void main() {
  // An average picture: 18 % grey in linear light, so the first frame shows at exposure 1.
  o_color = vec4(vec3(0.18), 1.0);
}
