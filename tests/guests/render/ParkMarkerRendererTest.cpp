/*
 * Unit tests of the park marker renderer on a fake renderer that records instanced and single
 * draws and counts live meshes. The Markers fixture builds the renderer, the markers object, an
 * empty park state and a camera at the origin; each test fills the state, calls draw or
 * drawSectors, and then reads the per-kind instance lists that the markers object exposes,
 * together with the draws queued on the renderer. The stain mesh builder, the stain and sector
 * hashes and the sector outline builder are also tested directly. Mesh lifetime is checked:
 * construction makes ten meshes, sector outlines and the preview add more, and destruction gives
 * every one back.
 */
#include "guests/render/ParkMarkerRenderer.h"

#include "coasters/CoasterStore.h"
#include "engine/render/CameraView.h"
#include "engine/render/MeshPrimitives.h"
#include "management/ManagementState.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zlvr {
namespace {

// The translation column of a model matrix, i.e. where the instance is placed.
glm::vec3 origin(const glm::mat4& m) { return glm::vec3(m[3]); }
// The length of the first basis column, which is the x scale when the matrix has no shear.
float scaleX(const glm::mat4& m) { return glm::length(glm::vec3(m[0])); }

struct Markers : ::testing::Test {
    test::RendererOnFake fake;
    // fake is declared first, so the renderer it owns is built before markers and outlives it.
    render::Renderer& renderer = *fake.renderer;
    ParkMarkerRenderer markers{renderer};
    management::ManagementState state;
    coasters::CoasterStore rides;
    render::CameraView camera;

    // With the eye at the origin, a marker's distance from the camera is simply the length of its
    // position.
    void SetUp() override { camera.eye = {0.0f, 0.0f, 0.0f}; }
    void draw(double time = 0.0) { markers.draw(camera, state, rides, time); }

    // The returned reference points into state.staff and is only valid until the next push_back to
    // that vector.
    management::StaffMember& hire(uint8_t kind, glm::vec3 at) {
        management::StaffMember m;
        m.kind = management::StaffKind(kind);
        m.position = at;
        state.staff.push_back(m);
        return state.staff.back();
    }
};

// [SECTION] Litter

TEST_F(Markers, LitterGoesToItsListWithVariantPickedLookAndDistanceLimit) {
    // The wrapper at x = 10 stands on y = 2, and the two far wrappers at 219 m and 221 m sit on
    // either side of the distance cut-off.
    state.litter.add({10.0f, 2.0f, 0.0f}, management::Wrapper, 7, 0.0f);
    state.litter.add({0.0f, 1.0f, 5.0f}, management::VomitStain, 200, 0.0f);
    state.litter.add({219.0f, 0.0f, 0.0f}, management::Wrapper, 0, 0.0f);
    state.litter.add({221.0f, 0.0f, 0.0f}, management::Wrapper, 0, 0.0f);
    // Removing an item leaves a dead slot that draw must skip.
    state.litter.remove(state.litter.add({1.0f, 0.0f, 0.0f}, management::VomitStain, 1, 0.0f));
    draw();

    ASSERT_EQ(markers.wrapperInstances.size(), 2u); // 221 m away and the dead slot stay out
    const render::InstanceData& wrapper = markers.wrapperInstances[0];
    // Ground height 2 plus a lift of 0.07 for wrappers.
    EXPECT_NEAR(origin(wrapper.model).y, 2.07f, 1e-6f);
    EXPECT_EQ(wrapper.params, glm::vec4(0.95f, 0.8f, 0.1f, 1.0f)); // palette entry 7 mod 5

    // Variant 200: shape 0, scale 1.17, lift 0.05, shade step 1.
    ASSERT_EQ(markers.stainInstances[0].size(), 1u);
    // Only the stain list for shape 0 is filled; the empty lists get no draw, which is why exactly
    // two instanced draws follow.
    for (int v = 1; v < 4; ++v) EXPECT_TRUE(markers.stainInstances[v].empty());
    const render::InstanceData& stain = markers.stainInstances[0][0];
    // Stains are stretched in x by the variant scale while y stays 1, so they remain flat decals.
    EXPECT_NEAR(scaleX(stain.model), 1.17f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(stain.model[1])), 1.0f, 1e-6f);
    EXPECT_NEAR(origin(stain.model).y, 1.05f, 1e-6f);
    EXPECT_NEAR(stain.params.r, 0.95f, 1e-6f);
    EXPECT_NEAR(stain.params.b, 0.9f, 1e-6f);

