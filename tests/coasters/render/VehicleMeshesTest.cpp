/*
 * Tests for the vehicle mesh builders: car, boat, splash and swimmer meshes, the seat anchor
 * tables, the car body profile and the hull profile. Every part must be sound and stay inside its
 * box, and every part except the splash must wind with its normals. Each build must come out
 * bit-identical, and the solid parts must also be closed and face outward. Seat anchors are
 * checked against the seat meshes, so a passenger placed at an anchor lands on a cushion top.
 */
#include "coasters/render/VehicleMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RideMeshPartChecks.h"
#include "support/MeshChecks.h"

namespace zlvr::coasters {
namespace {

// One mesh under test, with a name used in failure traces and the box it must stay inside.
struct Part {
    std::string name;
    const render::MeshData* mesh;
    glm::vec3 lo, hi;
};

TEST(VehicleMeshes, EveryPartIsSoundWindsWithItsNormalsAndStaysInTheVehicle) {
    const CarMeshes car = buildCarMeshes();
    const BoatMeshes boat = buildBoatMeshes();
    const render::MeshData splash = buildSplashMesh();
    const SwimmerMeshes swimmer = buildSwimmerMeshes();
    // The car's box reaches further toward −z (1.76) than +z (1.10). The boat's box is symmetric
    // in z and lies almost wholly below y 0.12.
    const glm::vec3 carLo(-0.70f, -0.75f, -1.76f), carHi(0.70f, 0.75f, 1.10f);
    const glm::vec3 boatLo(-0.66f, -0.96f, -1.86f), boatHi(0.66f, 0.12f, 1.86f);
    const std::vector<Part> parts = {
        {"car body", &car.body, carLo, carHi},
        {"car seats", &car.seats, carLo, carHi},
        {"car metal", &car.metal, carLo, carHi},
        {"car trims", &car.trims, carLo, carHi},
        {"car nose", &car.nose, carLo, carHi},
        {"boat hull", &boat.hull, boatLo, boatHi},
        {"boat wood", &boat.wood, boatLo, boatHi},
        {"boat seats", &boat.seats, boatLo, boatHi},
        {"boat fittings", &boat.fittings, boatLo, boatHi},
        {"splash", &splash, {-1.01f, 0.0f, -1.01f}, {1.01f, 1.25f, 1.01f}},
        {"swimmer ring", &swimmer.ring, {-0.6f, 0.0f, -0.6f}, {0.6f, 0.24f, 0.6f}},
        {"swimmer body", &swimmer.body, {-0.2f, 0.15f, -0.76f}, {0.2f, 1.15f, 0.29f}},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(test::isSoundMeshWithin(*p.mesh, p.lo, p.hi));
        // The splash is skipped here because it carries each triangle twice with opposite windings
        // (see the splash test), so no single normal can match both.
        if (p.mesh != &splash) {
            EXPECT_TRUE(test::windsWithItsNormals(*p.mesh));
        }
    }
}

// Parts whose pieces touch (the swimmer's boxes, the flat lap bars) share
// welded edges and are covered by the winding check above instead.
TEST(VehicleMeshes, SolidPartsAreClosedAndFaceOutwards) {
    const CarMeshes car = buildCarMeshes();
    const BoatMeshes boat = buildBoatMeshes();
    const SwimmerMeshes swimmer = buildSwimmerMeshes();
    EXPECT_TRUE(test::isClosedAndOutward(car.body)); // the tub shell with its floor
    EXPECT_TRUE(test::isClosedAndOutward(car.seats));
    EXPECT_TRUE(test::isClosedAndOutward(boat.seats));
    EXPECT_TRUE(test::isClosedAndOutward(swimmer.ring));
}

TEST(VehicleMeshes, TwoBuildsAreIdentical) {
    const CarMeshes a = buildCarMeshes(), b = buildCarMeshes();
    // Loops over pointers to members so that every car part is compared.
    for (auto m : {&CarMeshes::body, &CarMeshes::seats, &CarMeshes::metal, &CarMeshes::trims, &CarMeshes::nose})
        EXPECT_TRUE(test::sameBits(a.*m, b.*m));
    const BoatMeshes c = buildBoatMeshes(), d = buildBoatMeshes();
    for (auto m : {&BoatMeshes::hull, &BoatMeshes::wood, &BoatMeshes::seats, &BoatMeshes::fittings})
        EXPECT_TRUE(test::sameBits(c.*m, d.*m));
    EXPECT_TRUE(test::sameBits(buildSplashMesh(), buildSplashMesh()));
    const SwimmerMeshes e = buildSwimmerMeshes(), f = buildSwimmerMeshes();
    EXPECT_TRUE(test::sameBits(e.ring, f.ring));
    EXPECT_TRUE(test::sameBits(e.body, f.body));
}

TEST(VehicleMeshes, SeatAnchorsSeatFourTwoAbreastFrontRowForward) {
    // In both tables the front row comes first, seats 0 and 2 are on the −x side, seats 1 and 3 on
    // +x, and each row sits at one z.
    for (const auto* table : {&carSeatAnchors, &boatSeatAnchors}) {
        const auto& t = *table;
        EXPECT_LT(t[0].x, 0.0f);
        EXPECT_GT(t[1].x, 0.0f);
        EXPECT_FLOAT_EQ(t[0].z, t[1].z);
        EXPECT_FLOAT_EQ(t[2].z, t[3].z);
        EXPECT_LT(t[0].z, t[2].z); // front row at -z
        EXPECT_FLOAT_EQ(t[0].x, t[2].x);
        EXPECT_FLOAT_EQ(t[1].x, t[3].x);
    }
    // The rear-right car seat and the front-left boat seat are pinned to exact coordinates.
    EXPECT_EQ(carSeatAnchors[3], glm::vec3(0.25f, -0.12f, 0.50f));
    EXPECT_EQ(boatSeatAnchors[0], glm::vec3(-0.24f, -0.42f, -0.45f));
}

// Each anchor must have a cushion top right at it, so a passenger placed on
// the anchor sits on the seat rather than in the air or inside it.
TEST(VehicleMeshes, CushionTopsLieAtTheSeatAnchors) {
    // An upward face at topY whose plan covers the anchor.
    auto topNear = [](const render::MeshData& mesh, glm::vec3 anchor, float topY) {
        // The anchor in plan, using x and z only.
        const glm::vec2 q(anchor.x, anchor.z);
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            glm::vec2 c[3];
            bool onTop = true;
            for (int k = 0; k < 3; ++k) {
                const render::Vertex& v = mesh.vertices[mesh.indices[t + k]];
                // A triangle counts only if all three vertices lie at topY and their normals point
                // straight up.
                onTop = onTop && std::abs(v.position.y - topY) < 1e-4f && v.normal.y > 0.99f;
                c[k] = {v.position.x, v.position.z};
            }
            if (!onTop) continue;
            auto side = [](glm::vec2 a, glm::vec2 b, glm::vec2 p) {
                return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            };
            // If the three edge cross products are all non-negative or all non-positive, the point
            // lies inside or on the triangle, whatever its winding.
            const float s0 = side(c[0], c[1], q), s1 = side(c[1], c[2], q), s2 = side(c[2], c[0], q);
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
        }
        return false;
    };
    const CarMeshes car = buildCarMeshes();
    const BoatMeshes boat = buildBoatMeshes();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(topNear(car.seats, carSeatAnchors[s], carSeatAnchors[s].y));
        // Boat cushion tops sit 0.03 m above the anchors; car cushion tops sit exactly at them.
        EXPECT_TRUE(topNear(boat.seats, boatSeatAnchors[s], boatSeatAnchors[s].y + 0.03f));
    }
}

