// The encoding of the HDR reflection cubes: colour divided by a shared multiplier kept in alpha,
// the multiplier covering 0..kRgbmRange. Pictures are gamma encoded throughout the game, so the
// gamma convention (encode pass 0) stores the colour as it is; the linear one (pass 1) stores it
// gamma encoded with 2.2 and decodes back to linear.
const float kRgbmRange = 8.0;
vec4 nmEncodeRgbm(vec3 c) {
  c = clamp(c, vec3(0.0), vec3(kRgbmRange));
  float m = clamp(max(max(c.r, c.g), max(c.b, 1e-6)) / kRgbmRange, 1.0 / 255.0, 1.0);
  m = ceil(m * 255.0) / 255.0;
  return vec4(c / (m * kRgbmRange), m);
}
vec3 nmDecodeRgbm(vec4 e) { return e.rgb * e.a * kRgbmRange; }
