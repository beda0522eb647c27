/*
 * Tests the flat-ride mesh builder for each ride type, and the shape helpers it is made from. Each
 * ride test builds the meshes with buildFlatRideMeshes and reaches the seven parts through part(),
 * in the order of kFlatRidePartNames. The tests check soundness, identical rebuilds, footprint
 * under the pose transforms, and exact vertex counts built from cylinderVertices and
 * kBevelledBoxVertices. Base and structure are placed with the identity, moving part, details and
 * bulbs with the rotor transform, and seats with one transform per element. The shape tests call
 * each add* helper on a fresh MeshData and check its bounds, closure and facing.
 */
#include "coasters/render/FlatRideMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RideMeshPartChecks.h"
#include "coasters/CoasterStore.h"
#include "coasters/FlatRide.h"
#include "engine/platform/SmallMath.h"
#include "support/MeshChecks.h"

namespace zlvr::coasters {
namespace {

using test::kBevelledBoxVertices;

// Maps index 0..6 to the parts in the same order as kFlatRidePartNames, so the index must stay in
// that range.
const render::MeshData& part(const FlatRideMeshes& m, int i) {
    const render::MeshData* parts[7] = {&m.base, &m.structure, &m.movingPart, &m.details,
                                        &m.bulbs, &m.seat, &m.seatDetails};
    return *parts[i];
}

// Vertex count of a cylinder as the count tests expect it, e.g. 8 segments give 38 and 20 give 86.
uint32_t cylinderVertices(uint32_t segments) { return 4 * segments + 6; }

TEST(FlatRideMeshes, UnknownTypesGiveSevenEmptyParts) {
    // Both values are expected to lie outside the known types, and each must give all seven parts
    // with no vertices and no indices.
    for (int type : {7, 255}) {
        const FlatRideMeshes m = buildFlatRideMeshes(static_cast<uint8_t>(type));
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(part(m, i).vertices.empty());
            EXPECT_TRUE(part(m, i).indices.empty());
        }
    }
}

// Every part of every type is a sound mesh winding with its normals; only the
// parts a type has no use for stay empty.
TEST(FlatRideMeshes, EveryTypeFillsItsPartsSoundly) {
    // A loose box, 40 across and 35 high above y -20, that every part of every type must fit in.
    const glm::vec3 lo(-20.0f), hi(20.0f, 35.0f, 20.0f);
    for (uint8_t type = 0; type < kFlatRideTypeCount; ++type) {
        const FlatRideMeshes m = buildFlatRideMeshes(type);
        for (int i = 0; i < 7; ++i) {
            // The trace names both the type and the part, so a failure in the nested loop shows
            // which one it was.
            SCOPED_TRACE(std::string(flatRideInfo(type).name) + ": " + std::string(kFlatRidePartNames[i]));
            // The ship has no elements, the carousel no standing frame, and the
            // tower's only lamps stand on its cap.
            const bool empty = (type == uint8_t(FlatRideType::PirateShip) && i >= 5) ||
                               (type == uint8_t(FlatRideType::Carousel) && i == 1) ||
                               (type == uint8_t(FlatRideType::DropTower) && i == 4);
            // An allowed-empty part is only checked for having no indices. It skips the soundness
            // checks, which would fail on an empty mesh.
            if (empty) {
                EXPECT_TRUE(part(m, i).indices.empty());
                continue;
            }
            EXPECT_TRUE(test::isSoundMeshWithin(part(m, i), lo, hi));
            EXPECT_TRUE(test::windsWithItsNormals(part(m, i)));
        }
    }
}

TEST(FlatRideMeshes, TwoBuildsAreIdentical) {
    for (uint8_t type = 0; type < kFlatRideTypeCount; ++type) {
        const FlatRideMeshes a = buildFlatRideMeshes(type), b = buildFlatRideMeshes(type);
        // Rebuilds are compared bit for bit, part by part, so anything in a build that differs
        // from run to run shows here.
        for (int i = 0; i < 7; ++i) EXPECT_TRUE(test::sameBits(part(a, i), part(b, i))) << int(type) << " " << i;
    }
}

// Drawn with the pose transforms, every part stays inside the ride's footprint
// and height, at rest and in full motion (carriage at the top, chairs and ship
// swung out).
TEST(FlatRideMeshes, RidesStayInTheirFootprintInMotion) {
    // The busy pose pushes every motion at once. Each ride reads only the pose fields its
    // transforms use.
    FlatRidePose busy;
    busy.angle = 0.8f;
    busy.secondary = 24.0f;
    busy.swing = 1.134464f;
    for (uint8_t t = 0; t < kFlatRideTypeCount; ++t) {
        const FlatRideType type = FlatRideType(t);
        const FlatRideInfo& info = flatRideInfo(type);
        const FlatRideMeshes m = buildFlatRideMeshes(t);
        for (const FlatRidePose& pose : {FlatRidePose{}, busy}) {
            FlatRidePose p = pose;
            // The swing ride is held at 0.95 in both poses, so even its rest pose is checked with
            // the chairs swung out.
            if (type == FlatRideType::SwingRide) p.swing = 0.95f;
            auto check = [&](const render::MeshData& mesh, const glm::mat4& place, const char* what) {
                for (const render::Vertex& v : mesh.vertices) {
                    const glm::vec3 w(place * glm::vec4(v.position, 1.0f));
                    // The limits are 0.2 past the radius horizontally and from -1.51 up to 1.1
                    // above the height. Only the first offending vertex of a mesh is reported, and
                    // then the lambda returns.
                    if (std::hypot(w.x, w.z) > info.radius + 0.2f || w.y < -1.51f || w.y > info.height + 1.1f) {
                        ADD_FAILURE() << info.name << " " << what << " reaches (" << w.x << ", " << w.y << ", "
                                      << w.z << ")";
                        return;
                    }
                }
            };
            check(m.base, glm::mat4(1.0f), "base");
            check(m.structure, glm::mat4(1.0f), "structure");
            // One rotor transform is shared by the three parts that turn together. Seats are then
            // checked once for each of the info.elements element transforms.
            const glm::mat4 rotor = flatRideRotorTransform(type, p);
            check(m.movingPart, rotor, "moving part");
            check(m.details, rotor, "details");
            check(m.bulbs, rotor, "bulbs");
            for (uint32_t e = 0; e < info.elements; ++e) {
                const glm::mat4 element = flatRideElementTransform(type, p, e);
                check(m.seat, element, "seat");
                check(m.seatDetails, element, "seat details");
            }
        }
    }
}

// Where a rider faces along local -z, the seat's backrest must be behind the
// rider, not in the face.
TEST(FlatRideMeshes, BackrestsAreBehindTheRiders) {
    FlatRidePose pose;
    pose.angle = 0.4f;
    pose.swing = 0.6f;
    for (FlatRideType type : {FlatRideType::SwingRide, FlatRideType::DropTower, FlatRideType::BumperCars}) {
        const FlatRideMeshes m = buildFlatRideMeshes(uint8_t(type));
        const uint32_t elements = flatRideInfo(type).elements;
        // Every fifth element is sampled (0, 5, 10, ...), so each ride's elements are covered
        // around the ride without checking all of them.
        for (uint32_t e = 0; e < elements; e += 5) {
            const SeatPoint sp = flatRideSeatPoint(type, pose, e);
            const glm::mat4 element = flatRideElementTransform(type, pose, e);
            int back = 0;
            for (const render::Vertex& v : m.seat.vertices) {
                // Seat vertices below local y 0.8 are skipped. Only the raised backrest is tested.
                if (v.position.y < 0.8f) continue; // the backrest rises above the pan
                const glm::vec3 w(element * glm::vec4(v.position, 1.0f));
                // A negative dot product with the facing direction puts the vertex behind the seat
                // point.
                EXPECT_LT(glm::dot(w - sp.point, sp.facing), 0.0f) << flatRideInfo(type).name;
                ++back;
            }
            // At least one vertex must have been tested, so the check cannot pass with nothing to
            // check.
            EXPECT_GT(back, 0);
        }
    }
}

TEST(FlatRideMeshes, FerrisWheelCountsAndPinsOnTheCabins) {
    const FlatRideMeshes m = buildFlatRideMeshes(uint8_t(FlatRideType::FerrisWheel));
    // The moving part is one 20-segment cylinder (86) plus 96 boxes, 9302 vertices in all. The
    // details are 168 boxes plus 12 eight-segment pins (456).
    EXPECT_EQ(m.movingPart.vertices.size(), cylinderVertices(20) + 96 * kBevelledBoxVertices);
    EXPECT_EQ(m.details.vertices.size(), (96 + 48 + 24) * kBevelledBoxVertices + 12 * cylinderVertices(8));
    EXPECT_EQ(m.bulbs.vertices.size(), (96 + 24) * kBevelledBoxVertices);

    // The pins come last in the details; turned by the rotor each must sit on
    // the anchor its cabin hangs from.
    FlatRidePose pose;
    pose.angle = 0.83f;
    // The pins are the last 12 × 38 = 456 vertices of the details, each pin 38 vertices long.
    const size_t first = m.details.vertices.size() - 12 * cylinderVertices(8);
    for (uint32_t i = 0; i < 12; ++i) {
        render::MeshData pin;
        pin.vertices.assign(m.details.vertices.begin() + first + i * cylinderVertices(8),
                            m.details.vertices.begin() + first + (i + 1) * cylinderVertices(8));
        const glm::vec3 centre = 0.5f * (pin.boundsMin() + pin.boundsMax());
        // Each pin spans 2.8 along local x.
        EXPECT_NEAR(pin.boundsMax().x - pin.boundsMin().x, 2.8f, 1e-4f);
        const glm::vec3 placed(flatRideRotorTransform(FlatRideType::FerrisWheel, pose) * glm::vec4(centre, 1.0f));
        // Column 3 of the element transform is its translation, the anchor point of cabin i. The
        // rotated pin centre must land on it within 1e-3.
        const glm::vec3 anchor(flatRideElementTransform(FlatRideType::FerrisWheel, pose, i)[3]);
        EXPECT_NEAR(glm::distance(placed, anchor), 0.0f, 1e-3f) << "cabin " << i;
    }
}

TEST(FlatRideMeshes, DropTowerBracesTwelveLevels) {
    const FlatRideMeshes m = buildFlatRideMeshes(uint8_t(FlatRideType::DropTower));
    // Fence: 29 posts of two boxes each. Columns: three 12-segment cylinders of 54 vertices.
    // Bracing: 12 levels × 3 × 2 boxes. Cap: 112 vertices. Lamps: 10 boxes. The total is 13714.
    const uint32_t fence = 29 * 2 * kBevelledBoxVertices;
    const uint32_t columns = 3 * cylinderVertices(12);
    const uint32_t bracing = 12 * 3 * 2 * kBevelledBoxVertices;
    const uint32_t cap = 16 * (4 + 3);
    const uint32_t lamps = 10 * kBevelledBoxVertices;
    EXPECT_EQ(m.structure.vertices.size(), fence + columns + bracing + cap + lamps);
}

TEST(FlatRideMeshes, PirateShipEndsAreTrapezoids) {
    const FlatRideMeshes m = buildFlatRideMeshes(uint8_t(FlatRideType::PirateShip));
    // 2.2 × sqrt(0.05) ≈ 0.492, which the last check holds near 0.49.
    const float w = 2.2f * std::sqrt(0.05f);
    // The bow end (z = -6.8) of the hull: gunwale corners at +-w, bottom at +-0.55 w.
    float gunwale = 0.0f, bottom = 0.0f;
    for (const render::Vertex& v : m.movingPart.vertices) {
        // Only vertices on the bow plane z = -6.8 are kept. At y -5.3 and y -8.3 the widest |x|
        // gives the gunwale and bottom half-widths.
        if (std::abs(v.position.z + 6.8f) > 1e-4f) continue;
        if (std::abs(v.position.y + 5.3f) < 1e-4f) gunwale = std::max(gunwale, std::abs(v.position.x));
        if (std::abs(v.position.y + 8.3f) < 1e-4f) bottom = std::max(bottom, std::abs(v.position.x));
    }
    EXPECT_NEAR(gunwale, w, 1e-4f);
    EXPECT_NEAR(bottom, 0.55f * w, 1e-4f);
    EXPECT_NEAR(w, 0.49f, 0.01f);
}

// [SECTION] Shape helpers

TEST(FlatRideShapes, BeamRunsBetweenItsEnds) {
    render::MeshData none;
    // The ends are only 0.00005 apart, and a beam that short must add nothing.
    addBeam(none, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.00005f}, 0.1f);
    EXPECT_TRUE(none.vertices.empty());

