// Vertex stage of every full-screen pass (and of the sky): one triangle from
// the vertex index, at depth 0 (the far end of the reversed depth range), with
// the target's texture coordinate (v = 0 at the top).
layout(location = 0) out vec2 outUv;

void main() {
    vec2 clip = vec2(gl_VertexIndex == 1 ? 3.0 : -1.0, gl_VertexIndex == 2 ? 3.0 : -1.0);
    outUv = vec2(clip.x * 0.5 + 0.5, 0.5 - clip.y * 0.5);
    gl_Position = vec4(clip, 0.0, 1.0);
}
