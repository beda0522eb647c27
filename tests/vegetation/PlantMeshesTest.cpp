/*
 * Checks the vegetation mesh builders and their companions: primitive shapes, the rotation helper,
 * the per-species table from buildSpecies, grass tufts, plant tints and generated foliage
 * textures. Shared helpers require indices in range, finite positions, unit normals and no
 * triangle whose three uvs coincide. windingNormal lets tests compare the normal implied by the
 * vertex order with the stored normals. Species tests compare each part's material and sway with a
 * fixed table, require species bounds to equal the union of near-part bounds, and require each far
 * part to use fewer indices than the near part at the same position. Determinism tests build
 * everything twice and compare.
 */
#include "support/MeshChecks.h"
#include "vegetation/PlantMeshes.h"

#include "vegetation/FoliageTextures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include <glm/gtc/quaternion.hpp>

namespace zlvr::vegetation {
namespace {

// Indices in range, every normal finite and unit length.
void expectWellFormed(const render::MeshData& m, const char* what) {
    // A multiple of three means whole triangles only. A failed ASSERT returns from this helper,
    // not from the calling test.
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
    for (const render::Vertex& v : m.vertices) {
        ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z)) << what;
        ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << what;
    }
}

// A triangle whose three uvs coincide has zero uv derivatives on screen, and
// anisotropic sampling of it gives NaN that blooms over the whole view.
void expectNoConstantUvTriangle(const render::MeshData& m, const char* what) {
    // t + 2 < size keeps the three reads in range even if a triangle were left incomplete.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec2 a = m.vertices[m.indices[t]].uv, b = m.vertices[m.indices[t + 1]].uv,
                        c = m.vertices[m.indices[t + 2]].uv;
        // Exact comparison, so only uvs that are bitwise equal count as coinciding.
        ASSERT_FALSE(a == b && b == c) << what << " triángulo " << t / 3;
    }
}

// Normal of triangle t from its winding.
glm::vec3 windingNormal(const render::MeshData& m, size_t t) {
    // Normal of the triangle's winding, from the cross product of edges ab and ac. A degenerate
    // triangle has a zero cross product, and normalizing it gives non-finite components.
    const glm::vec3 a = m.vertices[m.indices[3 * t]].position;
    const glm::vec3 b = m.vertices[m.indices[3 * t + 1]].position;
    const glm::vec3 c = m.vertices[m.indices[3 * t + 2]].position;
    return glm::normalize(glm::cross(b - a, c - a));
}

TEST(SpeciesPrimitives, TaperedCylinderFacesOutwardsAndWindsWithItsNormals) {
    for (float top : {0.5f, 0.2f, 0.0f}) {
        // Axis through (1, 3) in x and z, 8 segments: 32 vertices and 16 triangles, two per
        // segment. Every triangle is checked to face outwards, so no cap triangles are present.
        const render::MeshData m = buildTaperedCylinder({1.0f, 2.0f, 3.0f}, 0.5f, top, 2.0f, 8);
        ASSERT_EQ(m.vertices.size(), 32u);
        ASSERT_EQ(m.indices.size(), 48u);
        expectWellFormed(m, "cilindro");
        for (size_t t = 0; t < m.indices.size() / 3; ++t) {
            const render::Vertex& v = m.vertices[m.indices[3 * t]];
            // Outward is measured horizontally from the axis, ignoring height.
            const glm::vec3 outward = glm::normalize(glm::vec3(v.position.x - 1.0f, 0.0f, v.position.z - 3.0f));
            EXPECT_GT(glm::dot(v.normal, outward), 0.0f) << "radio superior " << top;
            // With a pointed top, one triangle of each side collapses onto the apex.
            if (!std::isfinite(windingNormal(m, t).x)) continue;
            EXPECT_GT(glm::dot(windingNormal(m, t), v.normal), 0.99f) << "radio superior " << top;
        }
        // Only the straight cylinder has horizontal normals; a tapered side tilts them.
        if (top == 0.5f)
            for (const render::Vertex& v : m.vertices) EXPECT_NEAR(v.normal.y, 0.0f, 1e-6f);
    }
    // uv: half the angle around, the height up.
    const render::MeshData m = buildTaperedCylinder({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 3.0f, 4);
    // Radius 1, height 3, 4 segments: a full turn of 2π halved gives a largest u of π, and the
    // largest v equals the height, 3.
    float maxU = 0.0f, maxV = 0.0f;
    for (const render::Vertex& v : m.vertices) {
        maxU = std::max(maxU, v.uv.x);
        maxV = std::max(maxV, v.uv.y);
    }
    EXPECT_NEAR(maxU, glm::pi<float>(), 1e-5f);
    EXPECT_FLOAT_EQ(maxV, 3.0f);
}

TEST(SpeciesPrimitives, ConeHasSideAndBaseTriangles) {
    // 12 segments give 24 triangles.
    const render::MeshData m = buildCone({0.0f, 1.0f, 0.0f}, 2.0f, 3.0f, 12);
    ASSERT_EQ(m.indices.size() / 3, 24u);
    expectWellFormed(m, "cono");
    size_t down = 0;
    for (size_t t = 0; t < 24; ++t) {
        const glm::vec3 n = windingNormal(m, t);
        // Twelve triangles face straight down as the base, and every other triangle must have an
        // upward component.
        if (n.y < -0.999f) ++down;
        else EXPECT_GT(n.y, 0.0f);
    }
    EXPECT_EQ(down, 12u);
}

TEST(SpeciesPrimitives, LeafCardIsTwoSidedAndCollinearCornersAddNothing) {
    render::MeshData m;
    // One non-degenerate card becomes two triangles with opposite windings, one for each side.
    appendLeafCard(m, {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0, 0}, {1, 0}, {0.5f, 1});
    ASSERT_EQ(m.indices.size(), 6u);
    EXPECT_NEAR(glm::dot(windingNormal(m, 0), windingNormal(m, 1)), -1.0f, 1e-6f);
    // Three collinear corners make a zero-area card, and nothing is appended.
    appendLeafCard(m, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0}, {1, 0}, {0.5f, 1});
    EXPECT_EQ(m.indices.size(), 6u);
    expectWellFormed(m, "hoja");
}