    struct Case {
        glm::vec3 a, b;
    };
    // The cases are vertical, slanted downward, diagonal in x-y, and level along x, so every
    // direction branch is used.
    for (const Case& c : {Case{{0, 0, 0}, {0, 2, 0}}, Case{{1, 0, 0}, {1, -3, 0.2f}}, Case{{0, 1, 0}, {3, 5, 0}},
                          Case{{-6.5f, 0.3f, 5}, {-1.6f, 0.3f, 5}}}) {
        render::MeshData beam;
        addBeam(beam, c.a, c.b, 0.1f);
        ASSERT_TRUE(test::isSoundMeshWithin(beam, glm::vec3(-10.0f), glm::vec3(10.0f)));
        EXPECT_TRUE(test::isClosedAndOutward(beam));
        const glm::vec3 dir = glm::normalize(c.b - c.a);
        float lo = 1e9f, hi = -1e9f, across = 0.0f;
        for (const render::Vertex& v : beam.vertices) {
            // along projects the vertex onto the beam axis and across measures its distance from
            // it. So lo and hi show the beam neither overshoots nor falls short of its ends.
            const float along = glm::dot(v.position - c.a, dir);
            lo = std::min(lo, along);
            hi = std::max(hi, along);
            across = std::max(across, glm::length(v.position - c.a - along * dir));
        }
        EXPECT_NEAR(lo, 0.0f, 1e-5f);
        EXPECT_NEAR(hi, glm::distance(c.a, c.b), 1e-5f);
        // A square section 0.2 across with its edges bevelled by 0.02.
        EXPECT_NEAR(across, std::hypot(0.1f, 0.08f), 1e-4f);
    }
}

