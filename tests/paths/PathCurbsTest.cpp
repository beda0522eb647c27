#include "paths/PathCurbs.h"

#include <gtest/gtest.h>

#include "support/MeshChecks.h"

namespace zlvr::paths {
namespace {

using test::kBevelledBoxVertices;

size_t stones(const render::MeshData& mesh) { return mesh.vertices.size() / kBevelledBoxVertices; }

TEST(PathCurbs, StoneStandsInsideTheEdgeAndFollowsItsSlope) {
    render::MeshData mesh;
    addCurbBox(mesh, {0, 1, 0}, {4, 1, 0}, {0, 0, 1});
    ASSERT_EQ(stones(mesh), 1u);
    const glm::vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
    EXPECT_NEAR(lo.x, -0.02f, 1e-5f);
    EXPECT_NEAR(hi.x, 4.02f, 1e-5f);
    EXPECT_NEAR(lo.y, 1.06f, 1e-5f);
    EXPECT_NEAR(hi.y, 1.20f, 1e-5f);
    EXPECT_NEAR(lo.z, 0.0f, 1e-5f);
    EXPECT_NEAR(hi.z, 0.18f, 1e-5f);

    render::MeshData sloped;
    addCurbBox(sloped, {0, 0, 0}, {4, 1, 0}, {0, 0, -1});
    // Centred 0.13 m over the edge's middle and 0.09 m inwards, its top
    // tilted with the edge.
    glm::vec3 centroid(0.0f);
    bool tiltedTop = false;
    const glm::vec3 up = glm::normalize(glm::vec3(-1.0f, 4.0f, 0.0f));
    for (const render::Vertex& v : sloped.vertices) {
        centroid += v.position / float(sloped.vertices.size());
        tiltedTop |= glm::length(v.normal - up) < 1e-4f;
    }
    EXPECT_NEAR(centroid.x, 2.0f, 1e-4f);
    EXPECT_NEAR(centroid.y, 0.63f, 1e-4f);
    EXPECT_NEAR(centroid.z, -0.09f, 1e-4f);
    EXPECT_TRUE(tiltedTop);
    EXPECT_NEAR(sloped.boundsMin().z, -0.18f, 1e-5f);

    render::MeshData none;
    addCurbBox(none, {0, 0, 0}, {0.03f, 0.03f, 0}, {0, 0, 1});
    EXPECT_TRUE(none.vertices.empty());
}

TEST(PathCurbs, RunsAreSampledTwicePerMetreAndBrokenWhereSurfaceContinues) {
    // A path surface covering x from 2 to 3 beyond the edge z = 0.
    WalkSurface beyond;
    beyond.addTriangle({2, 0, -5}, {3, 0, -5}, {3, 0, 0});
    beyond.addTriangle({2, 0, -5}, {3, 0, 0}, {2, 0, 0});
    struct Case {
        const char* what;
        BorderRun run;
        size_t stones;
        float minX, maxX;
        float tolerance = 1e-4f;
    };
    const Case cases[] = {
        {"short run: one sample", {{0, 0, 0}, {0.2f, 0, 0}, {0, 0, 1}}, 1, -0.02f, 0.22f},
        {"1.3 m: three samples", {{0, 0, 0}, {1.3f, 0, 0}, {0, 0, 1}}, 1, -0.02f, 1.32f},
        // Samples at x = 2.25 and 2.75 fall on the other surface.
        {"broken by a crossing path", {{0, 0, 0}, {5, 0, 0}, {0, 0, 1}}, 2, -0.02f, 5.02f},
        // The other surface lies 3 m down: not within 0.8 m, so no break.
        {"passing over", {{0, 3, 0}, {5, 3, 0}, {0, 0, 1}}, 1, -0.02f, 5.02f},
        // Inward facing the other way: the samples fall on the open side.
        {"facing the other way", {{0, 0, 0}, {5, 0, 0}, {0, 0, -1}}, 1, -0.02f, 5.02f},
        {"shorter than 5 cm", {{0, 0, 0}, {0.04f, 0, 0}, {0, 0, 1}}, 0, 0, 0},
        // A far-off end (damaged file): a bounded sample count, not an overflow.
        {"far beyond any park", {{0, 0, 0}, {3e9f, 0, 0}, {0, 0, 1}}, 1, 0.0f, 3e9f, 1e3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::MeshData mesh;
        addCurbs(mesh, std::span<const BorderRun>(&c.run, 1), beyond);
        ASSERT_EQ(stones(mesh), c.stones);
        if (c.stones == 0) continue;
        EXPECT_NEAR(mesh.boundsMin().x, c.minX, c.tolerance);
        EXPECT_NEAR(mesh.boundsMax().x, c.maxX, c.tolerance);
    }
    // The broken run stops at the start of the first covered sample's
    // interval and resumes at the end of the last.
    render::MeshData broken;
    const BorderRun run{{0, 0, 0}, {5, 0, 0}, {0, 0, 1}};
    addCurbs(broken, std::span<const BorderRun>(&run, 1), beyond);
    bool endsAtTwo = false, startsAtThree = false;
    for (const render::Vertex& v : broken.vertices) {
        endsAtTwo |= std::abs(v.position.x - 2.02f) < 1e-4f;
        startsAtThree |= std::abs(v.position.x - 2.98f) < 1e-4f;
    }
    EXPECT_TRUE(endsAtTwo);
    EXPECT_TRUE(startsAtThree);
}

TEST(PathCurbs, OverlappingAndStackedPathsInTheMeshes) {
    // Two parallel 4 m wide segments 3 m apart: their facing edges lie on
    // the other surface, so only the outer sides and the caps keep stones.
    PathNetwork twin;
    for (const float z : {0.0f, 3.0f}) {
        const uint32_t a = twin.addNode({0, 0, z});
        const uint32_t b = twin.addNode({20, 0, z});
        twin.addSegment(a, b, 4.0f, PathStone);
    }
    const PathMeshes overlapping = buildPathMeshes(twin);
    const glm::vec3 lo = overlapping.curbs.boundsMin(), hi = overlapping.curbs.boundsMax();
    EXPECT_NEAR(lo.z, -2.0f, 0.05f);
    EXPECT_NEAR(hi.z, 5.0f, 0.05f);
    for (const render::Vertex& v : overlapping.curbs.vertices) {
        const bool alongInside = v.position.x > 2.5f && v.position.x < 17.5f && v.position.z > -1.5f &&
                                 v.position.z < 4.5f;
        EXPECT_FALSE(alongInside) << v.position.x << " " << v.position.z;
    }

    // One path 3 m over another: both keep their curbs where they cross.
    PathNetwork stacked;
    stacked.addNode({0, 0, 0});
    stacked.addNode({20, 0, 0});
    stacked.addSegment(0, 1, 4.0f, PathStone);
    stacked.addNode({10, 3, -10});
    stacked.addNode({10, 3, 10});
    stacked.addSegment(2, 3, 4.0f, PathStone);
    EXPECT_EQ(buildPathMeshes(stacked).curbs.vertices.size() / kBevelledBoxVertices, 2u * (2 + 2 * 10));
}

} // namespace
} // namespace zlvr::paths