    // One draw for the wrappers and one for the stain shape in use, no shadows.
    ASSERT_EQ(renderer.instancedDraws.size(), 2u);
    EXPECT_EQ(renderer.instancedDraws[0].mesh, markers.wrapperMesh);
    EXPECT_EQ(renderer.instancedDraws[1].mesh, markers.stainMeshes[0]);
    // The stain draw uses its own base material colour, while the per-instance params carry the
    // shade.
    EXPECT_EQ(renderer.instancedDraws[1].material.colour, glm::vec4(0.52f, 0.5f, 0.2f, 1.0f));
    for (const auto& d : renderer.instancedDraws) EXPECT_FALSE(d.castsShadow);
}

TEST_F(Markers, EmptyParkQueuesNothing) {
    // A ride with an upkeep record that is not broken, and no litter or staff: no sign appears,
    // and nothing at all is queued.
    rides.add(coasters::Coaster{});
    state.upkeep.resize(1); // not broken
    draw(12.3);
    EXPECT_TRUE(renderer.instancedDraws.empty());
    EXPECT_TRUE(renderer.singleDraws.empty());
}

// [SECTION] Staff icons

TEST_F(Markers, StaffIconsGrowWithDistanceUpToThreeAndStopAt160m) {
    struct Case { float distance; float size; };
    // The cases cover the smallest icon, a mid size, the size cap at 3 reached by 120 m, a
    // distance just inside 160 m that is still capped, and one just beyond where the icon
    // disappears.
    for (const Case c : {Case{15.0f, 1.0f}, {60.0f, 2.0f}, {120.0f, 3.0f}, {159.0f, 3.0f}, {161.0f, 0.0f}}) {
        // The staff list is refilled for each case, and the single icon found each time shows that
        // draw rebuilds the instance lists from the current state.
        state.staff.clear();
        hire(management::Cleaner, {c.distance, 0.0f, 0.0f});
        draw();
        SCOPED_TRACE(c.distance);
        if (c.size == 0.0f) {
            EXPECT_TRUE(markers.iconBackInstances.empty());
            EXPECT_TRUE(markers.broomInstances.empty());
            continue;
        }
        ASSERT_EQ(markers.iconBackInstances.size(), 1u);
        EXPECT_NEAR(scaleX(markers.iconBackInstances[0].model), c.size, 1e-4f);
        // The disc faces the eye: its +z points back along -x here.
        const glm::vec3 facing = glm::normalize(glm::vec3(markers.iconBackInstances[0].model[2]));
        EXPECT_NEAR(facing.x, -1.0f, 1e-5f);
        const float y = origin(markers.iconBackInstances[0].model).y;
        // The icon rises with its size, e.g. size 2 gives 2.05 + 0.6 = 2.65, within 0.061.
        EXPECT_NEAR(y, 2.05f + 0.3f * c.size, 0.061f);
    }
}

