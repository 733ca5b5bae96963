// The resampling cube of the reflections: drawn by the encode camera so that its near face fills
// the view, it shows the encoded HDR cube "_CubeStatic" decoded, as seen along the face that the
// cube is turned to. Its picture covers five times the face's width around the face's centre:
// the blurred face later shows only the middle 0.19 of it (an inset of 0.405 on each side), and
// what lies around that middle is what the blur spreads in.
//
// The face's orientation comes from the cube's own turn relative to the camera (the controller
// turns it to the face's capture orientation plus a half roll), so the car carrying the
// reflections may face any way.
@property _CubeStatic texture black
@common
VARYING vec4 v_clip;
VARYING vec3 v_right;
VARYING vec3 v_up;
VARYING vec3 v_ahead;
@include rgbm.glsl
@pass 0
@cull off
@zwrite off
@ztest always
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_Model;
uniform mat4 nm_View;
uniform mat4 nm_ViewProj;
void main() {
  // Eye space looks along -z; the camera's own frame looks along +z.
  mat3 m = mat3(nm_View * nm_Model);
  vec3 flip = vec3(1.0, 1.0, -1.0);
  // Columns without the stretch, then the half roll undone (it turns x and y round).
  v_right = -normalize(m[0]) * flip;
  v_up = -normalize(m[1]) * flip;
  v_ahead = normalize(m[2]) * flip;
  v_clip = nm_ViewProj * nm_Model * vec4(a_position, 1.0);
  gl_Position = v_clip;
}
@fragment
uniform samplerCube _CubeStatic;
out vec4 o_color;
// The share of the picture that the blurred face shows (1 - 2 x 0.405).
const float kInset = 0.19;
void main() {
  vec2 s = v_clip.xy / v_clip.w / kInset;
  vec3 dir = normalize(v_right) * s.x + normalize(v_up) * s.y + normalize(v_ahead);
  o_color = vec4(nmDecodeRgbm(texture(_CubeStatic, dir)), 1.0);
}
