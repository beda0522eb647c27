#include "coasters/render/BikeMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "RideMeshPartChecks.h"
#include "support/MeshChecks.h"

namespace zlvr::coasters {
namespace {

using test::kBevelledBoxVertices;

// The boxes of a part are 96 vertices each, in the order they were added.
render::MeshData boxAt(const render::MeshData& mesh, size_t index) {
    render::MeshData one;
    one.vertices.assign(mesh.vertices.begin() + index * kBevelledBoxVertices,
                        mesh.vertices.begin() + (index + 1) * kBevelledBoxVertices);
    return one;
}
glm::vec3 centreOf(const render::MeshData& m) { return 0.5f * (m.boundsMin() + m.boundsMax()); }
glm::vec3 sizeOf(const render::MeshData& m) { return m.boundsMax() - m.boundsMin(); }

TEST(BikeMeshes, EveryPartIsSoundAndWindsWithItsNormals) {
    const MotorbikeMeshes bike = buildMotorbikeMeshes();
    const glm::vec3 lo(-0.4f, 0.25f, -1.0f), hi(0.4f, 1.75f, 0.8f);
    struct Part {
        std::string name;
        const render::MeshData* mesh;
        glm::vec3 lo, hi;
    };
    const std::vector<Part> parts = {
        {"bodywork", &bike.bodywork, lo, hi},
        {"chassis", &bike.chassis, lo, hi},
        // Bevelled tyre corners reach a little past the tread radius of 0.365.
        {"wheel", &bike.wheel, {-0.374f, -0.374f, -0.076f}, {0.374f, 0.374f, 0.076f}},
        {"rider", &bike.rider, lo, hi},
        {"hands", &bike.hands, lo, hi},
        {"helmet", &bike.helmet, lo, hi},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(test::isSoundMeshWithin(*p.mesh, p.lo, p.hi));
        EXPECT_TRUE(test::windsWithItsNormals(*p.mesh));
    }
    // Opposite spokes meet face to face at the hub, so the wheel is checked
    // by its winding only.
    EXPECT_TRUE(test::isClosedAndOutward(bike.chassis));
    EXPECT_TRUE(test::isClosedAndOutward(bike.bodywork));
    EXPECT_TRUE(test::isClosedAndOutward(bike.rider));
    EXPECT_TRUE(test::isClosedAndOutward(bike.hands));
    EXPECT_TRUE(test::isClosedAndOutward(bike.helmet));
}

TEST(BikeMeshes, TwoBuildsAreIdentical) {
    const MotorbikeMeshes a = buildMotorbikeMeshes(), b = buildMotorbikeMeshes();
    for (auto m : {&MotorbikeMeshes::bodywork, &MotorbikeMeshes::chassis, &MotorbikeMeshes::wheel,
                   &MotorbikeMeshes::rider, &MotorbikeMeshes::hands, &MotorbikeMeshes::helmet})
        EXPECT_TRUE(test::sameBits(a.*m, b.*m));
}

TEST(BikeMeshes, WheelIsTwentyNineBoxesSymmetricAboutItsAxle) {
    const render::MeshData wheel = buildMotorbikeMeshes().wheel;
    ASSERT_EQ(wheel.vertices.size(), 29 * kBevelledBoxVertices);
    EXPECT_EQ(wheel.indices.size(), 29u * 132u);

    for (int j = 0; j < 14; ++j) {
        const glm::vec3 c = centreOf(boxAt(wheel, 2 * j));
        EXPECT_NEAR(std::hypot(c.x, c.y), 0.315f, 1e-4f) << j;
        EXPECT_NEAR(c.z, 0.0f, 1e-6f);
    }
    const glm::vec3 first = centreOf(boxAt(wheel, 0));
    EXPECT_NEAR(first.x, 0.315f, 1e-5f);
    EXPECT_NEAR(first.y, 0.0f, 1e-5f);
    EXPECT_NEAR(wheel.boundsMax().x, 0.365f, 1e-4f);
    EXPECT_NEAR(wheel.boundsMax().z - wheel.boundsMin().z, 0.15f, 1e-5f);

    // A turn by one step maps the tyre and the spokes onto themselves (the
    // small square hub is left out).
    const float step = 2.0f * glm::pi<float>() / 14.0f;
    const float cs = std::cos(step), sn = std::sin(step);
    const size_t rim = 28 * kBevelledBoxVertices;
    for (size_t i = 0; i < rim; i += 7) {
        const glm::vec3 p = wheel.vertices[i].position;
        const glm::vec3 q(cs * p.x - sn * p.y, sn * p.x + cs * p.y, p.z);
        float best = 1e9f;
        for (size_t k = 0; k < rim; ++k) best = std::min(best, glm::distance(q, wheel.vertices[k].position));
        EXPECT_LT(best, 1e-4f) << "vertex " << i;
    }
}

TEST(BikeMeshes, HandsHoldTheGrips) {
    const MotorbikeMeshes bike = buildMotorbikeMeshes();
    // Grips are chassis boxes 7 and 8 (x -0.31, +0.31); hands are the first two
    // boxes of their part, in the same order.
    for (int s = 0; s < 2; ++s) {
        const render::MeshData grip = boxAt(bike.chassis, 6 + s);
        const render::MeshData hand = boxAt(bike.hands, s);
        const glm::vec3 g = centreOf(grip), h = centreOf(hand);
        EXPECT_NEAR(h.y, g.y, 1e-5f);
        EXPECT_NEAR(h.z, g.z, 1e-5f);
        EXPECT_NEAR(std::abs(g.x) - std::abs(h.x), 0.01f, 1e-5f);
        EXPECT_EQ(std::signbit(g.x), std::signbit(h.x));
        EXPECT_NEAR(glm::distance(sizeOf(grip), sizeOf(hand)), 0.0f, 1e-5f);
        EXPECT_NEAR(sizeOf(hand).x, 0.10f, 1e-5f);
    }
}

TEST(BikeMeshes, RiderSitsOnTheSaddleInsideTheHelmetLine) {
    const MotorbikeMeshes bike = buildMotorbikeMeshes();
    // Saddle: bodywork box 2, top at 0.86; hips: rider box 1, bottom at 0.86.
    EXPECT_NEAR(boxAt(bike.bodywork, 1).boundsMax().y, 0.86f, 1e-5f);
    EXPECT_NEAR(boxAt(bike.rider, 0).boundsMin().y, 0.86f, 1e-5f);
    // The helmet crowns the rider.
    EXPECT_NEAR(bike.helmet.boundsMax().y, 1.72f, 1e-5f);
    EXPECT_LT(bike.rider.boundsMax().y, bike.helmet.boundsMax().y);
}

} // namespace
} // namespace zlvr::coasters
