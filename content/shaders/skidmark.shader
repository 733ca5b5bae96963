// Tyre marks on the road: a flat colour, alpha blended over the asphalt without writing depth, so
// overlapping strips darken the road instead of flickering in it; fogged like the road.
@property _Color color 0.02 0.02 0.02 0.5
@queue transparent
@common
VARYING vec3 v_world;
@pass 0
@blend alpha
@zwrite off
@vertex
@include transform.glsl
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  v_world = w.xyz;
  gl_Position = nm_ViewProj * w;
}
@fragment
@include lighting.glsl
uniform vec4 _Color;
out vec4 o_color;
void main() {
  o_color = vec4(nmFog(_Color.rgb, v_world), _Color.a);
}