TEST(FlatRideShapes, ConeClosesOnlyWhenPointed) {
    render::MeshData cone;
    // Zero top radius makes a pointed cone. With these arguments its tip lands at y 4, two above
    // the centre.
    addCone(cone, {1.0f, 2.0f, 3.0f}, 1.5f, 2.0f, 0.0f, 12);
    EXPECT_TRUE(test::isClosedAndOutward(cone));
    // The reference point lies inside the cone, above its base centre, so every face must point
    // away from it.
    EXPECT_TRUE(test::facesPointAwayFrom(cone, {1.0f, 2.5f, 3.0f}));
    EXPECT_NEAR(cone.boundsMax().y, 4.0f, 1e-6f);

    render::MeshData frustum;
    addCone(frustum, {0.0f, 0.0f, 0.0f}, 1.0f, 0.65f, 1.2f, 24); // flares outwards like a cup
    // 24 segments × (6 side + 3 bottom) = 216 indices. A non-zero top radius leaves the top open.
    EXPECT_EQ(frustum.indices.size(), 24u * (6 + 3));            // sides and bottom, no top
    EXPECT_TRUE(test::windsWithItsNormals(frustum));
    // On the open, flaring rim the normals must point radially outward.
    for (const render::Vertex& v : frustum.vertices)
        if (v.position.y > 0.5f) {
            EXPECT_GT(glm::dot(v.normal, glm::vec3(v.position.x, 0.0f, v.position.z)), 0.0f);
        }

    render::MeshData nothing;
    // Zero segments must add no geometry.
    addCone(nothing, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_TRUE(nothing.vertices.empty());
}

TEST(FlatRideShapes, CylindersStandUpOrLieAlongX) {
    render::MeshData upright;
    // Standing from y 0.5 with height 2 puts the top at 2.5, and radius 0.3 puts the widest x at
    // 1.3.
    addCylinderAt(upright, {1.0f, 0.5f, -2.0f}, 0.3f, 2.0f, 16);
    EXPECT_TRUE(test::isClosedAndOutward(upright));
    EXPECT_NEAR(upright.boundsMin().y, 0.5f, 1e-6f);
    EXPECT_NEAR(upright.boundsMax().y, 2.5f, 1e-6f);
    EXPECT_NEAR(upright.boundsMax().x, 1.3f, 1e-6f);

    render::MeshData axle;
    // The axle is centred on its position and runs along x. Length 4 spans -2..2, and radius 0.28
    // sets y max 12.28 and z min 0.72.
    addAxleCylinder(axle, {0.0f, 12.0f, 1.0f}, 0.28f, 4.0f, 16);
    EXPECT_TRUE(test::isClosedAndOutward(axle));
    EXPECT_NEAR(axle.boundsMin().x, -2.0f, 1e-5f);
    EXPECT_NEAR(axle.boundsMax().x, 2.0f, 1e-5f);
    EXPECT_NEAR(axle.boundsMax().y, 12.28f, 1e-5f);
    EXPECT_NEAR(axle.boundsMin().z, 0.72f, 1e-5f);

    render::MeshData egg;
    addEllipsoid(egg, {0.0f, -5.5f, -7.15f}, {0.3f, 0.4f, 0.45f});
    EXPECT_TRUE(test::isClosedAndOutward(egg));
    // The lowest z is the centre minus the z semi-axis: -7.15 - 0.45 = -7.6.
    EXPECT_NEAR(egg.boundsMin().z, -7.6f, 1e-5f);
}

TEST(FlatRideShapes, RingFenceLeavesTheEntranceOpen) {
    struct Case {
        float radius;
        uint32_t divisions;
        float gap, y0, y1;
        uint32_t posts;
        int lastKeptBeforeGap;
    };
    // The post count is below the divisions because of the gap, e.g. 32 - 29 = 3 dropped at the
    // first radius.
    const Case cases[] = {{6.9f, 32, 0.35f, 0.3f, 1.25f, 29, 6},
                          {8.7f, 40, 0.32f, 0.2f, 1.15f, 35, 7},
                          {8.15f, 40, 0.3f, 0.3f, 1.2f, 37, 8}};
    for (const Case& c : cases) {
        render::MeshData fence;
        addRingFence(fence, c.radius, c.divisions, c.gap, c.y0, c.y1);
        // Each post is two bevelled boxes.
        EXPECT_EQ(fence.vertices.size(), 2 * c.posts * kBevelledBoxVertices) << c.radius;
        EXPECT_TRUE(test::isSoundMeshWithin(fence, {-c.radius - 0.1f, c.y0 - 1e-4f, -c.radius - 0.1f},
                                            {c.radius + 0.1f, c.y1 + 0.05f, c.radius + 0.1f}));
        // Nothing stands at the entrance on +z, while the post beside it does.
        bool entrance = false, beside = false;
        // Angle of the last post kept before the gap, e.g. 2π·6/32 for the first case.
        const float keptAngle = 2.0f * kPi * static_cast<float>(c.lastKeptBeforeGap) / c.divisions;
        for (const render::Vertex& v : fence.vertices) {
            // Any vertex below the rail band, near x = 0 on the +z side, would block the entrance.
            if (v.position.y < c.y1 - 0.2f && std::abs(v.position.x) < 0.2f && v.position.z > 0.0f)
                entrance = true;
            // The kept post must have a vertex at floor level within 0.08 of its spot on the
            // circle.
            if (v.position.y < c.y0 + 0.01f &&
                glm::distance(glm::vec2(v.position.x, v.position.z),
                              c.radius * glm::vec2(std::cos(keptAngle), std::sin(keptAngle))) < 0.08f)
                beside = true;
        }
        EXPECT_FALSE(entrance) << c.radius;
        EXPECT_TRUE(beside) << c.radius;
    }
}

TEST(FlatRideShapes, CarouselValanceAlternatesDepthAndPart) {
    const FlatRideMeshes m = buildFlatRideMeshes(uint8_t(FlatRideType::Carousel));
    // Lowest y among vertices in the valance band, between radii 7.3 and 7.41.
    auto lowest = [](const render::MeshData& mesh) {
        float y = 1e9f;
        for (const render::Vertex& v : mesh.vertices)
            if (std::hypot(v.position.x, v.position.z) > 7.3f && std::hypot(v.position.x, v.position.z) < 7.41f)
                y = std::min(y, v.position.y);
        return y;
    };
    // The moving part's valance hangs to 4.70 while the details' stops at 4.90, so the two parts
    // alternate in depth.
    EXPECT_NEAR(lowest(m.movingPart), 4.70f, 1e-5f);
    EXPECT_NEAR(lowest(m.details), 4.90f, 1e-5f);
}

} // namespace
} // namespace zlvr::coasters
