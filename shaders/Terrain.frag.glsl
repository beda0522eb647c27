#version 460
// The terrain's surface: four ground materials blended by the grid's weights
// (with the relief deciding which shows where two meet), the large-scale
// grass tint, per-pixel normals from the normal texture plus the blended
// relief, and the editing overlays (cell grid, brush ring).
#include "Lighting.glsl"
#include "TerrainPush.glsl"

layout(location = 0) in vec3 inWorld;

layout(location = 0) out vec4 outColour;

const float DETAIL_METRES = 8.0;     // one repeat of the ground textures
const float MACRO_SCALE = 0.173;     // a second, larger repeat mixed in against visible tiling
const float MACRO_MIX = 0.3;
const float VARIATION_METRES = 1024.0; // one repeat of the grass variation texture
const float MIN_WEIGHT = 0.004;      // about one step of a weight byte
const float HEIGHT_BLEND = 0.3;      // how far the relief may push a material over its weight
const float BLEND_BAND = 0.2;

vec4 sampleGrad(uint slot, vec2 uv, vec2 dx, vec2 dy) {
    return textureGrad(sampler2D(uTextures[nonuniformEXT(slot)], uSamplers[SAMPLER_REPEAT]), uv, dx, dy);
}

// Anti-aliased lines along every cell border, faded out before they crowd
// into a grey wash in the distance.
float gridLines(vec2 cells) {
    vec2 width = fwidth(cells);
    vec2 d = abs(fract(cells - 0.5) - 0.5) / max(width, vec2(1e-5));
    float line = 1.0 - min(min(d.x, d.y), 1.0);
    float fade = 1.0 - smoothstep(0.15, 0.45, max(width.x, width.y));
    return line * fade;
}

void main() {
    vec2 cells = inWorld.xz / pc.cellSize;
    vec2 gridUv = (cells + 0.5) / float(pc.gridSize);
    vec3 normal = normalize(sampleClamp(pc.normalTexture, gridUv).xyz * 2.0 - 1.0);
    vec4 w = sampleClamp(pc.weightTexture, gridUv);
    if (w.x + w.y + w.z + w.w < MIN_WEIGHT) w = vec4(1.0, 0.0, 0.0, 0.0);

    // Derivatives taken here, outside the per-material branches below.
    vec2 uv = inWorld.xz / DETAIL_METRES;
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec2 uvMacro = uv * MACRO_SCALE + vec2(0.37, 0.71);
    vec3 grassTint = sampleRepeat(pc.grassVariation, inWorld.xz / VARIATION_METRES).rgb * 2.0;

    vec3 colours[4];
    vec4 reliefs[4];
    vec4 heights = vec4(0.0);
    for (int m = 0; m < 4; ++m) {
        colours[m] = vec3(0.0);
        reliefs[m] = vec4(0.5, 0.5, 0.9, 0.5);
        if (w[m] < MIN_WEIGHT) continue;
        vec3 near = sampleGrad(pc.colourTextures[m], uv, dx, dy).rgb;
        vec3 far = sampleGrad(pc.colourTextures[m], uvMacro, dx * MACRO_SCALE, dy * MACRO_SCALE).rgb;
        colours[m] = mix(near, far, MACRO_MIX);
        reliefs[m] = sampleGrad(pc.reliefTextures[m], uv, dx, dy);
        heights[m] = reliefs[m].a;
    }
    colours[0] *= grassTint;

    vec4 present = step(vec4(MIN_WEIGHT), w);
    vec4 raised = w + heights * HEIGHT_BLEND * present;
    float top = max(max(raised.x, raised.y), max(raised.z, raised.w));
    vec4 blend = max(raised - (top - BLEND_BAND), 0.0) * present;
    blend /= max(blend.x + blend.y + blend.z + blend.w, 1e-4);

    vec3 albedo = vec3(0.0);
    vec4 relief = vec4(0.0);
    for (int m = 0; m < 4; ++m) {
        albedo += colours[m] * blend[m];
        relief += reliefs[m] * blend[m];
    }

    Surface s;
    s.position = inWorld;
    s.normal = gl_FrontFacing ? normal : -normal;
    s.albedo = albedo;
    s.metallic = 0.0;
    s.roughness = clamp(relief.b, 0.3, 1.0);
    s.occlusion = 1.0;
    s.emissive = vec3(0.0);

    vec2 xy = (relief.rg * 2.0 - 1.0) * pc.shaderParam;
    vec3 mapNormal = vec3(xy, sqrt(max(1.0 - dot(xy, xy), 0.0)));
    s.normal = perturbNormal(s.normal, s.position, uv, mapNormal);

    if ((pc.flags & TERRAIN_FLAG_GRID) != 0u) s.albedo *= 1.0 - 0.45 * gridLines(cells);

    if ((pc.flags & TERRAIN_FLAG_BRUSH) != 0u && pc.brushRadius > 0.0) {
        float d = distance(inWorld.xz, pc.brushCentre.xz);
        float width = max(fwidth(d) * 1.5, pc.brushRadius * 0.02);
        float ring = 1.0 - smoothstep(0.0, width, abs(d - pc.brushRadius));
        float inside = 1.0 - step(pc.brushRadius, d);
        vec3 ringColour = vec3(1.0, 0.82, 0.25);
        s.albedo = mix(s.albedo * (1.0 + 0.15 * inside), ringColour, ring * 0.8);
        s.emissive = ringColour * ring * max(frame.lightIntensity * 0.25, 0.6);
    }

    outColour = vec4(shadeSurface(s, gl_FragCoord.xy), 1.0);
}
