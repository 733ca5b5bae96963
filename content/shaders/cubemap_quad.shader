// The full-screen quads that write reflection cube faces: pass 0 for the plain and HDR faces,
// pass 1 for the blurred face (its texture coordinates are inset by the caller). Both copy
// "_MainTex" tinted by the quad's colour.
@property _MainTex texture black
@common
VARYING vec2 v_uv;
@pass 0
@cull off
@zwrite off
@ztest always
@vertex
@include fullscreen.glsl
@fragment
uniform sampler2D _MainTex;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv); }
@pass 1
@cull off
@zwrite off
@ztest always
@vertex
@include fullscreen.glsl
@fragment
uniform sampler2D _MainTex;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv); }