TEST(VehicleMeshes, CarBodyProfileRaisesTheFrontMoreThanTheRear) {
    // With shaping off, all 28 points sit at the given height of −0.2.
    const std::vector<glm::vec3> flat = carBodyProfile(0.0f, -0.2f, false);
    ASSERT_EQ(flat.size(), 28u);
    for (const glm::vec3& p : flat) EXPECT_FLOAT_EQ(p.y, -0.2f);

    const std::vector<glm::vec3> shaped = carBodyProfile(0.0f, -0.2f, true);
    ASSERT_EQ(shaped.size(), 28u);
    int front = 0, rear = 0;
    // Shaping moves only y. Points at z −1.06 rise by 0.34 and points at z 1.06 rise by 0.10.
    for (size_t i = 0; i < shaped.size(); ++i) {
        EXPECT_EQ(shaped[i].x, flat[i].x);
        EXPECT_EQ(shaped[i].z, flat[i].z);
        if (std::abs(shaped[i].z + 1.06f) < 1e-5f) {
            EXPECT_NEAR(shaped[i].y, -0.2f + 0.34f, 1e-6f);
            ++front;
        }
        if (std::abs(shaped[i].z - 1.06f) < 1e-5f) {
            EXPECT_NEAR(shaped[i].y, -0.2f + 0.10f, 1e-6f);
            ++rear;
        }
    }
    EXPECT_GT(front, 0);
    EXPECT_GT(rear, 0);
    // A first argument of 0.12 puts the first point's x at 0.52.
    EXPECT_NEAR(carBodyProfile(0.12f, 0.0f, false)[0].x, 0.52f, 1e-6f);
}

