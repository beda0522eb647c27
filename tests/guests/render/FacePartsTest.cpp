/*
 * Checks the face meshes from buildFaceParts against the shape rules they must keep. Each part
 * must be symmetric about x = 0. The worried brows may move only near the centre line. The eye
 * whites, irises and pupils stack outward from the skin. The seated passenger face must be the
 * standing face carried through passengerSeatTransform. Every test reads the same face, built once
 * through face().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "guests/render/FaceParts.h"
#include "guests/render/PersonMeshes.h"
#include "guests/render/SeatedPassenger.h"

namespace zlvr::guests {
namespace {

const FaceMeshes& face() {
    // The function-local static builds the face on the first call only, and every later call and
    // test reuses that one copy.
    static const FaceMeshes f = buildFaceParts();
    return f;
}

// Every vertex has a partner at its mirror image in x, with the mirrored normal.
::testing::AssertionResult mirrorsItselfInX(const render::MeshData& mesh) {
    // For each vertex it searches the whole list, so the check is quadratic in vertex count. A
    // vertex on x = 0 with a zero normal x matches itself. Positions must agree within 1e-6 and
    // normals within the looser 1e-4.
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const render::Vertex& v = mesh.vertices[i];
        const glm::vec3 p(-v.position.x, v.position.y, v.position.z), n(-v.normal.x, v.normal.y, v.normal.z);
        bool found = false;
        for (const render::Vertex& w : mesh.vertices)
            if (glm::distance(w.position, p) < 1e-6f && glm::distance(w.normal, n) < 1e-4f) {
                found = true;
                break;
            }
        if (!found)
            return ::testing::AssertionFailure() << "vertex " << i << " at (" << v.position.x << ", " << v.position.y
                                               << ", " << v.position.z << ") has no mirror image";
    }
    return ::testing::AssertionSuccess();
}

TEST(FaceParts, EveryPartIsItsOwnMirrorImage) {
    for (uint32_t k = 0; k < FacePartCount; ++k) {
        // A part with no indices fails here; otherwise the mirror check could pass with nothing in
        // it to check.
        ASSERT_FALSE(face()[k].indices.empty()) << k;
        EXPECT_TRUE(mirrorsItselfInX(face()[k])) << "part " << k;
    }
}

TEST(FaceParts, WorriedBrowsRaiseOnlyTheirInnerEnds) {
    const render::MeshData& normal = face()[FaceBrows];
    const render::MeshData& worried = face()[FaceWorriedBrows];
    // Vertices are paired by index, so the worried brows must keep the plain brows' vertex count
    // and order.
    ASSERT_EQ(normal.vertices.size(), worried.vertices.size());
    // innerLift becomes the largest rise among vertices within 0.019 of the centre line. outerLift
    // becomes the smallest absolute shift among vertices beyond 0.05; it starts at 1, so any such
    // vertex lowers it.
    float innerLift = 0.0f, outerLift = 1.0f;
    for (size_t i = 0; i < normal.vertices.size(); ++i) {
        const float x = std::fabs(normal.vertices[i].position.x);
        const float lift = worried.vertices[i].position.y - normal.vertices[i].position.y;
        if (x < 0.019f) innerLift = std::max(innerLift, lift);
        if (x > 0.05f) outerLift = std::min(outerLift, std::fabs(lift));
    }
    EXPECT_GT(innerLift, 0.004f);
    EXPECT_LT(innerLift, 0.0075f);
    EXPECT_LT(outerLift, 0.0015f);
}

TEST(FaceParts, EyesSitOnTheSkinWithIrisesInFront) {
    // The skin's z at the eye's spot is the head centre's z plus the head surface depth sampled at
    // (0.034, 0.012).
    const float skin = headCentre.z + headSurfaceDepth(0.034f, 0.012f);
    auto frontmost = [](const render::MeshData& m) {
        float z = -1.0f;
        for (const render::Vertex& v : m.vertices) z = std::max(z, v.position.z);
        return z;
    };
    // Only the front of the eye whites pokes out of the skin.
    EXPECT_GT(frontmost(face()[FaceEyeWhites]), skin);
    EXPECT_LT(frontmost(face()[FaceEyeWhites]), skin + 0.004f);
    // The layers must lie in order from back to front: eye whites, then irises, then pupils.
    EXPECT_GT(frontmost(face()[FaceIrises]), frontmost(face()[FaceEyeWhites]));
    EXPECT_GT(frontmost(face()[FacePupils]), frontmost(face()[FaceIrises]));
}

TEST(FaceParts, ThePassengerFaceIsTheStandingFaceInTheSeatFrame) {
    const FaceMeshes seated = buildPassengerFace();
    const glm::mat4 S = passengerSeatTransform();
    for (uint32_t k = 0; k < FacePartCount; ++k) {
        // Seating moves vertices only, so counts and index lists must match the standing face
        // exactly.
        ASSERT_EQ(seated[k].vertices.size(), face()[k].vertices.size()) << k;
        ASSERT_EQ(seated[k].indices, face()[k].indices) << k;
        // Only the last vertex of each part is carried through the seat transform and compared, as
        // a sample.
        const glm::vec3 p = glm::vec3(S * glm::vec4(face()[k].vertices.back().position, 1.0f));
        EXPECT_LT(glm::distance(seated[k].vertices.back().position, p), 1e-6f) << k;
    }
    // Seated riders look along -z: their eyes are in front of the head's centre.
    const glm::vec3 centre = glm::vec3(S * glm::vec4(headCentre, 1.0f));
    // Every eye-white vertex must sit at least 0.05 nearer -z than the transformed head centre.
    for (const render::Vertex& v : seated[FaceEyeWhites].vertices) ASSERT_LT(v.position.z, centre.z - 0.05f);
}

} // namespace
} // namespace zlvr::guests
