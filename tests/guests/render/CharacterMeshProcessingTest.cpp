/*
 * Tests the steps that process character meshes: vertex occlusion baking, the far variant, the
 * near variant, the skin merge and the case-blind name search. The far variant welds vertices
 * within one grid cell and one colour. The near variant subdivides triangles and moves vertices
 * toward their Loop positions. The skin merge combines joint weights when vertices join. Meshes
 * are small hand-built vertex and index lists, with skin records whose joints, weights and tints
 * are set for each case.
 */
#include "guests/render/CharacterMeshProcessing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr::guests {
namespace {

// A vertex with the given position and normal (+z by default) and zero texture coordinates.
render::Vertex vtx(glm::vec3 p, glm::vec3 n = {0.0f, 0.0f, 1.0f}) { return {p, n, glm::vec2(0.0f)}; }

// A skin record with the given joints, weights and tint; its other fields keep their defaults.
CharacterSkinVertex skinOf(glm::vec4 joints, glm::vec4 weights, glm::vec4 colourTint = {1, 1, 1, 0}) {
    CharacterSkinVertex s;
    s.joints = joints;
    s.weights = weights;
    s.colourTint = colourTint;
    return s;
}

// [SECTION] Occlusion

TEST(CharacterOcclusion, OpenWithoutTrianglesAndNeverDarkerThanTheFloor) {
    // Points with no triangles have nothing to block them, so each gets full light.
    render::MeshData points;
    points.vertices = {vtx({0, 0, 0}), vtx({1, 0, 0})};
    EXPECT_EQ(bakeVertexOcclusion(points), std::vector<float>(2, 1.0f));

    // A thin sliver 44 m long sets the cell to about 1 m; a block of tiny
    // triangles, one per cell, buries the vertex in its middle so that every
    // ray hits at its first step.
    render::MeshData mesh;
    // The sliver's corners and each block triangle's first corner face up; the other block corners
    // keep the +z default.
    mesh.vertices = {vtx({0, 0, 0}, {0, 1, 0}), vtx({44, 0, 0}, {0, 1, 0}), vtx({0, 0.001f, 0}, {0, 1, 0})};
    mesh.indices = {0, 1, 2};
    uint32_t buried = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            for (int k = 0; k < 16; ++k) {
                const glm::vec3 c(i + 0.5f, j + 0.5f, k + 0.5f);
                const uint32_t base = uint32_t(mesh.vertices.size());
                // Records the first vertex of the triangle in cell (8, 8, 8), the middle of the 16
                // by 16 by 16 block.
                if (i == 8 && j == 8 && k == 8) buried = base;
                mesh.vertices.push_back(vtx(c, {0, 1, 0}));
                mesh.vertices.push_back(vtx(c + glm::vec3(0.05f, 0, 0)));
                mesh.vertices.push_back(vtx(c + glm::vec3(0, 0, 0.05f)));
                mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
            }
    const std::vector<float> ao = bakeVertexOcclusion(mesh);
    ASSERT_EQ(ao.size(), mesh.vertices.size());
    EXPECT_FLOAT_EQ(ao[buried], 0.35f);  // 1 - 0.85 would be 0.15
    EXPECT_FLOAT_EQ(ao[1], 1.0f);         // the sliver's far end sees open sky
    for (float v : ao) EXPECT_TRUE(v >= 0.35f && v <= 1.0f);
}

// [SECTION] Far variant

TEST(FarCharacterMesh, MergesOnlyWithinOneCellAndOneMaterialBucket) {
    render::MeshData mesh;
    // 0 and 1 share a cell and a colour; 2 shares the cell with another
    // colour; 3, 4 and 5 lie in three other cells.
    mesh.vertices = {vtx({0.1f, 0.1f, 0}), vtx({0.2f, 0.2f, 0}), vtx({0.3f, 0.1f, 0}),
                     vtx({1.5f, 0.1f, 0}), vtx({0.1f, 1.5f, 0}), vtx({1.5f, 1.5f, 0})};
    const glm::vec4 red(1, 0, 0, 0), blue(0, 0, 1, 0);
    const std::vector<CharacterSkinVertex> skin = {skinOf({}, {1, 0, 0, 0}, red),  skinOf({}, {1, 0, 0, 0}, red),
                                                   skinOf({}, {1, 0, 0, 0}, blue), skinOf({}, {1, 0, 0, 0}, red),
                                                   skinOf({}, {1, 0, 0, 0}, red),  skinOf({}, {1, 0, 0, 0}, red)};
    mesh.indices = {0, 1, 2,   // 0 and 1 merge: two corners in one cluster, dropped
                    1, 3, 4,   // becomes (0, 3, 4)
                    0, 1, 1,   // one cluster: gone
                    2, 3, 5};  // untouched
    // With cell size 1.0, vertices 0, 1 and 2 share the cell at the origin, while 3, 4 and 5 fall
    // into cells (1,0), (0,1) and (1,1).
    const render::MeshData far = buildFarCharacterMesh(mesh, skin, 1.0f);
    // The vertex array is kept as it is; only the indices are rewritten to each cluster's first
    // vertex, so index 1 becomes 0.
    EXPECT_EQ(far.vertices.size(), mesh.vertices.size());
    EXPECT_EQ(far.indices, (std::vector<uint32_t>{0, 3, 4, 2, 3, 5}));
}

// [SECTION] Near variant

TEST(NearCharacterMesh, EmptyWithoutTrianglesAndOneTriangleSplitsInFour) {
    render::MeshData none;
    none.vertices = {vtx({0, 0, 0}), vtx({1, 0, 0}), vtx({0, 1, 0})};
    none.indices = {0, 0, 1};  // degenerate after welding
    const std::vector<CharacterSkinVertex> skin(3);
    // Nothing is left after welding, so all three outputs are empty rather than holding the unused
    // input vertices.
    const NearCharacterMesh empty = buildNearCharacterMesh(none, skin, 0.65f);
    EXPECT_TRUE(empty.mesh.vertices.empty());
    EXPECT_TRUE(empty.mesh.indices.empty());
    EXPECT_TRUE(empty.skin.empty());

    render::MeshData tri = none;
    tri.indices = {0, 1, 2};
    // The one triangle becomes four: three corners plus one new vertex per edge, appended for
    // edges (0,1), (0,2) and (1,2) in that order.
    const NearCharacterMesh near = buildNearCharacterMesh(tri, skin, 0.65f);
    ASSERT_EQ(near.mesh.vertices.size(), 6u);
    EXPECT_EQ(near.skin.size(), 6u);
    EXPECT_EQ(near.mesh.indices.size(), 12u);
    // Corners have two neighbours each and stay put; edge points are midpoints.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(near.mesh.vertices[k].position, tri.vertices[k].position);
    EXPECT_EQ(near.mesh.vertices[3].position, glm::vec3(0.5f, 0, 0));    // edge (0, 1)
    EXPECT_EQ(near.mesh.vertices[4].position, glm::vec3(0, 0.5f, 0));    // edge (0, 2)
    EXPECT_EQ(near.mesh.vertices[5].position, glm::vec3(0.5f, 0.5f, 0)); // edge (1, 2)
}

TEST(NearCharacterMesh, InnerVertexMovesPartWayToItsLoopPosition) {
    // A raised centre with six neighbours on a flat ring: beta = 1/16, the
    // Loop position is 0.625 high and 0.65 of the way there is 0.75625.
    render::MeshData fan;
    fan.vertices.push_back(vtx({0, 0, 1}));
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) * 6.2831853f / 6.0f;
        fan.vertices.push_back(vtx({std::cos(a), std::sin(a), 0}));
    }
    // Six triangles around the centre each split into four, giving 24 triangles and 72 indices.
    for (uint32_t k = 0; k < 6; ++k) fan.indices.insert(fan.indices.end(), {0, 1 + k, 1 + (k + 1) % 6});
    const std::vector<CharacterSkinVertex> skin(7);
    const NearCharacterMesh near = buildNearCharacterMesh(fan, skin, 0.65f);
    EXPECT_NEAR(near.mesh.vertices[0].position.z, 0.75625f, 1e-5f);
    EXPECT_NEAR(buildNearCharacterMesh(fan, skin, 3.0f).mesh.vertices[0].position.z, 0.625f, 1e-5f); // clamped to 1
    EXPECT_EQ(near.mesh.indices.size(), 6u * 12u);
}

