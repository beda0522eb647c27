/*
 * Checks the 50 pieces that buildPiece makes, first against a fixed table of names, categories,
 * themes, shops, per-part materials with vertex and index counts, sizes and radii. It then checks
 * their geometry: finite data, unit normals, winding that agrees with the normals, closed solids
 * apart from the listed single-sided sheets, and a base on the ground. Further tests cover
 * repeatable builds, empty doorways, two-sided sign UVs and the placement of particular details.
 * allPieces builds every piece once and caches them by id for the tests to share. The last test
 * drives PieceBuilder and the finishing functions directly to pin down part order, how empty
 * meshes are dropped, and the empty case.
 */
#include "support/MeshChecks.h"
#include "buildings/BuiltInPieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace zlvr::buildings {
namespace {

using glm::vec3;

// Expected material, vertex count and index count of one part, in the order the piece lists its
// parts.
struct PartRow {
    uint8_t material;
    size_t vertices;
    size_t indices;
};

// Category, theme and shop are given as plain numbers. `size` is boundsMax − boundsMin.
struct PieceRow {
    PieceId id;
    const char* name;
    PieceCategory category;
    PieceTheme theme;
    ShopKind shop;
    std::vector<PartRow> parts;
    vec3 size;
    float radius;
};

// The catalog as park files, the build tool and the guests know it.
const std::vector<PieceRow>& catalogRows() {
    // Listed by id. Any change to a piece's geometry changes its counts and extent, so its row
    // must change with it.
    static const std::vector<PieceRow> rows = {
        {0, "Pared", 0, 0, 0, {{0, 96, 132}, {1, 192, 264}}, {4.0f, 3.0f, 0.29f}, 2.5042f},
        {1, "Pared con ventana", 0, 0, 0, {{0, 384, 528}, {1, 576, 792}, {3, 96, 132}}, {4.0f, 3.0f, 0.43f}, 2.5092f},
        {2, "Pared con puerta", 0, 0, 0, {{0, 288, 396}, {1, 576, 792}}, {4.0f, 3.0f, 0.33f}, 2.5054f},
        {3, "Suelo", 0, 0, 0, {{1, 96, 132}}, {4.0f, 0.2f, 4.0f}, 2.8302f},
        {4, "Tejado plano", 1, 0, 0, {{1, 384, 528}, {2, 96, 132}}, {4.4f, 0.4f, 4.4f}, 3.1177f},
        {5, "Tejado a dos aguas", 1, 0, 0, {{0, 6, 6}, {1, 16, 24}, {2, 8, 12}}, {4.7f, 2.235f, 4.7f}, 3.5063f},
        {6, "Columna", 0, 0, 0, {{5, 288, 396}}, {0.56f, 3.0f, 0.56f}, 1.5514f},
        {7, "Escaleras", 0, 0, 0, {{5, 768, 1056}}, {2.0f, 3.0f, 4.0f}, 2.6926f},
        {8, "Valla", 2, 0, 0, {{1, 480, 660}}, {4.12f, 1.1f, 0.12f}, 2.133f},
        {9, "Banco", 2, 0, 0, {{1, 480, 660}, {4, 384, 528}}, {1.8f, 0.9f, 0.51f}, 1.038f},
        {10, "Farola", 2, 0, 0, {{4, 212, 444}, {9, 96, 132}}, {0.5f, 4.0f, 0.5f}, 2.031f},
        {11, "Papelera", 2, 0, 0, {{0, 70, 192}, {4, 70, 192}}, {0.66f, 0.93f, 0.66f}, 0.6588f},
        {12, "Jardinera", 2, 0, 0, {{5, 96, 132}, {8, 374, 1920}}, {1.6f, 1.65f, 1.6f}, 1.4002f},
        {13, "Puesto de comida", 3, 0, 1, {{0, 480, 660}, {1, 672, 924}, {7, 8, 12}, {9, 283, 1092}, {10, 8, 12}}, {4.0f, 4.4f, 4.05f}, 3.5973f},
        {14, "Puesto de bebidas", 3, 0, 2, {{0, 480, 660}, {1, 672, 924}, {4, 38, 96}, {7, 8, 12}, {9, 166, 324}, {11, 8, 12}}, {4.0f, 4.9f, 4.05f}, 3.7554f},
        {15, "Aseos", 3, 0, 3, {{0, 576, 792}, {1, 192, 264}, {2, 96, 132}, {5, 96, 132}, {9, 96, 132}}, {4.4f, 3.05f, 4.4f}, 3.4649f},
        {16, "Heladería", 3, 0, 4, {{0, 480, 660}, {1, 718, 1044}, {7, 8, 12}, {9, 283, 1092}, {12, 8, 12}}, {4.0f, 4.73f, 4.05f}, 3.7005f},
        {17, "Tienda de recuerdos", 3, 0, 5, {{0, 480, 660}, {1, 672, 924}, {7, 104, 144}, {9, 192, 264}, {13, 8, 12}}, {4.0f, 4.2f, 4.05f}, 3.537f},
        {18, "Murete", 0, 0, 0, {{0, 96, 132}, {5, 96, 132}}, {4.1f, 1.25f, 0.44f}, 2.1544f},
        {19, "Arco", 0, 0, 0, {{0, 96, 132}, {5, 960, 1320}}, {4.208f, 5.08f, 0.6f}, 3.3118f},
        {20, "Torre redonda", 0, 0, 0, {{0, 102, 288}, {1, 294, 552}, {2, 144, 144}, {3, 192, 264}, {5, 102, 288}}, {4.6f, 9.2f, 4.6f}, 5.6338f},
        {21, "Cúpula", 1, 0, 0, {{2, 325, 1728}, {4, 225, 1056}, {5, 102, 288}}, {4.2f, 3.0f, 4.2f}, 3.3272f},
        {22, "Seto", 2, 0, 0, {{8, 844, 3972}}, {4.2f, 1.25f, 1.0f}, 2.2474f},
        {23, "Mástil con bandera", 2, 0, 0, {{4, 233, 1080}, {5, 96, 132}, {7, 96, 132}}, {2.1f, 6.45f, 0.6f}, 3.4049f},
        {24, "Estatua", 2, 0, 0, {{4, 475, 1356}, {5, 192, 264}}, {1.4182f, 3.3301f, 1.4f}, 1.9404f},
        {25, "Parterre", 2, 0, 0, {{5, 384, 528}, {7, 2992, 15360}, {8, 96, 132}}, {3.0f, 0.56f, 3.0f}, 2.1397f},
        {26, "Mesa con sombrilla", 2, 0, 0, {{1, 672, 924}, {4, 38, 96}, {7, 72, 72}}, {2.8f, 2.6f, 2.8f}, 2.3685f},
        {27, "Barril", 2, 1, 0, {{1, 62, 168}, {4, 124, 336}}, {0.88f, 1.1f, 0.858f}, 0.8247f},
        {28, "Cajas", 2, 1, 0, {{1, 288, 396}, {4, 192, 264}}, {1.92f, 1.7f, 1.04f}, 1.3837f},
        {29, "Ancla", 2, 1, 0, {{4, 918, 1332}, {5, 96, 132}}, {1.7696f, 2.72f, 0.8f}, 1.671f},
        {30, "Mástil de barco", 2, 1, 0, {{1, 300, 552}, {7, 192, 264}}, {3.6f, 9.2f, 1.1f}, 4.9702f},
        {31, "Cofre del tesoro", 2, 1, 0, {{1, 288, 396}, {4, 192, 264}, {9, 1683, 8640}}, {1.2f, 1.2967f, 1.1656f}, 1.0583f},
        {32, "Fachada del saloon", 0, 2, 0, {{0, 96, 132}, {1, 864, 1188}, {2, 96, 132}, {3, 192, 264}}, {4.2f, 5.2f, 2.3f}, 3.5345f},
        {33, "Depósito de agua", 0, 2, 0, {{1, 750, 1140}, {2, 108, 108}, {4, 156, 432}}, {3.2f, 7.35f, 3.1514f}, 4.3068f},
        {34, "Cactus", 2, 2, 0, {{8, 875, 3456}}, {1.7f, 3.3f, 0.6f}, 1.8802f},
        {35, "Rueda de carreta", 2, 2, 0, {{1, 2112, 2904}, {4, 46, 120}}, {1.52f, 1.553f, 0.4f}, 1.1048f},
        {36, "Poste para caballos", 2, 2, 0, {{1, 384, 528}, {3, 96, 132}}, {3.2f, 1.15f, 1.0f}, 1.7722f},
        {37, "Muralla almenada", 0, 3, 0, {{5, 480, 660}}, {4.0f, 4.7f, 1.0f}, 3.1261f},
        {38, "Torreón", 0, 3, 0, {{2, 120, 120}, {3, 96, 132}, {4, 30, 72}, {5, 1132, 1800}, {7, 96, 132}}, {4.0f, 12.6f, 4.0f}, 6.9058f},
        {39, "Estandarte", 2, 3, 0, {{1, 134, 228}, {7, 102, 138}}, {1.2f, 4.2f, 0.16f}, 2.1855f},
        {40, "Cristal mágico", 2, 3, 0, {{5, 38, 96}, {9, 84, 324}}, {1.8f, 2.8f, 1.8f}, 1.8921f},
        {41, "Seta gigante", 2, 3, 0, {{2, 187, 960}, {5, 54, 144}, {9, 1496, 7680}}, {3.0f, 3.2f, 3.0f}, 2.6571f},
        {42, "Pared curva", 0, 0, 0, {{0, 264, 396}, {1, 528, 792}}, {4.205f, 3.0f, 1.0759f}, 2.6382f},
        {43, "Pared de cristal", 0, 0, 0, {{3, 96, 132}, {4, 480, 660}}, {4.0f, 3.0f, 0.25f}, 2.5031f},
        {44, "Cristalera curva", 0, 0, 0, {{3, 40, 60}, {4, 672, 924}}, {4.2206f, 3.0f, 1.1484f}, 2.652f},
        {45, "Espejo", 0, 0, 0, {{1, 384, 528}, {6, 96, 132}}, {4.0f, 3.0f, 0.24f}, 2.5029f},
        {46, "Columna alta", 0, 0, 0, {{5, 288, 396}}, {0.64f, 6.0f, 0.64f}, 3.0339f},
        {47, "Columna redonda", 0, 0, 0, {{5, 1506, 2436}}, {0.96f, 4.5f, 0.96f}, 2.3502f},
        {48, "Viga", 0, 0, 0, {{1, 96, 132}, {4, 192, 264}}, {4.0f, 0.36f, 0.4f}, 2.018f},
        {49, "Faldón de tejado", 1, 0, 0, {{1, 192, 264}, {2, 96, 132}}, {4.2f, 0.18f, 4.2f}, 2.9712f},
    };
    return rows;
}

const std::vector<PieceInfo>& allPieces() {
    // Built once on the first call and shared after that. BuildingIsDeterministic compares fresh
    // builds against this cache.
    static const std::vector<PieceInfo> pieces = [] {
        std::vector<PieceInfo> out;
        for (PieceId id = 0; id < kBuiltInPieceCount; ++id) out.push_back(buildPiece(id));
        return out;
    }();
    return pieces;
}

// Returns the first part with that material, or nullptr if the piece has none.
const PiecePart* partOf(const PieceInfo& piece, uint8_t material) {
    for (const PiecePart& part : piece.parts)
        if (part.material == material) return &part;
    return nullptr;
}

using Key = std::tuple<long long, long long, long long>;
// Rounds each coordinate to steps of 1e-4 m, so x = 1.23456 gives the key 12346. Points nearer
// than half a step usually share a key, but two close points on either side of a rounding boundary
// do not.
Key weldKey(vec3 p) { return {std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)}; }

