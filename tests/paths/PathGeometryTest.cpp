#include "support/MeshChecks.h"
#include "paths/PathGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zlvr::paths {
namespace {

// A small lattice with bends, junctions, free ends and all three styles.
PathNetwork lattice(int side) {
    PathNetwork net;
    std::vector<uint32_t> at;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) at.push_back(net.addNode({20.0f + 24.0f * x, 1.0f + 0.5f * x, 20.0f + 24.0f * z}));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x + 1 < side; ++x) {
            const glm::vec3 mid = (net.nodes[at[z * side + x]].position + net.nodes[at[z * side + x + 1]].position) * 0.5f;
            const uint32_t m = net.addNode(mid + glm::vec3(0, 0, 3));
            net.addSegment(at[z * side + x], m, 4.0f, uint8_t((x + z) % 3));
            net.addSegment(m, at[z * side + x + 1], 4.0f, uint8_t((x + z) % 3));
            if (z + 1 < side) net.addSegment(at[z * side + x], at[(z + 1) * side + x], 3.0f, PathWood);
        }
    net.addSegment(at[0], net.addNode({5.0f, 1.0f, 5.0f}), 2.5f, PathStone); // a free end
    return net;
}

bool sameSurface(const WalkSurface& a, const WalkSurface& b) {
    return a.triangles.size() == b.triangles.size() &&
           (a.triangles.empty() ||
            std::memcmp(a.triangles.data(), b.triangles.data(), a.triangles.size() * sizeof(a.triangles[0])) == 0) &&
           a.cells == b.cells && a.wideTriangles == b.wideTriangles;
}

void expectEqualsFreshBuild(const PathGeometry& shared, const PathNetwork& net) {
    const PathMeshes fresh = buildPathMeshes(net);
    for (size_t s = 0; s < fresh.surfaces.size(); ++s) EXPECT_TRUE(test::sameBits(shared.meshes->surfaces[s], fresh.surfaces[s]));
    EXPECT_TRUE(test::sameBits(shared.meshes->curbs, fresh.curbs));
    EXPECT_TRUE(sameSurface(*shared.walkSurface, buildWalkSurface(fresh)));
}

TEST(PathGeometry, SharedBuildEqualsAFreshOneAndFollowsEveryEdit) {
    PathNetwork net = lattice(4);
    const PathGeometry first = sharedPathGeometry(net);
    ASSERT_FALSE(first.meshes->curbs.vertices.empty());
    ASSERT_FALSE(first.walkSurface->triangles.empty());
    expectEqualsFreshBuild(first, net);

    // The same nodes and segments, even in another network object, share the build.
    const PathNetwork copy = net;
    EXPECT_EQ(sharedPathGeometry(copy).meshes, first.meshes);
    EXPECT_EQ(sharedPathGeometry(net).walkSurface, first.walkSurface);

    // Any edit, even one that leaves the revision alone, gives a new build.
    net.nodes[5].position.y += 0.25f;
    const PathGeometry moved = sharedPathGeometry(net);
    EXPECT_NE(moved.meshes, first.meshes);
    expectEqualsFreshBuild(moved, net);
    net.segments[3].width = 2.0f;
    expectEqualsFreshBuild(sharedPathGeometry(net), net);
    // Nobody holds that build any more, so this one is made in its memory.
    net.removeSegment(7);
    expectEqualsFreshBuild(sharedPathGeometry(net), net);

    // A build handed out earlier stays whole after the kept one is replaced.
    expectEqualsFreshBuild(first, copy);

    const PathGeometry none = sharedPathGeometry(PathNetwork{});
    EXPECT_TRUE(none.meshes->curbs.vertices.empty());
    EXPECT_TRUE(none.walkSurface->triangles.empty());
}

} // namespace
} // namespace zlvr::paths