TEST(MergeSkin, KeepsTheStrongestJointsWhateverTheirNumber) {
    struct Case {
        const char* what;
        CharacterSkinVertex a, b;
        glm::vec4 joints, weights;
    };
    // Output joints are ordered by joint index, not by weight. Expected weights are given before
    // the merge scales them to sum to 1.
    const Case cases[] = {
        {"bones past 64 are kept", skinOf({70, 1, 2, 3}, {0.4f, 0.2f, 0.2f, 0.2f}),
         skinOf({70, 1, 2, 3}, {0.4f, 0.2f, 0.2f, 0.2f}), {1, 2, 3, 70}, {0.2f, 0.2f, 0.2f, 0.4f}},
        {"equal weights keep the first joints met", skinOf({0, 1, 2, 3}, glm::vec4(0.25f)),
         skinOf({4, 5, 6, 7}, glm::vec4(0.25f)), {0, 1, 2, 3}, glm::vec4(0.25f)},
        {"the weakest of eight drop out", skinOf({0, 1, 2, 3}, {0.7f, 0.1f, 0.1f, 0.1f}),
         skinOf({300, 5, 6, 7}, {0.4f, 0.3f, 0.2f, 0.1f}), {0, 5, 6, 300}, {0.35f, 0.15f, 0.1f, 0.2f}},
    };
    // In the third case each weight is halved and pooled: joint 0 gets 0.35, 300 gets 0.2, 5 gets
    // 0.15 and 6 gets 0.1. Joints 1, 2, 3 and 7, at 0.05 each, drop out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CharacterSkinVertex m = mergeSkin(c.a, c.b);
        EXPECT_EQ(m.joints, c.joints);
        const float sum = c.weights.x + c.weights.y + c.weights.z + c.weights.w;
        // Dividing the expected weights by their sum checks that the merged weights total 1.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.weights[k], c.weights[k] / sum, 1e-6f);
    }

    CharacterSkinVertex a = skinOf({1, 0, 0, 0}, {1, 0, 0, 0}, {0.2f, 0.3f, 0.4f, 3});
    CharacterSkinVertex b = skinOf({2, 0, 0, 0}, {1, 0, 0, 0}, {0.9f, 0.9f, 0.9f, 1});
    a.shading = {0.4f, 1.0f, 1.5f, 0.1f};
    b.shading = {1.0f, 0.0f, 1.5f, 0.3f};
    // The tint comes from the first vertex. Shading x, y and w are averaged: (0.4 + 1) / 2 = 0.7,
    // (1 + 0) / 2 = 0.5 and (0.1 + 0.3) / 2 = 0.2.
    const CharacterSkinVertex m = mergeSkin(a, b);
    EXPECT_EQ(m.colourTint, a.colourTint);
    EXPECT_NEAR(m.shading.x, 0.7f, 1e-6f);
    EXPECT_NEAR(m.shading.y, 0.5f, 1e-6f);
    EXPECT_NEAR(m.shading.w, 0.2f, 1e-6f);
    // The ones field must come out as all ones after the merge.
    EXPECT_EQ(m.ones, glm::vec4(1.0f));
}

// The search matches a substring whatever the letter case on either side.
TEST(ContainsIgnoreCase, MatchesAnyCase) {
    EXPECT_TRUE(containsIgnoreCase("Trabajador_MUJER", "mujer"));
    EXPECT_TRUE(containsIgnoreCase("HeadTop", "head"));
    EXPECT_FALSE(containsIgnoreCase("Hombre", "mujer"));
}

} // namespace
} // namespace zlvr::guests