TEST(VehicleMeshes, HullProfile) {
    EXPECT_FLOAT_EQ(hullProfile(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(hullProfile(1.0f), 0.08f);
    EXPECT_FLOAT_EQ(hullProfile(-1.0f), 0.08f);
    // At ±0.5 the expected value is 0.92·√(1 − 1/64) + 0.08 ≈ 0.9928, between 1 at the centre and
    // 0.08 at both ends.
    const float half = 0.92f * std::sqrt(1.0f - 1.0f / 64.0f) + 0.08f;
    EXPECT_NEAR(hullProfile(0.5f), half, 1e-6f);
    EXPECT_NEAR(hullProfile(-0.5f), half, 1e-6f);
}

TEST(VehicleMeshes, BoatHullSkinsFaceOutOfTheHullAndIntoTheBoat) {
    const BoatMeshes boat = buildBoatMeshes();
    // 264 skin quads and 24 end-wall quads.
    EXPECT_EQ(boat.hull.vertices.size(), (264u + 24u) * 4u);
    // The keel line of the outer skin faces down, that of the inner skin up;
    // with the winding check this pins both skins to the right side.
    int outerKeel = 0, innerKeel = 0;
    // Keel points are those at x 0 within 0.5 m of mid-length.
    for (const render::Vertex& v : boat.hull.vertices)
        if (std::abs(v.position.x) < 1e-6f && std::abs(v.position.z) < 0.5f) {
            EXPECT_LT(v.normal.y, -0.99f);
            ++outerKeel;
        }
    // The first 264 × 4 wood vertices form the inner skin.
    for (size_t i = 0; i < 264u * 4u; ++i) {
        const render::Vertex& v = boat.wood.vertices[i];
        if (std::abs(v.position.x) < 1e-6f && std::abs(v.position.z) < 0.5f) {
            EXPECT_GT(v.normal.y, 0.99f);
            ++innerKeel;
        }
    }
    EXPECT_GT(outerKeel, 0);
    EXPECT_GT(innerKeel, 0);
    EXPECT_TRUE(test::windsWithItsNormals(boat.hull));
}

TEST(VehicleMeshes, SplashIsADoubleSidedCrownWithASeam) {
    const render::MeshData splash = buildSplashMesh();
    // 11 rings of 21 vertices. The 2400 indices are 200 groups of 12, one per quad, in 10 bands of
    // 20 quads.
    ASSERT_EQ(splash.vertices.size(), 231u);
    ASSERT_EQ(splash.indices.size(), 2400u);
    for (int i = 0; i <= 10; ++i) {
        // Each ring's first and last vertices coincide but carry u 0 and 1, so the texture wraps
        // once around the seam.
        const render::Vertex& first = splash.vertices[21 * i];
        const render::Vertex& last = splash.vertices[21 * i + 20];
        EXPECT_NEAR(glm::distance(first.position, last.position), 0.0f, 1e-5f);
        EXPECT_EQ(first.uv.x, 0.0f);
        EXPECT_EQ(last.uv.x, 1.0f);
    }
    for (int j = 0; j <= 20; ++j) {
        // Ring 0 lies on y 0 at radius 0.35.
        const glm::vec3 p = splash.vertices[j].position;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_NEAR(std::hypot(p.x, p.z), 0.35f, 1e-6f);
    }
    // Every triangle comes with its mirror, so the sheet shows from both sides.
    for (size_t t = 0; t < splash.indices.size(); t += 12) {
        // The triangle at t + 6 is the one at t with its last two corners swapped, which reverses
        // the winding.
        EXPECT_EQ(splash.indices[t], splash.indices[t + 6]);
        EXPECT_EQ(splash.indices[t + 1], splash.indices[t + 8]);
        EXPECT_EQ(splash.indices[t + 2], splash.indices[t + 7]);
    }
}

} // namespace
} // namespace zlvr::coasters
