// Surface lighting shared by every lit program: the sun (or moon) with
// cascaded PCF shadows, the sky's hemisphere light, the point-light grid, and
// a metallic-roughness specular model.
#ifndef ZLVR_LIGHTING_GLSL
#define ZLVR_LIGHTING_GLSL

#include "Common.glsl"

const float PI = 3.14159265;

struct Surface {
    vec3 position;
    vec3 normal; // unit, facing the viewer's side
    vec3 albedo; // linear
    float metallic;
    float roughness;
    float occlusion; // baked, 0..1
    vec3 emissive;
};

// [Textures] ------------------------------------------------------------------

// Filtered, mipmapped, anisotropic lookup with the screen derivatives of `uv`;
// call in uniform control flow. Anisotropic filtering divides the footprint's
// long axis by its short one, and where `uv` does not change across the pixel
// quad (a triangle whose three uvs coincide) that is 0 / 0: some drivers then
// return NaN, which the bloom spreads into white discs. There, and only there,
// the coordinate gets a sub-texel ramp of about 1e-6 per pixel, which gives
// the footprint a finite shape and samples the finest level at `uv`.
vec4 sampleRepeat(uint slot, vec2 uv) {
    vec2 dx = dFdx(uv);
    vec2 dy = dFdy(uv);
    float shortAxis = min(dot(dx, dx), dot(dy, dy));
    float longAxis = max(dot(dx, dx), dot(dy, dy));
    bool usable = shortAxis > 1e-30 && longAxis < 1e30; // false for NaN too
    vec2 ramp = usable ? vec2(0.0) : mod(gl_FragCoord.xy, 2.0) * 1e-6;
    return texture(sampler2D(uTextures[nonuniformEXT(slot)], uSamplers[SAMPLER_REPEAT]), uv + ramp);
}

// [Shadows] ---------------------------------------------------------------

