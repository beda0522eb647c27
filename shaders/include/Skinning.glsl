// Skinned characters: two instance records per character, per-vertex skin
// records and a baked palette of bone matrices, all in bindless buffers.
//
// Record 1: model matrix, (colour A, variant angle).
// Record 2: columns (colour B, variant scale), (palette row 0, palette row 1,
//           blend, 0), (head yaw, head pitch, 0, 0), (0, 0, 0, seated flag);
//           then (1, 1, 1, 1).
// Skin vertex (five vec4): joints, weights, (base colour, tint kind),
//           (occlusion, head weight, head pivot y, head pivot z), ones.
// Palette rows: a matrix (four vec4) and four ones; bone b of a frame that
//           starts at row r is row r + b.
#ifndef ZLVR_SKINNING_GLSL
#define ZLVR_SKINNING_GLSL

#include "HeadTurn.glsl"
#include "Instances.glsl"

struct SkinnedVertex {
    vec3 world;
    vec3 normal;
    vec3 colour;
    float occlusion;
};

mat4 paletteMatrix(uint palette, float row) {
    uint b = uint(row) * 5u;
    return mat4(uBuffers[palette].v[b], uBuffers[palette].v[b + 1u],
                uBuffers[palette].v[b + 2u], uBuffers[palette].v[b + 3u]);
}

vec3 rotateHue(vec3 c, float angle) {
    // Rotation about the grey axis keeps luminance roughly constant.
    const vec3 k = vec3(0.57735);
    float cosA = cos(angle);
    return c * cosA + cross(k, c) * sin(angle) + k * dot(k, c) * (1.0 - cosA);
}

SkinnedVertex skinVertex(uint instanceBuffer, uint firstRecord, uint instance, uint skinBuffer, uint palette,
                         uint vertexIndex, vec3 position, vec3 normal) {
    uint record = firstRecord + instance * 2u;
    mat4 model = recordMatrix(instanceBuffer, record);
    vec4 colourA = recordParams(instanceBuffer, record);
    mat4 extra = recordMatrix(instanceBuffer, record + 1u);
    vec4 colourB = extra[0];
    vec4 clip = extra[1];
    vec2 head = extra[2].xy;

    uint s = vertexIndex * 5u;
    vec4 joints = uBuffers[skinBuffer].v[s];
    vec4 weights = uBuffers[skinBuffer].v[s + 1u];
    vec4 material = uBuffers[skinBuffer].v[s + 2u];
    vec4 headData = uBuffers[skinBuffer].v[s + 3u];

    // Head look in bind space, about the head pivot, before skinning.
    if (headData.y > 0.0 && (head.x != 0.0 || head.y != 0.0)) {
        vec3 pivot = vec3(0.0, headData.z, headData.w);
        mat3 turn = headTurn(head.x, head.y);
        position = mix(position, turn * (position - pivot) + pivot, headData.y);
        normal = mix(normal, turn * normal, headData.y);
    }

    mat4 skin = mat4(0.0);
    for (int i = 0; i < 4; ++i) {
        if (weights[i] <= 0.0) continue;
        mat4 a = paletteMatrix(palette, clip.x + joints[i]);
        mat4 b = paletteMatrix(palette, clip.y + joints[i]);
        skin += weights[i] * (a + (b - a) * clip.z);
    }
    vec4 local = skin * vec4(position, 1.0);
    if (abs(local.w) < 1e-6) local = vec4(position, 1.0); // no palette: bind pose

    SkinnedVertex outV;
    outV.world = (model * vec4(local.xyz, 1.0)).xyz;
    mat3 linear = mat3(model) * mat3(skin);
    outV.normal = normalize(transpose(inverse(linear)) * normal);
    if (any(isnan(outV.normal))) outV.normal = normalize(mat3(model) * normal);

    vec3 base = material.rgb;
    float tint = material.a;
    if (tint > 0.5 && tint < 1.5) base = colourA.rgb;
    else if (tint > 1.5 && tint < 2.5) base = colourB.rgb;
    else if (tint > 2.5) base = clamp(rotateHue(base, colourA.w) * colourB.w, 0.0, 1.0);
    outV.colour = base;
    outV.occlusion = headData.x > 0.0 ? headData.x : 1.0;
    return outV;
}

#endif
