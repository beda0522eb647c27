/*
 * Checks the queue geometry builders. buildQueueMeshes turns a QueueLayout's fences, awning
 * corners, floor quads and booths into separate part meshes in a chosen fence style, and
 * layoutQueue produces such a layout from a station point, a direction and settings. buildBeltMesh
 * and buildBeltPostMesh give the unit meshes used by belt instances. Counts are read as 96-vertex
 * boxes, and positions are read from box centres or mesh bounds.
 */
#include "coasters/render/QueueMeshes.h"

#include "RideMeshPartChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zlvr::coasters {
namespace {

// Every queue box is bevelled: 96 vertices each.
size_t boxes(const render::MeshData& mesh) { return mesh.vertices.size() / 96; }

// Mean of a box's 96 vertices, which for a symmetric bevelled box is its centre.
glm::vec3 boxCentre(const render::MeshData& mesh, size_t box) {
    glm::vec3 sum(0.0f);
    for (size_t k = 0; k < 96; ++k) sum += mesh.vertices[96 * box + k].position;
    return sum / 96.0f;
}

QueueLayout oneFence(glm::vec3 a, glm::vec3 b) {
    QueueLayout layout;
    layout.fences.push_back({a, b});
    return layout;
}

// Sets only capacity, booth count and side; every other field keeps its default.
QueueSettings settingsOf(int capacity, int booths, int side) {
    QueueSettings q;
    q.capacity = uint8_t(capacity);
    q.waitingCabins = uint8_t(booths);
    q.side = int8_t(side);
    return q;
}

TEST(QueueMeshes, BaysAndPostsPerFenceStyle) {
    struct Case {
        uint8_t style;
        glm::vec3 to;
        size_t postBoxes, railBoxes;
    };
    // A bay is at most 1.6 m long, so 1.61 m needs two. Metal and wood give a post at each bay end
    // and two rails per bay. Cord gives post, cap and base per post and four cord pieces per bay,
    // so 2 posts make 6 boxes and 2 bays make 8. Fences only a few centimetres long in plan give
    // nothing.
    const Case cases[] = {
        {FenceMetal, {1.6f, 0, 0}, 2, 2},   {FenceMetal, {1.61f, 0, 0}, 3, 4}, {FenceWood, {0, 0, 1.6f}, 2, 2},
        {FenceWood, {0, 0, 1.61f}, 3, 4},   {FenceCord, {1.6f, 0, 0}, 6, 4},  {FenceCord, {1.61f, 0, 0}, 9, 8},
        {7, {1.61f, 0, 0}, 9, 8},  // unknown styles draw as cords
        {FenceMetal, {0.04f, 0, 0}, 0, 0},  // too short
        {FenceCord, {0.03f, 2, 0.03f}, 0, 0},  // vertical
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << int(c.style) << " to " << c.to.x << " " << c.to.z);
        const QueueMeshes m = buildQueueMeshes(oneFence({0, 0, 0}, c.to), c.style);
        EXPECT_EQ(boxes(m.postsMesh), c.postBoxes);
        EXPECT_EQ(boxes(m.fencesMesh), c.railBoxes);
    }
    // Posts follow the ground line between the ends; metal posts stand 1.05 m.
    const QueueMeshes slope = buildQueueMeshes(oneFence({0, 0, 0}, {3.2f, 1.0f, 0}), FenceMetal);
    ASSERT_EQ(boxes(slope.postsMesh), 3u);
    EXPECT_NEAR(boxCentre(slope.postsMesh, 1).y, 0.5f + 0.525f, 1e-4f);
    // The first bay's mid ground is at 0.25 m, with the upper rail 1.0 m and the lower rail 0.55 m
    // above it.
    EXPECT_NEAR(boxCentre(slope.fencesMesh, 0).y, 0.25f + 1.0f, 1e-4f) << "upper rail, first bay";
    EXPECT_NEAR(boxCentre(slope.fencesMesh, 2).y, 0.25f + 0.55f, 1e-4f) << "lower rail, first bay";
}

