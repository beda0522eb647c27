#version 460
// Water shading by kind:
//   0 still water: slow ripples in metres over the surface (uv x size),
//     `parameter` scales the ripple strength;
//   1 flowing water: ripples drift along the strip (uv.y in metres along the
//     flow, uv.x 0..1 across), `parameter` is the drift speed;
//   2 jets and spray: streaks running along uv.y, `parameter` scales how
//     white and dense they are.
// Surfaces reflect the sky by Fresnel and glint in the sun; alpha is the
// colour's opacity, raised towards grazing angles where water reflects most.
#include "Lighting.glsl"

layout(push_constant, std430) uniform Push {
    mat4 model;
    uint kind;
    float sizeX;
    float sizeY;
    float parameter;
    vec4 colour;
} pc;

layout(location = 0) in vec3 inWorld;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec4 outColour;

float valueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash12(i), b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0)), d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Slope (d height / dx, d height / dy) of a few travelling sine waves.
vec2 waveSlope(vec2 p, float t, float strength) {
    const vec4 waves[4] = vec4[](
        // direction x, direction y, wavelength (m), speed (m/s)
        vec4(0.8, 0.6, 3.1, 0.55), vec4(-0.5, 0.87, 1.7, 0.4),
        vec4(0.2, -0.98, 0.9, 0.3), vec4(-0.94, -0.34, 0.55, 0.22));
    vec2 slope = vec2(0.0);
    for (int i = 0; i < 4; ++i) {
        vec2 dir = waves[i].xy;
        float k = 6.2831853 / waves[i].z;
        float amplitude = 0.008 * waves[i].z;
        slope += dir * (k * amplitude * cos(dot(dir, p) * k - t * waves[i].w * k));
    }
    return slope * strength;
}

void main() {
    // Facing the viewer: water is drawn without culling, so surfaces are seen
    // from below too, and jets from inside.
    vec3 geometric = viewerNormal(inNormal, inWorld, gl_FrontFacing);
    vec3 v = normalize(frame.eye - inWorld);
    float t = frame.time;
    vec3 base = pc.colour.rgb;
    float alpha = pc.colour.a;

    if (pc.kind == 2u) {
        // Jets: bright streaks sliding along the stream, lit softly from all sides.
        float streak = valueNoise(vec2(inUv.x * 14.0, inUv.y * 9.0 - t * 3.5));
        streak = smoothstep(0.35, 0.9, streak) * clamp(pc.parameter, 0.0, 2.0);
        vec3 lit = ambientLight(geometric) * 1.4 +
                   frame.lightColour * frame.lightIntensity * (0.35 + 0.65 * max(dot(geometric, frame.lightDirection), 0.0));
        vec3 colour = base * lit + vec3(0.25) * streak * lit;
        outColour = vec4(colour, clamp(alpha * (0.65 + 0.6 * streak), 0.0, 1.0));
        return;
    }

    vec2 p;
    float strength;
    if (pc.kind == 1u) {
        p = vec2(inUv.x * 3.0, inUv.y - t * pc.parameter * 1.5);
        strength = 0.7;
    } else {
        p = inUv * vec2(pc.sizeX, pc.sizeY);
        strength = clamp(pc.parameter, 0.0, 4.0);
    }
    vec2 slope = waveSlope(p, t, strength);
    // The ripples live in the surface's own plane; for horizontal surfaces the
    // world x / z axes are close enough to its uv axes.
    vec3 n = normalize(geometric + vec3(-slope.x, 0.0, -slope.y));

    Surface s;
    s.position = inWorld;
    s.normal = n;
    s.albedo = base;
    s.metallic = 0.0;
    s.roughness = 0.08;
    s.occlusion = 1.0;
    s.emissive = vec3(0.0);

    float m = clamp(1.0 - dot(n, v), 0.0, 1.0); // pow of a negative is NaN
    float fresnel = 0.02 + 0.98 * (m * m * m * m * m);
    float shadow = sunShadow(inWorld, geometric, gl_FragCoord.xy);

    // Light scattered inside the water, then the reflected sky, then the sun's glint.
    vec3 body = base * (ambientLight(n) + frame.lightColour * frame.lightIntensity * shadow *
                                              max(dot(n, frame.lightDirection), 0.0) * 0.6);
    // Reflections of what lies below the horizon would be the ground around
    // the water, not the sky's lower half: keep the reflected ray just above it.
    vec3 r = reflect(-v, n);
    r = normalize(vec3(r.x, max(r.y, 0.03), r.z));
    vec3 reflection = skyGradient(r);
    vec3 h = normalize(v + frame.lightDirection);
    float glint = pow(max(dot(n, h), 0.0), 900.0) * 4.0;
    vec3 colour = mix(body, reflection, fresnel) + frame.lightColour * frame.lightIntensity * shadow * glint;
    colour += pointLights(s, v);

    if (pc.kind == 1u) {
        // Foam streaks along the banks.
        float edge = min(inUv.x, 1.0 - inUv.x);
        float foam = (1.0 - smoothstep(0.0, 0.12, edge)) * valueNoise(vec2(inUv.x * 20.0, p.y * 2.0));
        colour = mix(colour, ambientLight(vec3(0.0, 1.0, 0.0)) * 1.2 + frame.lightColour * frame.lightIntensity * 0.5 * shadow,
                     foam * 0.5);
        alpha = max(alpha, foam * 0.8);
    }

    alpha = clamp(alpha + fresnel * (1.0 - alpha), 0.0, 1.0);
    // A non-finite pixel would spread through bloom: fall back to the plain colour.
    if (any(isnan(colour)) || any(isinf(colour))) colour = base * ambientLight(vec3(0.0, 1.0, 0.0));
    outColour = vec4(colour, alpha);
}