TEST(SpeciesPrimitives, RotationFromToTurnsOneDirectionOntoTheOther) {
    // Covers the identity, exactly opposite directions, where any axis perpendicular to the
    // direction will do, and two general tilts.
    const std::vector<std::pair<glm::vec3, glm::vec3>> cases{
        {{0, 1, 0}, {0, 1, 0}},
        {{0, 1, 0}, {0, -1, 0}},
        {{0, 0, 1}, {0, 0, -1}}, // the first fallback axis is degenerate here
        {{0, 1, 0}, glm::normalize(glm::vec3(0.3f, 1.0f, 0.0f))},
        {{1, 0, 0}, glm::normalize(glm::vec3(-1.0f, 0.2f, 0.4f))},
    };
    for (const auto& [from, to] : cases) {
        // The quaternion must be unit length and carry `from` onto `to` within 1e-5.
        const glm::quat q = rotationFromTo(from, to);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        const glm::vec3 got = q * from;
        EXPECT_NEAR(glm::length(got - to), 0.0f, 1e-5f) << to.x << " " << to.y << " " << to.z;
    }
}

TEST(SpeciesPrimitives, FoliageBlobHasSmoothOutwardNormals) {
    const glm::vec3 centre(1.0f, 4.0f, -2.0f);
    const render::MeshData m = buildFoliageBlob(centre, {2.0f, 1.5f, 2.0f}, 3, 12, 8, 0.25f);
    // One more vertex than each segment count, 13 × 9, since the grid repeats its seam.
    EXPECT_EQ(m.vertices.size(), 13u * 9u);
    expectWellFormed(m, "copa");
    for (const render::Vertex& v : m.vertices) {
        const glm::vec3 out = v.position - centre;
        // Poles coincide with the centre's vertical; only check off-axis vertices.
        if (glm::length(glm::vec2(out.x, out.z)) > 0.1f) EXPECT_GT(glm::dot(v.normal, out), 0.0f);
    }
}

// Expected shape of one species: a (material, sway) pair for each near and far part, in order.
// Sway is only compared for near parts.
struct SpeciesShape {
    uint8_t id;
    const char* name;
    std::vector<std::pair<uint8_t, float>> nearParts; // material, sway
    std::vector<std::pair<uint8_t, float>> farParts;
};

