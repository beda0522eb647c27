#version 460
// The sky behind everything drawn: gradient dome, sun or moon disc with its
// halo, drifting clouds and, at night, stars. Drawn where the depth is still
// cleared (infinitely far).
#include "Lighting.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColour;

float noise2(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash12(i), b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0)), d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 p) {
    float sum = 0.0, amplitude = 0.5;
    for (int i = 0; i < 5; ++i) {
        sum += amplitude * noise2(p);
        p = mat2(1.6, 1.2, -1.2, 1.6) * p;
        amplitude *= 0.5;
    }
    return sum;
}

void main() {
    vec3 d = viewRay(inUv);
    vec3 colour = skyGradient(d);
    float sunUp = smoothstep(-0.05, 0.05, frame.lightDirection.y);

    // Stars fade in with the night and out towards the horizon.
    if (frame.starsFactor > 0.0 && d.y > 0.0) {
        vec2 cell = floor(d.xz / (d.y + 0.35) * 220.0);
        float h = hash12(cell);
        float star = step(0.9965, h) * hash12(cell + 17.0);
        float twinkle = 0.7 + 0.3 * sin(frame.time * (2.0 + h * 5.0) + h * 40.0);
        colour += vec3(0.9, 0.95, 1.0) * star * twinkle * frame.starsFactor * 2.5 * smoothstep(0.0, 0.25, d.y);
    }

    // Sun (or moon) disc, limb-darkened, bright enough to bloom.
    float cosAngle = dot(d, frame.lightDirection);
    float disc = smoothstep(0.99985, 0.99993, cosAngle);
    if (disc > 0.0 && d.y > -0.02) {
        float strength = max(frame.lightIntensity, 0.4);
        colour += frame.lightColour * disc * strength * 12.0 * sunUp;
    }

    // Clouds on a layer 1.2 km up, drifting with the wind.
    if (frame.clouds > 0.0 && d.y > 0.0) {
        vec2 p = d.xz / max(d.y, 0.02) * 1.2 + vec2(frame.time * 0.004, frame.time * 0.0015);
        float n = fbm(p * 0.9);
        float coverage = frame.clouds;
        float density = smoothstep(1.0 - coverage * 0.85, 1.15 - coverage * 0.6, n + 0.15);
        density *= smoothstep(0.0, 0.12, d.y);
        float lightSide = 0.6 + 0.4 * clamp(fbm(p * 0.9 + frame.lightDirection.xz * 0.08) - n + 0.5, 0.0, 1.0);
        vec3 lit = frame.lightColour * frame.lightIntensity * 0.28 * lightSide +
                   mix(frame.horizonColour, frame.zenithColour, 0.3) * frame.skyScalar * 2.2;
        vec3 glow = frame.lightColour * pow(max(cosAngle, 0.0), 12.0) * frame.lightIntensity * 0.25;
        colour = mix(colour, lit + glow, density * 0.92);
    }

    outColour = vec4(colour, 1.0);
}