const vec2 kPoisson[12] = vec2[](
    vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
    vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float cascadeShadow(int c, vec3 position, vec3 normal, float rotation) {
    float texel = frame.cascadeTexelSize[c];
    // Normal offset: move the lookup off the surface by about a texel so
    // lit faces do not shadow themselves.
    float ndl = clamp(dot(normal, frame.lightDirection), 0.0, 1.0);
    vec3 p = position + normal * texel * (1.2 + 1.8 * (1.0 - ndl));
    vec4 lp = frame.cascadeViewProj[c] * vec4(p, 1.0);
    vec2 uv = vec2(lp.x * 0.5 + 0.5, 0.5 - lp.y * 0.5);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return 1.0;
    float reference = lp.z;
    uint slot = uint(frame.shadowMapSlots[c]);
    float radius = frame.shadowFilterRadius * frame.invShadowMapSize;
    float s = sin(rotation), co = cos(rotation);
    mat2 turn = mat2(co, s, -s, co);
    float lit = 0.0;
    for (int i = 0; i < 12; ++i) {
        vec2 o = turn * kPoisson[i] * radius;
        lit += texture(sampler2DShadow(uTextures[nonuniformEXT(slot)], uShadowSampler), vec3(uv + o, reference));
    }
    return lit / 12.0;
}

// 1 fully lit, 0 in shadow. Cascades blend over the last 10 % of each slice
// and shadows fade out towards the end of the shadow distance.
float sunShadow(vec3 position, vec3 normal, vec2 pixel) {
    if (frame.shadowsActive < 0.5) return 1.0;
    float depth = dot(position - frame.eye, -vec3(frame.view[0][2], frame.view[1][2], frame.view[2][2]));
    if (depth >= frame.cascadeSplits.z) return 1.0;
    int c = depth < frame.cascadeSplits.x ? 0 : (depth < frame.cascadeSplits.y ? 1 : 2);
    float rotation = hash12(pixel) * 6.2831853;
    float lit = cascadeShadow(c, position, normal, rotation);
    if (c < 2) {
        float far = frame.cascadeSplits[c];
        float near = c == 0 ? 0.0 : frame.cascadeSplits[c - 1];
        float blend = smoothstep(far - (far - near) * 0.1, far, depth);
        if (blend > 0.0) lit = mix(lit, cascadeShadow(c + 1, position, normal, rotation), blend);
    }
    float fade = smoothstep(frame.shadowFadeStart, frame.cascadeSplits.z, depth);
    return mix(lit, 1.0, fade);
}

vec3 cascadeTint(vec3 position) {
    float depth = dot(position - frame.eye, -vec3(frame.view[0][2], frame.view[1][2], frame.view[2][2]));
    if (depth < frame.cascadeSplits.x) return vec3(1.0, 0.55, 0.55);
    if (depth < frame.cascadeSplits.y) return vec3(0.55, 1.0, 0.55);
    if (depth < frame.cascadeSplits.z) return vec3(0.55, 0.55, 1.0);
    return vec3(1.0);
}

// [Specular model] ----------------------------------------------------------

float distributionGgx(float ndh, float a) {
    float a2 = a * a;
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}

float visibilitySmith(float ndv, float ndl, float a) {
    float k = a * 0.5;
    return 0.25 / max((ndv * (1.0 - k) + k) * (ndl * (1.0 - k) + k), 1e-4);
}

vec3 fresnelSchlick(float vdh, vec3 f0) {
    float m = clamp(1.0 - vdh, 0.0, 1.0); // rounding can push vdh past 1: pow of a negative is NaN
    float m2 = m * m;
    return f0 + (1.0 - f0) * (m2 * m2 * m);
}

// Light reflected towards the eye by one light of the given radiance arriving
// from direction l (diffuse normalised so that albedo x N.L x radiance).
vec3 reflected(Surface s, vec3 v, vec3 l, vec3 radiance) {
    vec3 n = s.normal;
    float ndl = dot(n, l);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 h = normalize(v + l);
    float ndv = max(dot(n, v), 1e-3);
    float ndh = clamp(dot(n, h), 0.0, 1.0);
    float vdh = clamp(dot(v, h), 0.0, 1.0);
    float a = max(s.roughness * s.roughness, 0.002);
    vec3 f0 = mix(vec3(0.04), s.albedo, s.metallic);
    vec3 f = fresnelSchlick(vdh, f0);
    vec3 specular = distributionGgx(ndh, a) * visibilitySmith(ndv, ndl, a) * f * PI;
    vec3 diffuse = (1.0 - f) * (1.0 - s.metallic) * s.albedo;
    return (diffuse + specular) * radiance * ndl;
}

// [Sky light] -----------------------------------------------------------------

// Radiance of the sky dome in direction d, without sun disc, clouds or stars.
vec3 skyGradient(vec3 d) {
    float y = d.y;
    vec3 upper = mix(frame.horizonColour, frame.zenithColour, pow(clamp(y, 0.0, 1.0), 0.45));
    vec3 lower = mix(frame.horizonColour, frame.groundColour, pow(clamp(-y * 3.0, 0.0, 1.0), 0.6));
    vec3 sky = y >= 0.0 ? upper : lower;
    // Light scattered around the sun, warm near the horizon.
    float around = max(dot(d, frame.lightDirection), 0.0);
    float sunUp = clamp(frame.lightDirection.y * 4.0 + 0.3, 0.0, 1.0);
    sky += frame.lightColour * (pow(around, 8.0) * 0.35 + pow(around, 64.0) * 0.6) * sunUp *
           min(frame.lightIntensity, 4.0) * 0.3;
    // Lamp glow of the park low over the horizon at night.
    sky += vec3(1.0, 0.6, 0.3) * frame.lightsFactor * 0.04 * exp(-max(y, 0.0) * 12.0);
    return sky * 1.4;
}

vec3 ambientLight(vec3 n) {
    float up = n.y * 0.5 + 0.5;
    vec3 hemi = mix(frame.groundColour * 0.6 + frame.horizonColour * 0.2,
                    mix(frame.horizonColour, frame.zenithColour, 0.5), up);
    return hemi * frame.skyScalar * 2.2;
}

// [Point lights] --------------------------------------------------------------

vec3 pointLights(Surface s, vec3 v) {
    if (frame.lightCount < 0.5) return vec3(0.0);
    int cx = int(floor((s.position.x - frame.gridOriginX) / frame.gridCellSize));
    int cz = int(floor((s.position.z - frame.gridOriginZ) / frame.gridCellSize));
    int cells = int(frame.gridCells);
    if (cx < 0 || cz < 0 || cx >= cells || cz >= cells) return vec3(0.0);
    uint lightBuf = uint(frame.lightBufferSlot);
    vec4 header = uBuffers[lightBuf].v[uint(frame.lightHeaderOffset) + uint(cz * cells + cx)];
    uint first = uint(header.x);
    uint count = min(uint(header.y), 24u);
    vec3 sum = vec3(0.0);
    for (uint i = 0u; i < count; ++i) {
        uint j = uint(uBuffers[lightBuf].v[first + i].x);
        vec4 a = uBuffers[lightBuf].v[2u * j];
        vec4 b = uBuffers[lightBuf].v[2u * j + 1u];
        vec3 toLight = a.xyz - s.position;
        float d2 = dot(toLight, toLight);
        float range = a.w;
        if (d2 >= range * range || range <= 0.0) continue;
        float d = sqrt(d2);
        // Inverse square, smoothly windowed to zero at the range.
        float window = clamp(1.0 - pow(d / range, 4.0), 0.0, 1.0);
        float falloff = window * window / (d2 + 1.0);
        sum += reflected(s, v, toLight / max(d, 1e-4), b.rgb * b.w * falloff);
    }
    return sum;
}

// Unit normal facing the viewer from an interpolated vertex normal; where
// interpolation leaves nothing usable (tiny bevel triangles can), the
// triangle's own normal from screen derivatives. Call in uniform control flow.
vec3 viewerNormal(vec3 interpolated, vec3 position, bool frontFacing) {
    vec3 face = cross(dFdx(position), dFdy(position));
    float l2 = dot(interpolated, interpolated);
    vec3 n;
    if (l2 > 1e-12 && l2 < 1e30) {
        n = interpolated * inversesqrt(l2);
        return frontFacing ? n : -n;
    }
    float f2 = dot(face, face);
    n = f2 > 0.0 && f2 < 1e30 ? face * inversesqrt(f2) : vec3(0.0, 1.0, 0.0);
    return dot(n, frame.eye - position) < 0.0 ? -n : n;
}

// [Everything together] -------------------------------------------------------

vec3 shadeSurface(Surface s, vec2 pixel) {
    vec3 v = normalize(frame.eye - s.position);
    float shadow = sunShadow(s.position, s.normal, pixel);
    vec3 sun = frame.lightColour * frame.lightIntensity * shadow;
    vec3 colour = reflected(s, v, frame.lightDirection, sun);

    vec3 ambient = ambientLight(s.normal) * s.albedo * (1.0 - s.metallic * 0.6);
    // A faint sky reflection keeps smooth and metallic surfaces from going flat.
    vec3 r = reflect(-v, s.normal);
    vec3 f0 = mix(vec3(0.04), s.albedo, s.metallic);
    vec3 env = skyGradient(r) * fresnelSchlick(max(dot(s.normal, v), 0.0), f0) * (1.0 - s.roughness * 0.7) * 0.6;
    colour += (ambient + env * frame.skyScalar * 2.0) * s.occlusion;

    colour += pointLights(s, v);
    if (frame.showCascades > 0.5) colour *= cascadeTint(s.position);
    colour += s.emissive;
    // Software rasterisers can hand sliver triangles seen edge-on non-finite
    // interpolants; a plain sky-lit colour keeps such a pixel from blooming.
    if (any(isnan(colour)) || any(isinf(colour))) {
        vec3 albedo = any(isnan(s.albedo)) ? vec3(0.5) : clamp(s.albedo, 0.0, 1.0);
        colour = albedo * (ambientLight(vec3(0.0, 1.0, 0.0)) + frame.lightColour * frame.lightIntensity * 0.5);
    }
    return colour;
}

// Cotangent frame from screen derivatives: no tangents needed in the meshes.
vec3 perturbNormal(vec3 n, vec3 position, vec2 uv, vec3 mapNormal) {
    vec3 dp1 = dFdx(position);
    vec3 dp2 = dFdy(position);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, n);
    vec3 dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float m = max(dot(t, t), dot(b, b));
    if (!(m > 1e-20)) return n;
    float inv = inversesqrt(m);
    vec3 result = normalize(mat3(t * inv, b * inv, n) * mapNormal);
    return any(isnan(result)) ? n : result;
}

// Applies a surface map (normal x and z in red and green, roughness in blue)
// unless the material has none (slot 0 is the white default).
void applySurfaceMap(inout Surface s, uint slot, vec2 uv) {
    if (slot == 0u) return;
    vec4 m = sampleRepeat(slot, uv);
    vec2 xy = m.rg * 2.0 - 1.0;
    vec3 mapNormal = vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
    s.normal = perturbNormal(s.normal, s.position, uv, mapNormal);
    s.roughness = clamp(s.roughness * 0.5 + m.b * 0.5, 0.04, 1.0);
}

#endif
