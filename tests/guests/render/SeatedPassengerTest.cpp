/*
 * Tests the seated rider built from the standing figure's body space. passengerSeatTransform maps
 * body space onto the seat. passengerLimbFrames gives thigh, knee and both upper-arm poses for one
 * side, where -1 and +1 mirror in x. buildSeatedPassenger returns meshes indexed by the Seated
 * part constants, and passenger() builds them once in a function-local static that every mesh test
 * shares.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "guests/render/PersonMeshes.h"
#include "guests/render/SeatedPassenger.h"
#include "support/MeshChecks.h"

namespace zlvr::guests {
namespace {

glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

const SeatedPassengerMeshes& passenger() {
    static const SeatedPassengerMeshes m = buildSeatedPassenger();
    return m;
}

TEST(SeatedPassenger, HipsRestOnTheSeatPointFacingMinusZ) {
    const glm::mat4 S = passengerSeatTransform();
    // The body-space hip point at height 0.88 lands at (0, 0.08, 0.1), so the standing hips are
    // lowered onto the seat.
    const glm::vec3 hips = apply(S, {0.0f, 0.88f, 0.0f});
    EXPECT_NEAR(hips.x, 0.0f, 1e-6f);
    EXPECT_NEAR(hips.y, 0.08f, 1e-6f);
    EXPECT_NEAR(hips.z, 0.1f, 1e-6f);
    // w = 0 removes the translation, so this is the image of local +z alone, which must point
    // almost entirely along -z.
    const glm::vec3 forward = glm::vec3(S * glm::vec4(0, 0, 1, 0));
    EXPECT_LT(forward.z, -0.99f);
    // The upper body leans back (towards +z, away from where the rider looks).
    const glm::vec3 neck = apply(S, {0.0f, 1.5f, 0.0f});
    EXPECT_GT(neck.z, hips.z + 0.03f);
    EXPECT_GT(neck.y, 0.6f);
}

TEST(SeatedPassenger, ThighsStartAtTheHipsAndPointForward) {
    for (float s : {-1.0f, 1.0f}) {
        const PassengerLimbFrames f = passengerLimbFrames(s);
        const glm::vec3 hip = apply(f.thigh, {0, 0, 0});
        EXPECT_NEAR(hip.x, 0.088f * s, 1e-6f);
        EXPECT_NEAR(hip.y, 0.08f, 1e-6f);
        EXPECT_NEAR(hip.z, 0.1f, 1e-6f);
        // kneeInThigh is the knee's position in the thigh frame. The knee frame's own origin must
        // agree with it in z.
        const glm::vec3 knee = apply(f.thigh, kneeInThigh);
        EXPECT_NEAR(apply(f.knee, {0, 0, 0}).z, knee.z, 1e-6f);
        EXPECT_LT(knee.z, hip.z - 0.38f) << "thigh points forward";
        EXPECT_LT(knee.y, hip.y) << "slightly below horizontal";
        EXPECT_GT(knee.y, hip.y - 0.1f);
        // The ankle is taken 0.37 below the knee along the knee frame's y axis.
        const glm::vec3 ankle = apply(f.knee, {0.0f, -0.37f, 0.0f});
        EXPECT_LT(ankle.y, knee.y - 0.3f) << "lower leg hangs";
        EXPECT_LT(ankle.z, knee.z) << "forward of vertical";
    }
}

TEST(SeatedPassenger, ArmPosesShareTheShoulder) {
    for (float s : {-1.0f, 1.0f}) {
        const PassengerLimbFrames f = passengerLimbFrames(s);
        const glm::vec3 rest = apply(f.upperArm, {0, 0, 0});
        const glm::vec3 raised = apply(f.upperArmRaised, {0, 0, 0});
        // Resting and raised arms pivot about the same shoulder, which is the standing shoulder
        // (0.178 * side, 1.39, 0) carried through the seat transform.
        EXPECT_LT(glm::distance(rest, raised), 1e-6f);
        EXPECT_LT(glm::distance(rest, apply(passengerSeatTransform(), {0.178f * s, 1.39f, 0.0f})), 1e-6f);
    }
}

// For every part: indices exist, positions are finite, normals are unit length within 1e-3, and
// every vertex lies within 1.4 of (0, 0.4, -0.1).
TEST(SeatedPassenger, MeshesAreFilledFiniteAndKeepTheirWinding) {
    const SeatedPassengerMeshes& m = passenger();
    for (uint32_t i = 0; i < SeatedPartCount; ++i) {
        ASSERT_FALSE(m[i].indices.empty()) << i;
        for (const render::Vertex& v : m[i].vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
            ASSERT_LT(glm::length(v.position - glm::vec3(0, 0.4f, -0.1f)), 1.4f) << "member " << i;
        }
    }
    // The torso moved rigidly into the seat frame is still closed and outward.
    EXPECT_TRUE(test::isClosedAndOutward(m[SeatedTorso]));
}

// All comparisons use mesh bounding boxes in seat space, where the seat surface is near y = 0 and
// the rider looks towards -z.
TEST(SeatedPassenger, PosesPlaceHandsAndFeetWhereRidersHaveThem) {
    const SeatedPassengerMeshes& m = passenger();
    const float headTop = m[SeatedHead].boundsMax().y;
    EXPECT_GT(m[SeatedArmsSkinRaised].boundsMax().y, headTop) << "raised hands above the head";
    EXPECT_LT(m[SeatedArmsSkin].boundsMax().y, headTop - 0.3f);
    EXPECT_LT(m[SeatedArmsSkin].boundsMin().z, m[SeatedTorso].boundsMin().z - 0.1f) << "resting hands in front";
    EXPECT_LT(m[SeatedLegs].boundsMin().y, -0.3f) << "feet hang below the seat";
    EXPECT_LT(m[SeatedLegs].boundsMin().z, -0.4f) << "feet in front of the seat";
    EXPECT_GT(m[SeatedTorso].boundsMin().y, -0.05f) << "the body sits on, not in, the seat";
}

TEST(SeatedPassenger, BothThumbsFaceTheBodysMiddle) {
    // The hand is the last thing appended per side: palm, fingers (two
    // 12 x 8 ellipsoids) and the thumb limb.
    render::MeshData probe;
    // The probe hand is built only to learn how many vertices one hand adds.
    addHand(probe, 1.0f);
    const size_t handVertices = probe.vertices.size();
    // A 12 x 8 segment ellipsoid has 13 x 9 vertices. The palm takes the first block, the fingers
    // the next, and the thumb takes whatever remains.
    const size_t palmVertices = 13u * 9u;
    const render::MeshData& skin = passenger()[SeatedArmsSkin];
    // The skin mesh is assumed to hold two equally sized per-side blocks, each ending with its
    // hand.
    const size_t perSide = skin.vertices.size() / 2;
    for (int side = 0; side < 2; ++side) {
        // For side 0 the hand starts handVertices before perSide; for side 1 it starts
        // handVertices before the mesh end.
        const size_t handStart = perSide * (side + 1) - handVertices;
        glm::vec3 palm(0.0f), thumb(0.0f);
        for (size_t v = 0; v < palmVertices; ++v) palm += skin.vertices[handStart + v].position;
        for (size_t v = 2 * palmVertices; v < handVertices; ++v) thumb += skin.vertices[handStart + v].position;
        palm /= float(palmVertices);
        thumb /= float(handVertices - 2 * palmVertices);
        // A thumb centroid nearer x = 0 than the palm centroid points inward, on both the -x and
        // +x sides.
        EXPECT_LT(std::abs(thumb.x), std::abs(palm.x)) << "side " << side;
    }
}

} // namespace
} // namespace zlvr::guests