// A union of closed surfaces, each wound counter-clockwise from outside:
// positions welded at 1e-4 m, every directed edge is matched by as many
// edges the other way (pieces are made of touching and overlapping solids,
// so an edge may be shared by more than two faces), and the enclosed volume
// is not negative.
::testing::AssertionResult isClosedSolidUnion(const render::MeshData& mesh) {
    // `ids.size()` is read before the insert, so the first distinct key gets id 0. For an existing
    // key, emplace inserts nothing and returns the stored id, so every vertex at a spot maps to
    // the id of the first vertex found there.
    std::map<Key, int> ids;
    std::vector<int> welded(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
        welded[i] = ids.emplace(weldKey(mesh.vertices[i].position), int(ids.size())).first->second;
    std::map<std::pair<int, int>, int> edges;
    double volume = 0.0;
    // `t + 2 < size` ignores a trailing incomplete triangle.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int a = welded[mesh.indices[t]], b = welded[mesh.indices[t + 1]], c = welded[mesh.indices[t + 2]];
        // A triangle collapsed by welding has no area and would add edges that no neighbour can
        // balance.
        if (a == b || b == c || a == c) continue;
        // Triangle (a, b, c) adds a→b, b→c and c→a. A neighbour wound the same way seen from
        // outside runs the shared edge as b→a. In a quad split into (0, 1, 2) and (0, 2, 3), for
        // example, 2→0 and 0→2 cancel.
        ++edges[{a, b}];
        ++edges[{b, c}];
        ++edges[{c, a}];
        const glm::dvec3 p0 = mesh.vertices[mesh.indices[t]].position;
        const glm::dvec3 p1 = mesh.vertices[mesh.indices[t + 1]].position;
        const glm::dvec3 p2 = mesh.vertices[mesh.indices[t + 2]].position;
        // Signed volume of the tetrahedron from the origin to the triangle, using the unwelded
        // positions in double. Over a closed surface these sum to the enclosed volume whatever the
        // origin, positive for outward winding: a unit cube gives 1.
        volume += glm::dot(p0, glm::cross(p1, p2)) / 6.0;
    }
    // Every directed edge is looked up the other way, so an unbalanced pair is caught from either
    // side; the message names welded vertex ids.
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        const int backCount = back == edges.end() ? 0 : back->second;
        if (backCount != count)
            return ::testing::AssertionFailure() << "edge " << edge.first << "->" << edge.second << " used " << count
                                               << " times, the other way " << backCount << " times";
    }
    // An inside-out solid gives a negative volume; the −1e-9 margin lets near-zero sums through.
    if (volume < -1e-9) return ::testing::AssertionFailure() << "signed volume " << volume;
    return ::testing::AssertionSuccess();
}