TEST_F(Markers, IdleCleanerShowsLettersWhileWalkersAndWorkersShowTheirTool) {
    // An idle cleaner gets sleep letters; the walking cleaner keeps a large idleTime to show that
    // its phase, not idle time, decides that it shows a tool.
    hire(management::Cleaner, {5.0f, 0.0f, 0.0f}).idleTime = 12.0f;
    management::StaffMember& walking = hire(management::Cleaner, {0.0f, 0.0f, 5.0f});
    walking.phase = management::WalkingToTask;
    walking.idleTime = 30.0f;
    hire(management::Mechanic, {-5.0f, 0.0f, 0.0f}).phase = management::Working;
    state.staff.push_back(state.staff[0]);
    // A copy with alive = 0 must add no icon, tool or letters.
    state.staff.back().alive = 0; // fired: nothing
    draw(100.0);

    // All three letters come from the one idle cleaner, which gets no disc; so only the walking
    // cleaner (green) and the working mechanic (orange) get backs, in staff order.
    EXPECT_EQ(markers.sleepInstances.size(), 3u);
    EXPECT_EQ(markers.broomInstances.size(), 1u);
    EXPECT_EQ(markers.wrenchInstances.size(), 1u);
    ASSERT_EQ(markers.iconBackInstances.size(), 2u);
    EXPECT_EQ(markers.iconBackInstances[0].params, glm::vec4(0.15f, 0.6f, 0.2f, 1.0f));
    EXPECT_EQ(markers.iconBackInstances[1].params, glm::vec4(0.95f, 0.45f, 0.05f, 1.0f));
    // The letters rise above the head and stay apart.
    for (const auto& z : markers.sleepInstances) EXPECT_GT(origin(z.model).y, 2.05f + 0.3f - 0.21f);
    EXPECT_NE(origin(markers.sleepInstances[0].model), origin(markers.sleepInstances[1].model));
    // One instanced draw each for backs, brooms, wrenches and letters; the first one is lit with
    // emissive 0.35.
    ASSERT_EQ(renderer.instancedDraws.size(), 4u);
    EXPECT_EQ(renderer.instancedDraws[0].material.emissive, glm::vec3(0.35f));
}

// [SECTION] Breakdown warnings

TEST_F(Markers, BrokenRidesShowASignAboveTheirStationOnlyWithAnUpkeepRecord) {
    coasters::Coaster flat;
    flat.kind = coasters::FlatRide;
    flat.flatType = 1;
    flat.station = {10.0f, 3.0f, 10.0f};
    coasters::Coaster coaster;
    coaster.station = {-10.0f, 1.0f, 0.0f};
    coasters::Coaster gone = coaster;
    // A removed ride must get no sign even though its upkeep record says broken.
    gone.exists = 0;
    rides.add(flat);
    rides.add(coaster);
    rides.add(gone);
    // Index 3 has no upkeep record because upkeep is resized to 3 below, so it shows no sign; two
    // signs remain, for the flat ride and the first coaster.
    rides.add(coaster); // beyond the upkeep list
    state.upkeep.resize(3);
    for (auto& u : state.upkeep) u.broken = 1;

    // asin(1) / 6 is pi / 12, where the test expects the glow at its peak (emissive 4.5) and a
    // turn of 2t = pi / 6 rad.
    const double time = std::asin(1.0) / 6.0; // glow at its peak
    draw(time);
    ASSERT_EQ(renderer.singleDraws.size(), 2u);
    const float flatHeight = coasters::flatRideInfo(uint8_t(1)).height;
    // A flat ride's sign sits at station height plus the ride's table height plus 2.5 and 0.4; a
    // coaster's sits 6 + 0.4 above its station.
    EXPECT_NEAR(origin(renderer.singleDraws[0].model).y, 3.0f + flatHeight + 2.5f + 0.4f, 1e-4f);
    EXPECT_NEAR(origin(renderer.singleDraws[1].model).y, 1.0f + 6.0f + 0.4f, 1e-4f);
    EXPECT_EQ(renderer.singleDraws[1].mesh, markers.warningMesh);
    EXPECT_NEAR(renderer.singleDraws[0].material.emissive.x, 4.5f, 1e-4f);
    // Turned by 2 rad/s about y.
    const glm::vec3 x = glm::vec3(renderer.singleDraws[0].model[0]);
    EXPECT_NEAR(std::atan2(-x.z, x.x), float(2.0 * time), 1e-4f);
}

// [SECTION] Stain shapes

glm::vec3 triNormal(const render::MeshData& m, size_t t) {
    // The cross product is not normalised; its length is twice the triangle's area, and the sign
    // of its y gives the winding seen from above.
    const glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                    c = m.vertices[m.indices[t + 2]].position;
    return glm::cross(b - a, c - a);
}

// Winding sign (of the y of the triangle normal) of an upward box face: the
// front-face winding every mesh of the renderer shares.
float boxTopSign() {
    render::MeshData box;
    render::addBox(box, glm::vec3(0.0f), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, glm::vec3(1.0f), 1.0f, 0.0f);
    return std::copysign(1.0f, triNormal(box, 12).y); // face +Y starts at index 12
}

