// Encodes an HDR picture for the 8-bit reflection cubes (see rgbm.glsl): pass 0 for gamma
// pictures, pass 1 for linear ones.
@property _MainTex texture black
@common
VARYING vec2 v_uv;
#ifdef FRAGMENT
uniform sampler2D _MainTex;
out vec4 o_color;
#endif
@include rgbm.glsl
@pass 0
@vertex
@include fullscreen.glsl
@fragment
void main() { o_color = nmEncodeRgbm(texture(_MainTex, v_uv).rgb); }
@pass 1
@vertex
@include fullscreen.glsl
@fragment
void main() { o_color = nmEncodeRgbm(pow(max(texture(_MainTex, v_uv).rgb, vec3(0.0)), vec3(1.0 / 2.2))); }