// Single-sided sheets: the gable roof, the stall signs, the curved panes.
bool isOpenPart(PieceId id, uint8_t material) {
    if (id == 5) return true;
    if (id == 13 || id == 14 || id == 16 || id == 17) return material >= 10;
    return id == 44 && material == 3;
}

// Besides the table, requires the piece bounds to equal exactly the union of its parts' bounds,
// and the radius to be half the box diagonal.
TEST(BuiltInPieces, EveryPieceMatchesItsCatalogRow) {
    ASSERT_EQ(catalogRows().size(), size_t(kBuiltInPieceCount));
    for (const PieceRow& row : catalogRows()) {
        SCOPED_TRACE(::testing::Message() << "pieza " << row.id << " " << row.name);
        const PieceInfo& piece = allPieces()[row.id];
        EXPECT_EQ(piece.id, row.id);
        EXPECT_EQ(piece.name, row.name);
        EXPECT_EQ(piece.category, row.category);
        EXPECT_EQ(piece.theme, row.theme);
        EXPECT_EQ(piece.shop, row.shop);
        EXPECT_TRUE(piece.modelFile.empty());
        EXPECT_TRUE(piece.materials.empty());
        ASSERT_EQ(piece.parts.size(), row.parts.size());
        // Start beyond any real coordinate so the first part sets both corners.
        vec3 lo(1e30f), hi(-1e30f);
        for (size_t i = 0; i < row.parts.size(); ++i) {
            const PiecePart& part = piece.parts[i];
            EXPECT_EQ(part.material, row.parts[i].material) << "parte " << i;
            EXPECT_EQ(part.mesh.vertices.size(), row.parts[i].vertices) << "material " << int(part.material);
            EXPECT_EQ(part.mesh.indices.size(), row.parts[i].indices) << "material " << int(part.material);
            EXPECT_EQ(part.modelMaterial, -1);
            lo = glm::min(lo, part.mesh.boundsMin());
            hi = glm::max(hi, part.mesh.boundsMax());
        }
        EXPECT_EQ(piece.boundsMin, lo);
        EXPECT_EQ(piece.boundsMax, hi);
        const vec3 size = piece.boundsMax - piece.boundsMin;
        // The sizes and radii are known to four decimals, some to three.
        EXPECT_NEAR(size.x, row.size.x, 6e-4f);
        EXPECT_NEAR(size.y, row.size.y, 6e-4f);
        EXPECT_NEAR(size.z, row.size.z, 6e-4f);
        EXPECT_NEAR(piece.radius, row.radius, 6e-4f);
        // Piece 0: size (4, 3, 0.29) gives √25.0841 ≈ 5.0084, half of which is 2.5042, as in its
        // row.
        EXPECT_FLOAT_EQ(piece.radius, 0.5f * glm::length(size));
    }
}