TEST(SpeciesTable, PartsMaterialsSwayAndBoundsOfEverySpecies) {
    // Far parts exist only for the first two species; the others have a near form only.
    const std::vector<SpeciesShape> table{
        {0, "Roble", {{0, 0.05f}, {1, 1.0f}}, {{0, 0.05f}, {1, 1.0f}}},
        {1, "Pino", {{0, 0.04f}, {2, 0.8f}}, {{0, 0.04f}, {2, 0.8f}}},
        {2, "Palmera", {{0, 0.15f}, {3, 1.0f}}, {}},
        {3, "Arbusto", {{1, 0.6f}}, {}},
        {4, "Flores", {{5, 0.4f}, {4, 0.5f}}, {}},
        {5, "Roca", {{6, 0.0f}}, {}},
        {6, "Hierba", {{7, 1.0f}}, {}},
    };
    for (const SpeciesShape& row : table) {
        SCOPED_TRACE(row.name);
        const PlantSpecies s = buildSpecies(row.id);
        EXPECT_EQ(s.name, row.name);
        EXPECT_EQ(s.id, row.id);
        ASSERT_EQ(s.nearParts.size(), row.nearParts.size());
        ASSERT_EQ(s.farParts.size(), row.farParts.size());
        // Start at ±1e9, so the first part's bounds replace them.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (size_t i = 0; i < s.nearParts.size(); ++i) {
            EXPECT_EQ(s.nearParts[i].material, row.nearParts[i].first);
            EXPECT_FLOAT_EQ(s.nearParts[i].sway, row.nearParts[i].second);
            ASSERT_FALSE(s.nearParts[i].mesh.indices.empty());
            expectWellFormed(s.nearParts[i].mesh, row.name);
            expectNoConstantUvTriangle(s.nearParts[i].mesh, row.name);
            lo = glm::min(lo, s.nearParts[i].mesh.boundsMin());
            hi = glm::max(hi, s.nearParts[i].mesh.boundsMax());
        }
        for (size_t i = 0; i < s.farParts.size(); ++i) {
            EXPECT_EQ(s.farParts[i].material, row.farParts[i].first);
            expectWellFormed(s.farParts[i].mesh, row.name);
            expectNoConstantUvTriangle(s.farParts[i].mesh, row.name);
            // The distant form is cheaper than the near one.
            EXPECT_LT(s.farParts[i].mesh.indices.size(), s.nearParts[i].mesh.indices.size());
        }
        EXPECT_EQ(s.boundsMin, lo);
        EXPECT_EQ(s.boundsMax, hi);
        EXPECT_LE(s.boundsMin.y, 0.05f); // every plant stands on its base
    }

    // The oak stands exactly at y = 0, is taller than 5.6 and uses a level-of-detail distance of
    // 80.
    const PlantSpecies oak = buildSpecies(0);
    EXPECT_FLOAT_EQ(oak.boundsMin.y, 0.0f);
    EXPECT_GT(oak.boundsMax.y, 5.6f);
    EXPECT_FLOAT_EQ(oak.lodDistance, 80.0f);
    // Grass is marked as not plantable.
    EXPECT_EQ(buildSpecies(6).plantable, 0);
    // The rock's underside is flattened at -0.2.
    EXPECT_FLOAT_EQ(buildSpecies(5).boundsMin.y, -0.2f);
    // The palm leans over towards +x and its fronds droop from the crown at 7 m.
    const PlantSpecies palm = buildSpecies(2);
    EXPECT_GT(palm.boundsMax.x, 4.0f);
    EXPECT_LT(palm.boundsMax.y, 8.0f);

    // An id past the table yields an empty species rather than failing.
    const PlantSpecies unknown = buildSpecies(7);
    EXPECT_TRUE(unknown.name.empty());
    EXPECT_TRUE(unknown.nearParts.empty());
    EXPECT_TRUE(unknown.farParts.empty());
}

TEST(SpeciesTable, BuildingTwiceGivesTheSameBytes) {
    // Every species is built twice and must match byte for byte, so the builders may not depend on
    // anything that changes between calls.
    for (uint8_t id = 0; id < kSpeciesCount; ++id) {
        const PlantSpecies a = buildSpecies(id), b = buildSpecies(id);
        for (size_t i = 0; i < a.nearParts.size(); ++i) EXPECT_TRUE(test::sameBits(a.nearParts[i].mesh, b.nearParts[i].mesh));
        for (size_t i = 0; i < a.farParts.size(); ++i) EXPECT_TRUE(test::sameBits(a.farParts[i].mesh, b.farParts[i].mesh));
    }
    EXPECT_TRUE(test::sameBits(buildGrassTuftMesh(14, 2, 0.2f, 0.011f, 71), buildGrassTuftMesh(14, 2, 0.2f, 0.011f, 71)));
    EXPECT_EQ(generateFoliageTexture(0, 32), generateFoliageTexture(0, 32));
}