TEST(StainMesh, FlatConesWindingLikeABoxTopAndAllShapesDiffer) {
    const float upSign = boxTopSign();

    std::vector<size_t> counts;
    // Each stain variant is laid out as 30 vertices for a flat cone, 22 more for a second part,
    // and 12 vertices with 10 triangles per splash, with 4 to 8 splashes.
    for (uint32_t v = 0; v < 4; ++v) {
        const render::MeshData m = buildVomitStainMesh(v);
        const size_t splashes = (m.vertices.size() - 30 - 22) / 12;
        EXPECT_GE(splashes, 4u);
        EXPECT_LE(splashes, 8u);
        EXPECT_EQ(m.vertices.size(), 30 + 22 + splashes * 12);
        EXPECT_EQ(m.indices.size(), 3 * (28 + 20 + splashes * 10));
        // Vertex 0 is the raised centre at 0.018 and the next 29 sit on the ground, so the cone is
        // almost flat.
        EXPECT_FLOAT_EQ(m.vertices[0].position.y, 0.018f);
        for (size_t i = 1; i < 30; ++i) EXPECT_EQ(m.vertices[i].position.y, 0.0f);
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const glm::vec3 n = triNormal(m, t);
            // Degenerate triangles have no usable normal and are skipped.
            if (glm::length(n) > 1e-9f) EXPECT_EQ(std::copysign(1.0f, n.y), upSign) << "v " << v << " t " << t;
        }
        counts.push_back(m.vertices.size());
        EXPECT_EQ(buildVomitStainMesh(v).vertices.back().position, m.vertices.back().position); // deterministic
    }
    // Vertex 5 is compared to show that different variants give different shapes, not just
    // different splash counts.
    EXPECT_NE(buildVomitStainMesh(0).vertices[5].position, buildVomitStainMesh(1).vertices[5].position);
    // stainHash maps any input into [0, 1]; an input of 0 gives exactly 0.
    EXPECT_EQ(stainHash(0), 0.0f);
    EXPECT_GE(stainHash(0x12345678u), 0.0f);
    EXPECT_LE(stainHash(0x12345678u), 1.0f);
}

// [SECTION] Sector outlines

management::Sector sector(float minX, float minZ, float maxX, float maxZ, uint8_t colour = 0) {
    management::Sector s;
    s.minX = minX, s.minZ = minZ, s.maxX = maxX, s.maxZ = maxZ, s.colour = colour;
    return s;
}

TEST(SectorHash, CoversRectanglesToTenthsAndColoursButNotNames) {
    // The empty-list hash is a fixed non-zero value, so the markers object, which starts at 0,
    // builds once even when its first sector list is empty.
    EXPECT_EQ(sectorListHash({}), 0x14650fb0739d0383ull);
    const std::vector<management::Sector> base = {sector(10, 12, 20, 30, 2)};
    std::vector<management::Sector> renamed = base;
    renamed[0].name = "Norte";
    EXPECT_EQ(sectorListHash(renamed), sectorListHash(base));
    std::vector<management::Sector> nudged = base;
    // maxX 20 becomes 20.04, which still rounds to 20.0 at tenths, while the +0.2 change below
    // does not.
    nudged[0].maxX += 0.04f;
    EXPECT_EQ(sectorListHash(nudged), sectorListHash(base));
    for (auto change : {+[](management::Sector& s) { s.minX += 0.2f; }, +[](management::Sector& s) { s.colour = 3; },
                        +[](management::Sector& s) { std::swap(s.minX, s.minZ); }}) {
        std::vector<management::Sector> other = base;
        change(other[0]);
        EXPECT_NE(sectorListHash(other), sectorListHash(base));
    }
    // A repeated sector counts again, so duplicates change the hash.
    EXPECT_NE(sectorListHash({base[0], base[0]}), sectorListHash(base));
}