TEST(BuiltInPieces, EveryPieceIsSoundGeometryStandingOnTheGround) {
    for (const PieceInfo& piece : allPieces()) {
        SCOPED_TRACE(::testing::Message() << "pieza " << piece.id << " " << piece.name);
        // Only the gable roof's eaves and the cart wheel's lowest rim corners
        // reach below the ground.
        const float lowest = piece.id == 5 ? -0.435f : piece.id == 35 ? -0.0265f : 0.0f;
        EXPECT_NEAR(piece.boundsMin.y, lowest, 1e-4f);
        for (const PiecePart& part : piece.parts) {
            SCOPED_TRACE(::testing::Message() << "material " << int(part.material));
            const render::MeshData& mesh = part.mesh;
            // Checked before the triangle loops below, which index vertices through these indices.
            ASSERT_EQ(mesh.indices.size() % 3, 0u);
            for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
            for (const render::Vertex& v : mesh.vertices) {
                ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
                ASSERT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
                ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
            }
            // Each triangle winds the way its corner normals point (a dome
            // triangle flattened onto the equator may stand at right angles
            // to the normals of its equator corners).
            for (size_t t = 0; t < mesh.indices.size(); t += 3) {
                const render::Vertex& a = mesh.vertices[mesh.indices[t]];
                const render::Vertex& b = mesh.vertices[mesh.indices[t + 1]];
                const render::Vertex& c = mesh.vertices[mesh.indices[t + 2]];
                // Face normal by the right-hand rule from the winding. Each corner normal may not
                // point against it; the −1e-3 allowance admits normals at right angles, as on the
                // dome's equator.
                const vec3 n = glm::cross(b.position - a.position, c.position - a.position);
                // Triangles with two corners on one spot, such as those at sphere poles, have no
                // defined face normal and are skipped.
                const bool collapsed = glm::distance(a.position, b.position) < 1e-5f ||
                                       glm::distance(b.position, c.position) < 1e-5f ||
                                       glm::distance(a.position, c.position) < 1e-5f; // sphere poles
                if (collapsed || glm::length(n) < 1e-9f) continue;
                const vec3 u = glm::normalize(n);
                for (const render::Vertex* v : {&a, &b, &c})
                    ASSERT_GT(glm::dot(u, v->normal), -1e-3f) << "triángulo " << t / 3;
            }
            if (!isOpenPart(piece.id, part.material)) {
                EXPECT_TRUE(isClosedSolidUnion(mesh));
            }
        }
    }
}

