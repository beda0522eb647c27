#version 460
// Atmosphere: ambient occlusion applied to the lit scene, then height fog
// that thins with altitude and glows towards the sun.
#include "Lighting.glsl"

#include "AoPush.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

void main() {
    vec3 colour = sampleNearest(pc.sourceTexture, inUv).rgb;
    float depth = sampleNearest(pc.depthTexture, inUv).r;
    if (depth > 0.0) {
        if (pc.aoStrength > 0.0) {
            float ao = sampleClamp(pc.aoTexture, inUv).r;
            colour *= mix(1.0, ao, clamp(pc.aoStrength, 0.0, 1.0));
        }
        if (frame.fogEnabled > 0.5) {
            vec3 p = worldFromDepth(inUv, depth);
            vec3 toPoint = p - frame.eye;
            float distance = length(toPoint);
            vec3 dir = toPoint / max(distance, 1e-4);
            // Exponential height fog integrated along the view ray.
            float k = max(frame.fogParam, 1e-5);
            float startDensity = frame.fogDensity * exp(-k * max(frame.eye.y, 0.0));
            float dy = dir.y * distance;
            float along = abs(dy) > 1e-3 ? (1.0 - exp(-k * dy)) / (k * dy) : 1.0;
            float amount = 1.0 - exp(-startDensity * distance * along);
            amount = clamp(amount, 0.0, 0.96);
            vec3 fogColour = skyGradient(normalize(vec3(dir.x, max(dir.y, 0.02), dir.z)));
            fogColour += frame.lightColour * frame.lightIntensity * 0.08 *
                         pow(max(dot(dir, frame.lightDirection), 0.0), 6.0);
            colour = mix(colour, fogColour, amount);
        }
    }
    outColour = vec4(colour, 1.0);
}
