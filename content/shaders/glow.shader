// A lamp's glow: a soft disc of light added over the picture around a lit lamp, always turned to
// the camera. The mesh gives each glow as four corners at the lamp's centre (MeshBuilder::sprite):
// the uv says which corner, the normal which way the lamp shines (zero: all round) and the vertex
// alpha the disc's radius in metres; this stage spreads the corners in view space. Glows that
// shine backwards in the mesh's own space (a car's tail lamps) take "_RearColor" and
// "_RearIntensity", the others "_Color" and "_Intensity", so a car's lamps are one draw. The glow
// fades as the lamp turns away, shows more by night than by day, keeps a few pixels across when
// far off so distant tail lamps still read, and fades into the fog.
@property _Color color 1 0.2 0.1 1
@property _Intensity float 1
@property _RearColor color 1 0.08 0.04 1
@property _RearIntensity float 1
@queue transparent
@common
VARYING vec2 v_corner;
VARYING vec3 v_world;
VARYING vec3 v_light;
@pass 0
@blend additive
@zwrite off
@cull off
@vertex
@include transform.glsl
uniform mat4 nm_View;
uniform mat4 nm_Proj;
uniform vec3 nm_SunColor;
uniform vec4 _Color;
uniform float _Intensity;
uniform vec4 _RearColor;
uniform float _RearIntensity;
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  vec3 toCamera = nm_CameraPos - w.xyz;
  float dist = max(length(toCamera), 1e-3);
  vec3 facing = nm_NormalMatrix * a_normal;
  float towards = 1.0;
  if (dot(facing, facing) > 1e-8) towards = smoothstep(-0.1, 0.45, dot(normalize(facing), toCamera / dist));
  float daylight = dot(nm_SunColor, vec3(0.3, 0.59, 0.11));
  vec3 light = a_normal.z < -0.5 ? _RearColor.rgb * _RearIntensity : _Color.rgb * _Intensity;
  v_light = light * towards * clamp(1.2 - 0.7 * daylight, 0.3, 1.0);
  float radius = max(a_color.a * length(nm_Model[0].xyz), dist * 0.006);
  vec4 c = nm_View * w;
  // Pulled towards the camera by its radius, so the lamp's own body does not cut the disc.
  c.xyz += normalize(-c.xyz) * min(radius, 0.5 * dist);
  v_corner = a_uv * 2.0 - 1.0;
  c.xy += v_corner * radius;
  v_world = w.xyz;
  gl_Position = nm_Proj * c;
}
@fragment
@include lighting.glsl
out vec4 o_color;
void main() {
  float r2 = dot(v_corner, v_corner);
  float halo = max(0.0, 1.0 - r2);
  halo *= halo;
  float core = max(0.0, 1.0 - 4.0 * r2);
  float k = (0.55 * halo + 0.6 * core * core) * (1.0 - nmFogFactor(v_world));
  o_color = vec4(v_light * k, 1.0);
}