// A second buildPiece call must give, part by part, meshes that test::sameBits accepts against the
// cached first build.
TEST(BuiltInPieces, BuildingIsDeterministic) {
    for (PieceId id = 0; id < kBuiltInPieceCount; ++id) {
        const PieceInfo again = buildPiece(id);
        const PieceInfo& first = allPieces()[id];
        ASSERT_EQ(again.parts.size(), first.parts.size());
        for (size_t i = 0; i < first.parts.size(); ++i) {
            const render::MeshData& a = first.parts[i].mesh;
            const render::MeshData& b = again.parts[i].mesh;
            EXPECT_TRUE(test::sameBits(a, b)) << "pieza " << id;
        }
    }
}

TEST(BuiltInPieces, DoorwaysStayOpen) {
    // The door wall's opening and the saloon's doorway (apart from its swing
    // doors) hold no geometry; a triangle's centre inside would block it.
    struct Opening {
        PieceId id;
        float halfWidth, top;
        float doorsBottom, doorsTop; // an open band when bottom == top
    };
    // Door wall (2): opening |x| < 0.6 up to 2.2, with a band from 0 to 0 that covers only centres
    // at exactly y = 0. Saloon (32): |x| < 0.7 up to 2.4, with centres between y 0.7 and 1.9
    // allowed for the swing doors.
    for (const Opening& o : {Opening{2, 0.6f, 2.2f, 0.0f, 0.0f}, Opening{32, 0.7f, 2.4f, 0.7f, 1.9f}}) {
        for (const PiecePart& part : allPieces()[o.id].parts) {
            const render::MeshData& mesh = part.mesh;
            for (size_t t = 0; t < mesh.indices.size(); t += 3) {
                const vec3 mid = (mesh.vertices[mesh.indices[t]].position + mesh.vertices[mesh.indices[t + 1]].position +
                                  mesh.vertices[mesh.indices[t + 2]].position) / 3.0f;
                // The 1e-3 margins let frame triangles lying on the opening's edge pass, and |z| <
                // 0.15 limits the check to the wall's thickness. On the saloon, a centre at (0.3,
                // 1.0, 0) is a door and passes, while one at (0.3, 2.0, 0) fails.
                const bool inOpening = std::abs(mid.x) < o.halfWidth - 1e-3f && mid.y < o.top - 1e-3f &&
                                       std::abs(mid.z) < 0.15f;
                const bool door = mid.y >= o.doorsBottom && mid.y <= o.doorsTop;
                EXPECT_FALSE(inOpening && !door) << "pieza " << o.id << " material " << int(part.material)
                                                 << " en " << mid.x << ", " << mid.y << ", " << mid.z;
            }
        }
    }
}

