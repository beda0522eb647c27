#version 460
// Lit opaque surface of a single mesh draw.
#include "Lighting.glsl"

#include "MeshPush.glsl"

layout(location = 0) in vec3 inWorld;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec4 outColour;

void main() {
    vec4 base = pc.colour * sampleRepeat(pc.colourTexture, inUv);
    Surface s;
    s.position = inWorld;
    s.normal = viewerNormal(inNormal, inWorld, gl_FrontFacing);
    s.albedo = base.rgb;
    s.metallic = clamp(pc.metallic, 0.0, 1.0);
    s.roughness = clamp(pc.roughness, 0.04, 1.0);
    s.occlusion = 1.0;
    s.emissive = pc.emissive;
    applySurfaceMap(s, pc.surfaceTexture, inUv);
    outColour = vec4(shadeSurface(s, gl_FragCoord.xy), 1.0);
}