TEST(SectorOutline, EdgesSplitIntoPiecesOnTheGroundWithFourPosts) {
    // A 33 by 33 grid rising 0.25 m per metre along x, so the strips must follow a slope.
    terrain::TerrainGrid grid(33, 1.0f);
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i) grid.setHeight(i, j, 0.25f * float(i)); // a slope rising along x

    render::MeshData posts;
    // A box the size of one post, used only to count the vertices and indices that the four posts
    // add.
    render::addBox(posts, glm::vec3(0.0f), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.18f, 1.0f, 0.18f}, 1.0f, 0.02f);
    struct Case { management::Sector s; size_t pieces; };
    // 10 m -> 4 pieces, 2 m -> 1, 12.4 m -> 4; a point-sized sector still has 4.
    for (const Case c : {Case{sector(4, 4, 14, 6), 4 + 1 + 4 + 1}, Case{sector(4, 4, 16.4f, 6), 4 + 1 + 4 + 1},
                         Case{sector(5, 5, 5, 5), 4}}) {
        render::MeshData mesh;
        buildSectorOutline(mesh, c.s, grid, 0.08f);
        // Each piece is one quad of 4 vertices and 6 indices, and all strips come before the four
        // post boxes.
        ASSERT_EQ(mesh.vertices.size(), c.pieces * 4 + 4 * posts.vertices.size());
        EXPECT_EQ(mesh.indices.size(), c.pieces * 6 + 4 * posts.indices.size());
        for (size_t i = 0; i < c.pieces * 4; ++i) {
            const render::Vertex& v = mesh.vertices[i];
            // Each strip vertex takes the ground height at its own x and z plus the 0.08 lift, so
            // long edges bend with the terrain.
            EXPECT_NEAR(v.position.y, grid.heightAt(v.position.x, v.position.z) + 0.08f, 1e-5f);
            EXPECT_GE(v.normal.y, 0.0f);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
        }
        // Strips face upward with the winding of the post tops.
        for (size_t t = 0; t < c.pieces * 6; t += 3) {
            const glm::vec3 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
                            d = mesh.vertices[mesh.indices[t + 2]].position;
            const glm::vec3 n = glm::cross(b - a, d - a);
            if (glm::length(n) > 1e-9f) EXPECT_EQ(std::copysign(1.0f, n.y), boxTopSign());
        }
    }
    // A rectangle from a damaged file stays a bounded mesh.
    render::MeshData huge;
    // Each edge is capped at 2048 pieces, so a rectangle of about 1e12 m still ends between the
    // capped strip count and that count plus the posts.
    buildSectorOutline(huge, sector(-1e12f, 0, 1e12f, 1e12f), grid, 0.08f);
    EXPECT_GE(huge.vertices.size(), 4 * 2048 * 4u);
    EXPECT_LE(huge.vertices.size(), 4 * 2048 * 4 + 4 * posts.vertices.size());
    // Outside the grid the ground counts as 0, not as the edge's height.
    render::MeshData outside;
    // x from 40 to 50 lies past the 33-point grid; the 10 pieces give 40 strip vertices, each at
    // ground 0 plus 0.08.
    buildSectorOutline(outside, sector(40, 4, 50, 6), grid, 0.08f);
    for (size_t i = 0; i < 40; ++i) EXPECT_NEAR(outside.vertices[i].position.y, 0.08f, 1e-6f);
}

