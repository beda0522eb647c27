#version 460
// Lit character surface: per-vertex material colour (already tinted per
// person) times the draw's colour, with baked occlusion.
#include "Lighting.glsl"

#include "SkinnedInstancedPush.glsl"

layout(location = 0) in vec3 inWorld;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inColour;
layout(location = 3) in float inOcclusion;

layout(location = 0) out vec4 outColour;

void main() {
    Surface s;
    s.position = inWorld;
    s.normal = viewerNormal(inNormal, inWorld, gl_FrontFacing);
    s.albedo = inColour * pc.colour.rgb;
    s.metallic = clamp(pc.metallic, 0.0, 1.0);
    s.roughness = clamp(pc.roughness, 0.04, 1.0);
    s.occlusion = clamp(inOcclusion, 0.0, 1.0);
    s.emissive = pc.emissive;
    vec3 lit = shadeSurface(s, gl_FragCoord.xy);
    // Occlusion also darkens direct light a little in creases (armpits, collars).
    outColour = vec4(lit * mix(1.0, s.occlusion, 0.35), 1.0);
}
