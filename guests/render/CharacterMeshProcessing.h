#pragma once
// Start-up treatments of a loaded character mesh, all on the CPU and all in
// bind space: a baked ambient-occlusion value per vertex, a far variant with
// fewer triangles (vertex clustering over the unchanged vertex list, so the
// full skin data still applies) and a smoother near variant (one Loop
// subdivision step with partial smoothing, with its own skin data).
//
// The skin records are the GPU format the skinned shader programs read by
// vertex index. Nothing here keeps state; any thread may call it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/MeshData.h"

namespace zlvr::guests {

// One per vertex, 80 bytes (20 floats).
struct CharacterSkinVertex {
    glm::vec4 joints{0.0f};                    // four joint indices, as floats
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f}; // sum 1
    glm::vec4 colourTint{1.0f, 1.0f, 1.0f, 0.0f}; // material colour, CharacterTint
    // occlusion 0.35..1, head weight 0..1, head pivot y and z (bind space)
    glm::vec4 shading{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 ones{1.0f};
};
static_assert(sizeof(CharacterSkinVertex) == 80, "the skin record is the GPU layout");

// True when the lower-cased text contains `word` (given in lower case).
bool containsIgnoreCase(std::string_view text, std::string_view word);

// One value in 0.35..1 per vertex (1 = open), from rays marched over a voxel
// grid of the surface. Without triangles every value is 1.
std::vector<float> bakeVertexOcclusion(const render::MeshData& mesh);

// Same vertices (count and order), fewer triangles: vertices merge within one
// cell of side `cell` and only with the same coarse material colour and tint.
render::MeshData buildFarCharacterMesh(const render::MeshData& mesh, std::span<const CharacterSkinVertex> skin,
                                       float cell);

struct NearCharacterMesh {
    render::MeshData mesh;
    std::vector<CharacterSkinVertex> skin;
};
// One Loop step; `smoothing` 0..1 moves the original vertices that share of
// the way to their Loop position. Both results are empty when the input has
// no triangle left after welding.
NearCharacterMesh buildNearCharacterMesh(const render::MeshData& mesh, std::span<const CharacterSkinVertex> skin,
                                         float smoothing);

// The skin of a vertex half-way between two: the four strongest joints of
// both (equal halves), any joint number; colour and tint from `a`.
CharacterSkinVertex mergeSkin(const CharacterSkinVertex& a, const CharacterSkinVertex& b);

} // namespace zlvr::guests