TEST(GrassTuft, BladeCountsSegmentsAndUpwardNormals) {
    // A blade of n segments: n - 1 two-sided quads and a two-sided tip triangle.
    struct Case { int32_t blades, segments; size_t vertices; };
    // Worked counts: 14 blades of 2 segments are 14 × (8 + 6) = 196 vertices; 12 of 1 segment, tip
    // only, are 72; 3 of 4 segments are 3 × (24 + 6) = 90.
    for (const Case& c : {Case{14, 2, 14u * (8 + 6)}, Case{12, 1, 12u * 6}, Case{3, 4, 3u * (3 * 8 + 6)}}) {
        const render::MeshData m = buildGrassTuftMesh(c.blades, c.segments, 0.3f, 0.02f, 9);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        expectWellFormed(m, "mata");
        expectNoConstantUvTriangle(m, "mata");
        for (const render::Vertex& v : m.vertices) {
            EXPECT_GT(v.normal.y, 0.6f);
            // With the 0.3 and 0.02 arguments, the horizontal limit is 0.3 + 0.143 + 0.02 + 1e-4 =
            // 0.4631.
            EXPECT_LE(glm::length(glm::vec2(v.position.x, v.position.z)), 0.3f + 0.22f * 0.65f + 0.02f + 1e-4f);
            EXPECT_GE(v.position.y, 0.0f);
            EXPECT_LE(v.position.y, 0.22f + 1e-5f);
        }
    }
    // Zero blades give an empty mesh.
    EXPECT_TRUE(buildGrassTuftMesh(0, 2, 0.2f, 0.01f, 1).vertices.empty());
}

TEST(PlantTint, FlowerColoursStayInThePaletteAndRocksAreGrey) {
    std::set<std::tuple<float, float, float>> flowerColours;
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        // Across 2000 seeds, flower tints (species 4) must take exactly five distinct values, rock
        // tints (species 5) must be grey in [0.85, 1.15), and oak tints (species 0) must keep
        // green at least 0.95.
        const glm::vec3 f = plantTint(4, seed);
        flowerColours.insert({f.r, f.g, f.b});
        const glm::vec3 r = plantTint(5, seed);
        EXPECT_EQ(r.r, r.g);
        EXPECT_EQ(r.g, r.b);
        EXPECT_GE(r.r, 0.85f);
        EXPECT_LT(r.r, 1.15f);
        const glm::vec3 o = plantTint(0, seed);
        EXPECT_GE(o.g, 0.95f);
        EXPECT_LT(o.r, 1.15f);
    }
    EXPECT_EQ(flowerColours.size(), 5u);
    // The same species and seed always give the same tint.
    EXPECT_EQ(plantTint(1, 77), plantTint(1, 77));
}

TEST(FoliageTextures, KindsHaveTheirCharacter) {
    constexpr uint32_t n = 32;
    // Kinds 0 to 9 each yield n × n RGBA pixels, four bytes each, with every alpha at 255.
    for (uint8_t kind = 0; kind < 10; ++kind) {
        const std::vector<uint8_t> px = generateFoliageTexture(kind, n);
        ASSERT_EQ(px.size(), n * n * 4) << int(kind);
        for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255) << int(kind);
    }
    // Column j, row i, with rows of n pixels: the byte offset is (i × n + j) × 4.
    const auto pixel = [](const std::vector<uint8_t>& px, uint32_t j, uint32_t i) {
        const size_t k = (size_t(i) * n + j) * 4;
        return glm::ivec3(px[k], px[k + 1], px[k + 2]);
    };
    // Kind 5 is one flat colour, and kind 9 is pure white in every channel.
    const std::vector<uint8_t> stems = generateFoliageTexture(5, n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) ASSERT_EQ(pixel(stems, j, i), pixel(stems, 0, 0));
    for (uint8_t c : generateFoliageTexture(9, n)) ASSERT_EQ(c, 255);
    // Grass blades: dark at the root (v = 0), lighter towards the tip; always green.
    const std::vector<uint8_t> blades = generateFoliageTexture(7, n);
    // Column 0, comparing row 0 with the last row.
    EXPECT_LT(pixel(blades, 0, 0).g, pixel(blades, 0, n - 1).g);
    for (uint32_t i = 0; i < n; ++i) EXPECT_GT(pixel(blades, 3, i).g, pixel(blades, 3, i).r);
    // Needles are green, bark is brown.
    const glm::ivec3 needle = pixel(generateFoliageTexture(2, n), 5, 5);
    EXPECT_GT(needle.g, needle.r);
    const glm::ivec3 barkPx = pixel(generateFoliageTexture(0, n), 5, 5);
    EXPECT_GT(barkPx.r, barkPx.b);
}

} // namespace
} // namespace zlvr::vegetation