TEST(BuiltInPieces, StallSignsReadFromBothSides) {
    // Stall id paired with its sign material. Eight vertices means one quad for each side of the
    // board.
    for (const auto& [id, material] : {std::pair{13, 10}, {14, 11}, {16, 12}, {17, 13}}) {
        const PiecePart* sign = partOf(allPieces()[id], uint8_t(material));
        ASSERT_NE(sign, nullptr) << id;
        ASSERT_EQ(sign->mesh.vertices.size(), 8u);
        for (const render::Vertex& v : sign->mesh.vertices) {
            // Seen from the side a face faces, u runs left to right and v
            // from the image's top row (the board's top edge) down.
            const vec3 right = glm::cross(vec3(0.0f, 1.0f, 0.0f), v.normal);
            EXPECT_NEAR(v.uv.x, glm::dot(v.position, right) > 0.0f ? 1.0f : 0.0f, 0.0f) << id;
            // The board's top edge lies above y = 3 and its bottom edge below it.
            EXPECT_NEAR(v.uv.y, v.position.y > 3.0f ? 0.0f : 1.0f, 0.0f) << id;
            EXPECT_NEAR(std::abs(v.normal.z), 1.0f, 1e-6f);
            EXPECT_GT(v.normal.z * v.position.z, 0.0f); // in front of the board on both sides
        }
    }
    // Only the stalls carry signs, each its kind's.
    EXPECT_EQ(shopSignMaterial(kShopToilets), 14);
    EXPECT_EQ(shopSignMaterial(0), 15);
    EXPECT_EQ(shopSignMaterial(9), 15);
    // Any part whose material is at or above kFirstSignMaterial must be its own piece's shop sign.
    for (const PieceInfo& piece : allPieces())
        for (const PiecePart& part : piece.parts)
            if (part.material >= kFirstSignMaterial) {
                EXPECT_EQ(part.material, shopSignMaterial(piece.shop)) << piece.id;
            }
}