TEST(QueueMeshes, CordsSagBetweenTheirPosts) {
    const QueueMeshes m = buildQueueMeshes(oneFence({0, 2, 0}, {1.6f, 2, 0}), FenceCord);
    ASSERT_EQ(boxes(m.fencesMesh), 4u);
    // Height along the bay: 0.85 at the posts, 0.73 in the middle.
    auto h = [](float u) { return 2.0f + 0.85f - 0.12f * 4.0f * u * (1.0f - u); };
    // Each cord piece is a straight box between two quarter points, so its centre height is the
    // mean of its two ends. For j = 0 that is (2.85 + 2.76) / 2 = 2.805, at x = 0.2.
    for (size_t j = 0; j < 4; ++j) {
        const float u0 = float(j) / 4.0f, u1 = float(j + 1) / 4.0f;
        const glm::vec3 c = boxCentre(m.fencesMesh, j);
        EXPECT_NEAR(c.y, (h(u0) + h(u1)) / 2.0f, 1e-4f) << j;
        EXPECT_NEAR(c.x, 1.6f * (u0 + u1) / 2.0f, 1e-4f) << j;
    }
    // Post, cap and base per post; the cap sits on the 0.95 m post.
    EXPECT_NEAR(boxCentre(m.postsMesh, 1).y, 2.0f + 0.98f, 1e-4f);
    // Box 2 is the base, centred 2.5 cm up.
    EXPECT_NEAR(boxCentre(m.postsMesh, 2).y, 2.0f + 0.025f, 1e-4f);
}

TEST(QueueMeshes, AwningOnlyWithItsCornersAndEntranceArchAlways) {
    QueueLayout layout;
    // An empty layout gives no awning, floor, posts or booths, yet the three-box entrance arch is
    // still built.
    const QueueMeshes bare = buildQueueMeshes(layout, FenceMetal);
    EXPECT_TRUE(bare.awningMesh.indices.empty());
    EXPECT_TRUE(bare.floorMesh.indices.empty() && bare.postsMesh.indices.empty() && bare.boothsMesh.indices.empty());
    EXPECT_EQ(boxes(bare.entranceMesh), 3u);

    // Corner heights are 0, 1, 0.5 and 0, so the highest corner is at 1.
    layout.awning = {{0, 0, 0}, {6, 1, 0}, {6, 0.5f, 8}, {0, 0, 8}};
    const QueueMeshes roofed = buildQueueMeshes(layout, FenceMetal);
    float top = -1e9f;
    for (const render::Vertex& v : roofed.awningMesh.vertices) top = std::max(top, v.position.y);
    EXPECT_NEAR(top, 1.0f + 3.6f, 1e-5f) << "apex 3.6 m above the highest corner";
    EXPECT_EQ(roofed.awningMesh.vertices.size(), 4u * 96u + 8u * 3u) << "four poles, each roof panel both ways";
    EXPECT_TRUE(test::windsWithItsNormals(roofed.awningMesh));
}