TEST_F(Markers, SectorMeshesRebuildOnlyWhenTheListChanges) {
    terrain::TerrainGrid grid(65, 1.0f);
    const uint64_t baseMeshes = renderer.liveMeshCount();

    std::vector<management::Sector> sectors;
    // An empty list still stores the empty-list hash, builds no meshes and queues no draws.
    markers.drawSectors(sectors, grid, std::nullopt, std::nullopt);
    EXPECT_EQ(markers.sectorHash, 0x14650fb0739d0383ull);
    EXPECT_TRUE(markers.sectorMeshes.empty());
    EXPECT_TRUE(renderer.singleDraws.empty());

    sectors = {sector(2, 2, 12, 12, 1), sector(20, 20, 30, 24, 7)};
    // The third argument picks the highlighted sector: index 1 glows at 1.8 times its colour, the
    // others at 0.55; colour 7 wraps to palette entry 7 mod 6 = 1.
    markers.drawSectors(sectors, grid, 1u, std::nullopt);
    ASSERT_EQ(markers.sectorMeshes.size(), 2u);
    EXPECT_EQ(renderer.liveMeshCount(), baseMeshes + 2);
    ASSERT_EQ(renderer.singleDraws.size(), 2u);
    const glm::vec3 c1 = management::sectorPalette[1], c7 = management::sectorPalette[7 % 6];
    EXPECT_EQ(renderer.singleDraws[0].material.colour, glm::vec4(c1, 1.0f));
    EXPECT_EQ(renderer.singleDraws[0].material.emissive, c1 * 0.55f);
    EXPECT_EQ(renderer.singleDraws[1].material.emissive, c7 * 1.8f);
    const auto built = markers.sectorMeshes;

    // Same rectangles and colours after a delete and re-add, and raised
    // ground underneath: nothing is rebuilt.
    sectors.erase(sectors.begin());
    sectors.push_back(sector(2, 2, 12, 12, 1));
    std::swap(sectors[0], sectors[1]);
    sectors[0].name = "Otro nombre";
    grid.setHeight(5, 2, 3.0f);
    markers.drawSectors(sectors, grid, std::nullopt, std::nullopt);
    EXPECT_EQ(markers.sectorMeshes, built);

    // Dropping a sector changes the hash, so the outlines are rebuilt and the old meshes are given
    // back, leaving one live outline.
    sectors.pop_back();
    markers.drawSectors(sectors, grid, std::nullopt, std::nullopt);
    ASSERT_EQ(markers.sectorMeshes.size(), 1u);
    EXPECT_EQ(renderer.liveMeshCount(), baseMeshes + 1);
}

TEST_F(Markers, PreviewFollowsTheDraggedRectangleWhicheverWayItWasDragged) {
    terrain::TerrainGrid grid(65, 1.0f);
    const uint64_t baseMeshes = renderer.liveMeshCount();
    // The preview rectangle is two dragged corners (x, z, x, z) and is drawn in a fixed pale
    // yellow.
    markers.drawSectors({}, grid, std::nullopt, glm::vec4(4, 4, 14, 9));
    ASSERT_TRUE(markers.previewMesh);
    const render::MeshHandle first = markers.previewMesh;
    const uint64_t hash = markers.previewHash;
    ASSERT_EQ(renderer.singleDraws.size(), 1u);
    EXPECT_EQ(renderer.singleDraws[0].material.colour, glm::vec4(0.95f, 0.92f, 0.35f, 1.0f));

    // The corners are ordered before hashing, so a drag in reverse matches the same hash and
    // reuses the mesh.
    markers.drawSectors({}, grid, std::nullopt, glm::vec4(14, 9, 4, 4)); // dragged the other way
    EXPECT_EQ(markers.previewHash, hash);
    EXPECT_EQ(markers.previewMesh, first);

    markers.drawSectors({}, grid, std::nullopt, std::nullopt); // no drag: kept, not drawn
    EXPECT_EQ(markers.previewMesh, first);
    // Single draws pile up across calls here, so two draws after three calls shows that the third
    // call queued nothing.
    EXPECT_EQ(renderer.singleDraws.size(), 2u);

    markers.drawSectors({}, grid, std::nullopt, glm::vec4(4, 4, 20, 9));
    EXPECT_NE(markers.previewHash, hash);
    EXPECT_EQ(renderer.liveMeshCount(), baseMeshes + 1); // the old preview was given back
}

TEST(ParkMarkerRendererLife, GivesBackEveryMeshItMade) {
    test::RendererOnFake fake;
    const uint64_t before = fake.renderer->liveMeshCount();
    {
        ParkMarkerRenderer markers(*fake.renderer);
        // The constructor builds ten fixed meshes up front.
        EXPECT_EQ(fake.renderer->liveMeshCount(), before + 10);
        EXPECT_EQ(markers.sectorHash, 0u);
        EXPECT_EQ(markers.previewHash, 0u);
        terrain::TerrainGrid grid(17, 1.0f);
        markers.drawSectors({sector(1, 1, 5, 5)}, grid, std::nullopt, glm::vec4(2, 2, 8, 8));
        // One sector outline plus the preview add two more.
        EXPECT_EQ(fake.renderer->liveMeshCount(), before + 12);
    }
    EXPECT_EQ(fake.renderer->liveMeshCount(), before);
}

} // namespace
} // namespace zlvr