TEST(BuiltInPieces, ShapedDetailsSitWhereTheyBelong) {
    // The dome's lower half lies flat on the drum.
    const PiecePart* dome = partOf(allPieces()[21], 2);
    ASSERT_NE(dome, nullptr);
    EXPECT_NEAR(dome->mesh.boundsMin().y, 0.3f, 1e-6f);
    EXPECT_NEAR(dome->mesh.boundsMax().y, 2.1f, 1e-5f);

    // The arch is symmetric about x = 0, its keystone alone in wall material
    // at the top.
    const PiecePart* stones = partOf(allPieces()[19], 5);
    ASSERT_NE(stones, nullptr);
    std::set<Key> positions;
    // Every stone vertex mirrored in x must land on a welded position of the stones.
    for (const render::Vertex& v : stones->mesh.vertices) positions.insert(weldKey(v.position));
    for (const render::Vertex& v : stones->mesh.vertices)
        EXPECT_TRUE(positions.count(weldKey(v.position * vec3(-1.0f, 1.0f, 1.0f)))) << v.position.x;
    const PiecePart* keystone = partOf(allPieces()[19], 0);
    ASSERT_NE(keystone, nullptr);
    const vec3 keyCentre = (keystone->mesh.boundsMin() + keystone->mesh.boundsMax()) * 0.5f;
    EXPECT_NEAR(keyCentre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(keyCentre.y, 4.8f, 1e-5f);

    // The curved glazing's end mullions stand on the chord ends at +-2, 0.
    const PiecePart* frame = partOf(allPieces()[44], 4);
    ASSERT_NE(frame, nullptr);
    for (float x : {-2.0f, 2.0f}) {
        vec3 sum(0.0f);
        int count = 0;
        for (const render::Vertex& v : frame->mesh.vertices)
            if (std::abs(v.position.x - x) < 0.2f && v.position.y > 0.5f) sum += v.position, ++count;
        ASSERT_GT(count, 0);
        EXPECT_NEAR(sum.x / float(count), x, 1e-3f);
        EXPECT_NEAR(sum.z / float(count), 0.0f, 1e-3f);
    }

    // The lamp glass of the street lamp sits under its cap: the night lights
    // put a light at its centre.
    const PiecePart* lamp = partOf(allPieces()[10], kMaterialLampGlass);
    ASSERT_NE(lamp, nullptr);
    // The night lights place their light at this height, 3.725.
    EXPECT_NEAR((lamp->mesh.boundsMin().y + lamp->mesh.boundsMax().y) * 0.5f, 3.725f, 1e-5f);
}

// Parts are added as materials 3, 0, 5 (never filled) and 1 (a cone whose triangles are all
// dropped). They come out sorted by material as 0, 3, with the empty ones gone. The union box runs
// from (−1, 0, 0) to (1, 2, 1), size (2, 2, 1), so the radius is 0.5 × √9 = 1.5.
TEST(BuiltInPieces, FinishingKeepsMaterialOrderAndSkipsEmptyMeshes) {
    PieceBuilder builder;
    addPieceBox(builder, 3, {0, 0, 0}, {1, 1, 1});
    addPieceBox(builder, 0, {-1, 0, 0}, {0, 2, 1});
    builder.meshFor(5); // asked for, never filled
    addCone(builder, 1, {0, 0, 0}, 0.0f, 1.0f, 8); // a line: every triangle dropped
    const PieceInfo piece = finishThemedPiece(builder, 7, "Prueba", kCategoryDecoration, kThemeWest);
    ASSERT_EQ(piece.parts.size(), 2u);
    EXPECT_EQ(piece.parts[0].material, 0);
    EXPECT_EQ(piece.parts[1].material, 3);
    EXPECT_EQ(piece.theme, kThemeWest);
    EXPECT_EQ(piece.shop, kShopNone);
    EXPECT_EQ(piece.boundsMin, vec3(-1, 0, 0));
    EXPECT_EQ(piece.boundsMax, vec3(1, 2, 1));
    EXPECT_FLOAT_EQ(piece.radius, 0.5f * std::sqrt(4.0f + 4.0f + 1.0f));

    // Nothing at all: no parts and a zero box rather than inverted extremes.
    PieceBuilder empty;
    empty.meshFor(2);
    // With no parts, the bounds are zero rather than the inverted extremes and the radius is 0. An
    // id past the built-in range builds no parts.
    const PieceInfo none = finishPiece(empty, 3, "Vacía", kCategoryStructure, kShopNone);
    EXPECT_TRUE(none.parts.empty());
    EXPECT_EQ(none.boundsMin, vec3(0.0f));
    EXPECT_EQ(none.boundsMax, vec3(0.0f));
    EXPECT_EQ(none.radius, 0.0f);
    EXPECT_TRUE(buildPiece(kBuiltInPieceCount).parts.empty());
}

} // namespace
} // namespace zlvr::buildings