TEST(QueueMeshes, FloorSkirtsFaceOutOnBothSidesAndEveryBoothIsAlike) {
    QueueSettings turned = settingsOf(60, 2, 1);
    turned.customPlacement = 1;
    turned.customX = -6.0f;
    turned.customZ = 14.0f;
    turned.quarterTurns = 1;
    // Queues on both sides and at a custom spot turned a quarter, so skirt directions are checked
    // in more than one orientation.
    for (const QueueSettings& q : {settingsOf(60, 2, 1), settingsOf(60, 2, -1), turned}) {
        SCOPED_TRACE(::testing::Message() << "side " << int(q.side) << " turns " << int(q.quarterTurns));
        const QueueLayout layout = layoutQueue({30, 1, 30}, {0.6f, 0, 0.8f}, q, nullptr);
        const QueueMeshes m = buildQueueMeshes(layout, FenceWood);
        const size_t quads = layout.floorQuads.size() / 4;
        // Each floor quad gives 20 vertices: a 4-vertex top followed by four 4-vertex skirts.
        ASSERT_EQ(m.floorMesh.vertices.size(), quads * 20);
        for (size_t g = 0; g < quads; ++g) {
            glm::vec3 centre(0.0f);
            for (size_t k = 0; k < 4; ++k) centre += layout.floorQuads[4 * g + k] * 0.25f;
            EXPECT_GT(m.floorMesh.vertices[20 * g].normal.y, 0.99f) << "top of quad " << g;
            for (size_t j = 0; j < 4; ++j) {
                const render::Vertex* v = &m.floorMesh.vertices[20 * g + 4 + 4 * j];
                const glm::vec3 mid = (v[0].position + v[1].position + v[2].position + v[3].position) * 0.25f;
                const glm::vec3 out = mid - centre;
                // Only the horizontal part of the skirt normal is compared with the direction from
                // the quad centre to the skirt's middle.
                EXPECT_GT(v[0].normal.x * out.x + v[0].normal.z * out.z, 0.0f) << "quad " << g << " skirt " << j;
            }
        }
        EXPECT_TRUE(test::windsWithItsNormals(m.floorMesh));
        const glm::vec3 lo(-100.0f), hi(200.0f);
        for (const render::MeshData* part : {&m.floorMesh, &m.postsMesh, &m.fencesMesh, &m.boothsMesh, &m.glassMesh,
                                             &m.entranceMesh})
            EXPECT_TRUE(test::isSoundMeshWithin(*part, lo, hi));

        // Two booths of 9 boxes each, with 2 glass boxes each.
        ASSERT_EQ(boxes(m.boothsMesh), 18u);
        ASSERT_EQ(boxes(m.glassMesh), 4u);
        // Both booths have the same vertex count, so the second half must be the first moved by
        // the offset between centres, with no turn or resize.
        const size_t perBooth = m.boothsMesh.vertices.size() / 2;
        const glm::vec3 shift = layout.booths[1].center - layout.booths[0].center;
        for (size_t k = 0; k < perBooth; ++k)
            ASSERT_NEAR(glm::distance(m.boothsMesh.vertices[perBooth + k].position,
                                      m.boothsMesh.vertices[k].position + shift),
                        0.0f, 1e-4f);
    }
}

TEST(QueueMeshes, DamagedFencesStayBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN end and a fence 1e9 m long. The first adds no posts, and the second is cut to
    // kMaxFenceBays bays, giving one post more than that.
    QueueLayout layout = oneFence({0, 0, 0}, {nan, 0, 5});
    layout.fences.push_back({{0, 0, 0}, {1e9f, 0, 0}});
    const QueueMeshes m = buildQueueMeshes(layout, FenceMetal);
    EXPECT_EQ(boxes(m.postsMesh), size_t(kMaxFenceBays) + 1);
}

TEST(QueueMeshes, BeltStripAndPostStandOnTheirOrigin) {
    const render::MeshData belt = buildBeltMesh();
    ASSERT_EQ(boxes(belt), 1u);
    // A 1 m strip along +x from the origin, 0.86 to 0.93 m high and about 2.4 cm thick.
    EXPECT_TRUE(test::isSoundMeshWithin(belt, {-1e-4f, 0.86f - 1e-4f, -0.0121f}, {1.0001f, 0.9301f, 0.0121f}));
    const render::MeshData post = buildBeltPostMesh();
    ASSERT_EQ(boxes(post), 3u);
    // Three boxes within 0.14 m of the axis, standing 1 m tall from y = 0.
    EXPECT_TRUE(test::isSoundMeshWithin(post, {-0.1401f, -1e-4f, -0.1401f}, {0.1401f, 1.0001f, 0.1401f}));
}

} // namespace
} // namespace zlvr::coasters
