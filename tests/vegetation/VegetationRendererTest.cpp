/*
 * Checks VegetationRenderer on a fake renderer and device, with no GPU. A Rig builds the renderer
 * over flat, all-grass terrain and empty park stores. Its frame() empties the renderer's draw and
 * instance queues before calling draw, so queued() and drawOf() see only that frame's output. The
 * tests cover: resources released on destruction, near, far or no parts chosen by distance, view
 * culling, part materials and shadows, grass scatter rules, the ground-cover test, and how the
 * grass cell cache fills and is rebuilt. scatterGrass and isGroundCovered are also called
 * directly, without drawing.
 */
#include "vegetation/VegetationRenderer.h"

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "paths/PathNetwork.h"
#include "support/RendererFixture.h"
#include "terrain/TerrainGrid.h"
#include "vegetation/PlantStore.h"

#include "water/WaterParkStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace zlvr::vegetation {
namespace {

// A 256 m square of flat, pure-grass terrain with the park's other stores.
struct Rig {
    Rig() : veg(std::make_unique<VegetationRenderer>(*gpu.renderer, plants, terrain, paths, objects, catalog)) {}

    // Plants queued this frame (instances) for one uploaded mesh.
    uint32_t queued(render::MeshHandle mesh) const {
        // Adds up instanceCount over every draw of the mesh, so several draws of one part count
        // together. A mesh that was not queued gives 0.
        uint32_t n = 0;
        for (const render::InstancedDraw& d : gpu.renderer->instancedDraws)
            if (d.mesh == mesh) n += d.instanceCount;
        return n;
    }
    const render::InstancedDraw* drawOf(render::MeshHandle mesh) const {
        // Returns the first draw of the mesh, or nullptr. Tests dereference the result directly
        // only where they expect that mesh to be queued.
        for (const render::InstancedDraw& d : gpu.renderer->instancedDraws)
            if (d.mesh == mesh) return &d;
        return nullptr;
    }
    // Draws one frame and leaves its queue for inspection; the previous frame's queue is dropped.
    void frame(const render::CameraView& view, float aspect = 16.0f / 9.0f) {
        // Clearing instances as well keeps each draw's firstInstance pointing into this frame's
        // instances only.
        gpu.renderer->instancedDraws.clear();
        gpu.renderer->instances.clear();
        veg->draw(view, aspect);
    }
    uint32_t add(uint8_t species, glm::vec3 at, float scale = 1.0f) {
        PlantInstance p;
        p.species = species;
        p.x = at.x;
        p.y = at.y;
        p.z = at.z;
        p.scale = scale;
        p.seed = 5;
        return plants.add(p);
    }

    test::RendererOnFake gpu;
    PlantStore plants{1024.0f};
    terrain::TerrainGrid terrain{257, 1.0f};
    paths::PathNetwork paths;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    std::unique_ptr<VegetationRenderer> veg;
};

// Looking along +x from (500, 0, 500), level with the plants' bases.
render::CameraView lookingEast() {
    // The eye sits at height 0 and looks along +x. A plant at (500 + d, 0, 500) is therefore
    // exactly d metres ahead on the view axis.
    render::CameraView v;
    v.eye = {500.0f, 0.0f, 500.0f};
    v.target = {600.0f, 0.0f, 500.0f};
    return v;
}

TEST(VegetationRenderer, UploadsTexturesAndMeshesAndReleasesThemAll) {
    test::RendererOnFake gpu;
    PlantStore plants;
    terrain::TerrainGrid terrain(17, 1.0f);
    paths::PathNetwork paths;
    buildings::PlacedObjectStore objects;
    buildings::PieceCatalog catalog;
    // Baselines are taken before veg exists. The differences then measure only its own meshes and
    // device objects, and equality after the block shows it released them all.
    const uint64_t objectsBefore = gpu.device.liveObjects();
    const uint64_t meshesBefore = gpu.renderer->liveMeshCount();
    {
        VegetationRenderer veg(*gpu.renderer, plants, terrain, paths, objects, catalog);
        // 15 species parts (near and far) and the two tufts.
        EXPECT_EQ(gpu.renderer->liveMeshCount() - meshesBefore, 17u);
        // A 128-pixel texture with a full mip chain has log2(128) + 1 = 8 levels. uploads == 1
        // means each texture's data was sent once.
        for (Handle<rhi::TextureTag> t : veg.foliageTextures) {
            const rhi::FakeDevice::Texture* tex = gpu.device.texture(t);
            ASSERT_NE(tex, nullptr);
            EXPECT_EQ(tex->name, "Vegetación");
            EXPECT_EQ(tex->desc.width, 128u);
            EXPECT_EQ(tex->desc.mipLevels, 8u);
            EXPECT_EQ(tex->desc.format, rhi::Format::RGBA8Srgb);
            EXPECT_EQ(tex->uploads, 1u);
        }
        // Species are indexed 0..6. Species 2 has no far parts, which agrees with the "palmera
        // nunca cambia" case at 500 m below.
        EXPECT_EQ(veg.species.size(), 7u);
        EXPECT_EQ(veg.nearDraws[0].size(), 2u);
        EXPECT_EQ(veg.farDraws[0].size(), 2u);
        EXPECT_TRUE(veg.farDraws[2].empty());
        EXPECT_EQ(veg.nearInstances[4].size(), 2u);
    }
    EXPECT_EQ(gpu.renderer->liveMeshCount(), meshesBefore);
    EXPECT_EQ(gpu.device.liveObjects(), objectsBefore);
}

TEST(VegetationRenderer, DistanceChoosesNearFarOrNothing) {
    struct Case {
        const char* what;
        uint8_t species;
        float distance;
        float distanceScale;
        int expect; // 0 not drawn, 1 near parts, 2 far parts
    };
    // The cases fix the rules. The oak switches to far parts between 75 and 85 m, and
    // distanceScale 2 does not move that switch. Species 3 is culled between 349 and 351 m, but is
    // still drawn at 600 m with scale 2. Species 4 stops just past 150 m, and with scale 0.5 just
    // past 75 m, so the cull distance scales with distanceScale.
    const Case cases[] = {
        {"roble cerca", 0, 75.0f, 1.0f, 1},
        {"roble a 85 m pasa a lejano", 0, 85.0f, 1.0f, 2},
        {"el LOD no se escala", 0, 85.0f, 2.0f, 2},
        {"roble lejano a 899 m", 0, 899.0f, 1.0f, 2},
        {"palmera nunca cambia", 2, 500.0f, 1.0f, 1},
        {"arbusto a 349 m", 3, 349.0f, 1.0f, 1},
        {"arbusto a 351 m", 3, 351.0f, 1.0f, 0},
        {"arbusto con escala 2", 3, 600.0f, 2.0f, 1},
        {"flores justo al límite", 4, 150.0f, 1.0f, 1},
        {"flores un poco más allá", 4, 150.02f, 1.0f, 0},
        {"flores con escala 0.5", 4, 75.02f, 0.5f, 0},
        {"hierba a 54 m", 6, 54.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Rig for each case, so no queue or cache state carries over between cases.
        Rig rig;
        // Grass is off so that only the single plant can be queued.
        rig.veg->grassOn = 0;
        rig.veg->distanceScale = c.distanceScale;
        rig.add(c.species, {500.0f + c.distance, 0.0f, 500.0f});
        rig.frame(lookingEast());
        EXPECT_EQ(rig.veg->plantsDrawn, c.expect == 0 ? 0u : 1u);
        // Near parts are queued exactly once only when expect is 1, and far parts only when it is
        // 2. With expect 0, neither is queued.
        for (const SpeciesDraw& d : rig.veg->nearDraws[c.species]) EXPECT_EQ(rig.queued(d.mesh), c.expect == 1 ? 1u : 0u);
        for (const SpeciesDraw& d : rig.veg->farDraws[c.species]) EXPECT_EQ(rig.queued(d.mesh), c.expect == 2 ? 1u : 0u);
    }
}

TEST(VegetationRenderer, PlantsOutsideTheViewAreSkipped) {
    Rig rig;
    rig.veg->grassOn = 0;
    // Of the four oaks, only the one at z = 503 and the sunk one at x = 530 are expected to pass.
    // The side one is 60 m off-axis at only 20 m ahead.
    rig.add(0, {450.0f, 0.0f, 500.0f});  // behind the eye
    rig.add(0, {520.0f, 0.0f, 440.0f});  // far off to the side
    rig.add(0, {520.0f, 0.0f, 503.0f});  // in view
    // A tall oak whose base is below the view still shows its crown.
    rig.add(0, {530.0f, -9.0f, 500.0f});
    rig.frame(lookingEast());
    EXPECT_EQ(rig.veg->plantsDrawn, 2u);
    // A plant in view but in a store cell beyond the reach is not even visited.
    Rig far;
    far.veg->grassOn = 0;
    far.veg->distanceScale = 0.3f; // reach 270 m, oak cull 270 m
    far.add(0, {500.0f + 300.0f, 0.0f, 500.0f});
    far.frame(lookingEast());
    EXPECT_EQ(far.veg->plantsDrawn, 0u);
}

TEST(VegetationRenderer, MaterialsShadowsAndInstancesFollowThePart) {
    Rig rig;
    rig.veg->grassOn = 0;
    rig.veg->wind = 2.0f;
    rig.add(4, {520.0f, 0.0f, 500.0f});        // flowers
    rig.add(6, {520.0f, 0.0f, 502.0f});        // grass clump
    rig.add(5, {520.0f, 0.0f, 498.0f}, 1.5f);  // rock
    rig.add(1, {600.0f, 0.0f, 500.0f});        // pine, far parts
    rig.frame(lookingEast());
    ASSERT_EQ(rig.veg->plantsDrawn, 4u);
    // Flower parts cast no shadow. The grass clump's first part and every far part of the pine do.
    for (const SpeciesDraw& d : rig.veg->nearDraws[4]) EXPECT_FALSE(rig.drawOf(d.mesh)->castsShadow);
    EXPECT_TRUE(rig.drawOf(rig.veg->nearDraws[6][0].mesh)->castsShadow);
    for (const SpeciesDraw& d : rig.veg->farDraws[1]) EXPECT_TRUE(rig.drawOf(d.mesh)->castsShadow);

    const render::InstancedDraw* petals = rig.drawOf(rig.veg->nearDraws[4][1].mesh);
    // shaderParam carries a float's bits inside a uint32, so it is read back with bit_cast. The
    // rock's value is the bits of 0.0, so it gets no sway.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(petals->material.shaderParam), 0.5f * 2.0f);
    EXPECT_EQ(petals->material.colourTexture, rig.veg->foliageTextures[4]);
    EXPECT_FLOAT_EQ(petals->material.roughness, 0.75f);
    const render::InstancedDraw* rock = rig.drawOf(rig.veg->nearDraws[5][0].mesh);
    EXPECT_EQ(rock->material.shaderParam, std::bit_cast<uint32_t>(0.0f));
    EXPECT_FLOAT_EQ(rock->material.roughness, 0.85f);
    EXPECT_EQ(rock->material.colourTexture, rig.veg->foliageTextures[6]);

    // firstInstance indexes the renderer's shared instance list. Column 3 is the translation,
    // column 0's length is the plant's 1.5 scale, and params.xyz holds the tint.
    const render::InstanceData& rockInstance = rig.gpu.renderer->instances[rock->firstInstance];
    EXPECT_EQ(glm::vec3(rockInstance.model[3]), glm::vec3(520.0f, 0.0f, 498.0f));
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(rockInstance.model[0])), 1.5f);
    EXPECT_EQ(glm::vec3(rockInstance.params), plantTint(5, 5));
}

TEST(VegetationRenderer, WithGrassOffOnlyPlantsAreQueued) {
    Rig rig;
    rig.veg->grassOn = 0;
    rig.add(3, {120.0f, 0.0f, 128.0f});
    render::CameraView v;
    v.eye = {100.0f, 3.0f, 128.0f};
    v.target = {128.0f, 0.0f, 128.0f};
    rig.frame(v);
    EXPECT_EQ(rig.veg->plantsDrawn, 1u);
    EXPECT_EQ(rig.veg->grassDrawn, 0u);
    EXPECT_EQ(rig.drawOf(rig.veg->grassNearMesh), nullptr);
    EXPECT_EQ(rig.drawOf(rig.veg->grassFarMesh), nullptr);
    // No grass cells exist, so the cache is neither built nor kept while grass is off.
    EXPECT_TRUE(rig.veg->grassCells.empty());
}

// [Grass scatter] -----------------------------------------------------------

TEST(GrassScatter, DensitySetsTheCandidateGrid) {
    struct Case { float density; size_t perAxis; };
    // Candidates per axis for each density: 1.0 gives 24 (576 a cell) and 3.0 gives 41. Both 0.01
    // and 0.05 give 5, so low densities bottom out at 5 per axis.
    for (const Case& c : {Case{1.0f, 24}, Case{0.01f, 5}, Case{0.05f, 5}, Case{3.0f, 41}}) {
        Rig rig;
        rig.veg->grassDensity = c.density;
        GrassCell cell;
        // Cell (5, 7) spans x 40..48 and z 56..64, as the bounds checked below show, so cells are
        // 8 m squares.
        rig.veg->scatterGrass(5, 7, cell);
        EXPECT_EQ(cell.nearList.size(), c.perAxis * c.perAxis) << c.density;
    }
    Rig rig;
    GrassCell cell;
    rig.veg->scatterGrass(5, 7, cell);
    // Every fourth candidate (by i + 3 r) also goes to the far list, widened.
    EXPECT_EQ(cell.farList.size(), 144u);
    for (const render::InstanceData& t : cell.nearList) {
        const glm::vec3 at(t.model[3]);
        EXPECT_GE(at.x, 40.0f);
        EXPECT_LT(at.x, 48.0f);
        EXPECT_GE(at.z, 56.0f);
        EXPECT_LT(at.z, 64.0f);
        // Tufts sit 1 cm below the flat ground at height 0.
        EXPECT_FLOAT_EQ(at.y, -0.01f);
        const float s = glm::length(glm::vec3(t.model[1]));
        EXPECT_GE(s, 0.8f - 1e-5f);
        EXPECT_LE(s, 1.25f + 1e-5f);
    }
    const render::InstanceData& first = cell.nearList[0];
    const render::InstanceData& wide = cell.farList[0];
    // The far copy of candidate 0 is 1.5 times as wide in column 0 but keeps the same height
    // column.
    EXPECT_FLOAT_EQ(glm::length(glm::vec3(wide.model[0])), 1.5f * glm::length(glm::vec3(first.model[0])));
    EXPECT_EQ(wide.model[1], first.model[1]);
    // Scattering is a pure function of the cell.
    GrassCell again;
    rig.veg->scatterGrass(5, 7, again);
    ASSERT_EQ(again.nearList.size(), cell.nearList.size());
    EXPECT_EQ(again.nearList[100].model, cell.nearList[100].model);
}

TEST(GrassScatter, GroundDecidesWhereGrassGrows) {
    // Builds a fresh rig, shapes its terrain, scatters one cell and returns the number of near
    // tufts.
    const auto tuftsWith = [](auto&& shapeTerrain, int32_t cx, int32_t cz) {
        Rig rig;
        shapeTerrain(rig.terrain);
        GrassCell cell;
        rig.veg->scatterGrass(cx, cz, cell);
        return cell.nearList.size();
    };
    // Writes the first two splat channels of every sample (4 bytes a sample) so that they sum to
    // 255. A grass weight of 150 keeps all 576 tufts and 149 keeps none, so the cut-off lies
    // between them.
    const auto weight = [](uint8_t grass) {
        return [grass](terrain::TerrainGrid& t) {
            std::vector<uint8_t>& s = t.splatForWrite();
            for (size_t i = 0; i < s.size(); i += 4) {
                s[i] = grass;
                s[i + 1] = uint8_t(255 - grass);
            }
        };
    };
    EXPECT_EQ(tuftsWith(weight(150), 3, 3), 576u);
    EXPECT_EQ(tuftsWith(weight(149), 3, 3), 0u);
    // A 45-degree slope (normal y 0.71) is too steep; a gentle one is not.
    const auto slope = [](float rise) {
        return [rise](terrain::TerrainGrid& t) {
            std::vector<float>& h = t.heightsForWrite();
            for (uint32_t j = 0; j < t.size; ++j)
                for (uint32_t i = 0; i < t.size; ++i) h[size_t(j) * t.size + i] = rise * float(i);
        };
    };
    EXPECT_EQ(tuftsWith(slope(1.0f), 3, 3), 0u);
    EXPECT_EQ(tuftsWith(slope(0.3f), 3, 3), 576u);
    // Off the terrain: nothing before the origin, nothing beyond the far edge (256 m).
    const auto flat = [](terrain::TerrainGrid&) {};
    // Cell −1 covers x −8..0 and cell 32 covers x 256..264, both off the 256 m terrain. Cell 31,
    // at x 248..256, keeps all its tufts.
    EXPECT_EQ(tuftsWith(flat, -1, 3), 0u);
    EXPECT_EQ(tuftsWith(flat, 32, 3), 0u);
    EXPECT_EQ(tuftsWith(flat, 31, 3), 576u);
}

TEST(GrassScatter, QueueFootprintsKeepGrassOut) {
    Rig rig;
    // A counter-clockwise quad over the cell's west half.
    rig.veg->setRideFootprints({{40.0f, 56.0f}, {44.0f, 56.0f}, {44.0f, 64.0f}, {40.0f, 64.0f}}, 9);
    GrassCell cell;
    rig.veg->scatterGrass(5, 7, cell);
    EXPECT_GT(cell.nearList.size(), 200u);
    EXPECT_LT(cell.nearList.size(), 576u - 200u);
    for (const render::InstanceData& t : cell.nearList) EXPECT_GT(t.model[3].x, 44.0f);
}

TEST(GrassScatter, PathsKeepGrassOffTheirSurface) {
    Rig rig;
    // A path strip along z = 58..60 through cell (5, 7), as its walk surface would hold it.
    rig.veg->walkSurface.addTriangle(glm::vec3(30, 0, 58), glm::vec3(30, 0, 60), glm::vec3(60, 0, 58));
    rig.veg->walkSurface.addTriangle(glm::vec3(60, 0, 58), glm::vec3(30, 0, 60), glm::vec3(60, 0, 60));
    GrassCell withoutSegment;
    rig.veg->scatterGrass(5, 7, withoutSegment);
    // The cover test only runs where the network has a segment near the cell.
    EXPECT_EQ(withoutSegment.nearList.size(), 576u);

    // One segment runs along z = 59 through the cell. Its presence is what turns the walk-surface
    // check on.
    rig.paths.nodes = {{{30.0f, 0.0f, 59.0f}}, {{60.0f, 0.0f, 59.0f}}};
    rig.paths.segments = {{0, 1, 2.0f, 0, 1}};
    GrassCell cell;
    rig.veg->scatterGrass(5, 7, cell);
    EXPECT_LT(cell.nearList.size(), 576u);
    for (const render::InstanceData& t : cell.nearList) {
        const float z = t.model[3].z;
        // Survivors stay more than 0.35 m from either edge of the strip, a margin around the
        // surface itself.
        EXPECT_TRUE(z < 58.0f - 0.35f || z > 60.0f + 0.35f) << z;
    }
}

// Declared here because WaterKeepsGrassOut uses it before its definition.
render::CameraView overTheGrass();

TEST(GrassScatter, WaterKeepsGrassOut) {
    Rig rig;
    water::WaterParkStore store;
    // A pool centred at (42, 60), a fountain centred at (46.5, 60) and a river 1 m wide along z =
    // 63 all lie inside cell (5, 7).
    store.addPool(water::Pool{42.0f, 60.0f, 4.0f, 6.0f, 0.0f, 1.0f, 0.3f, 1});
    store.addFountain(water::Fountain{46.5f, 0.0f, 60.0f, 3.0f, 1});
    water::River river;
    river.points = {{40.0f, 0.0f, 63.0f}, {48.0f, 0.0f, 63.0f}};
    river.width = 1.0f;
    river.depth = 0.5f;
    store.addRiver(river);
    rig.veg->setWater(&store);
    GrassCell empty;
    rig.veg->draw(overTheGrass(), 16.0f / 9.0f);  // builds the river lines
    rig.veg->scatterGrass(5, 7, empty);
    EXPECT_GT(empty.nearList.size(), 100u);
    EXPECT_LT(empty.nearList.size(), 576u);
    for (const render::InstanceData& t : empty.nearList) {
        const glm::vec2 p(t.model[3].x, t.model[3].z);
        EXPECT_FALSE(store.poolAt(p).has_value()) << p.x << " " << p.y;
        // Tufts keep more than 1.75 m from the fountain's centre. For the river, the 0.5 m limit
        // is half its 1 m width.
        EXPECT_GT(glm::distance(p, glm::vec2(46.5f, 60.0f)), 1.75f) << "fountain basin";
        EXPECT_GT(std::fabs(p.y - 63.0f), 0.5f) << "river";
    }

    // Removing the water lets the grass back at the next draw.
    store.pools[0].alive = 0;
    store.fountains[0].alive = 0;
    store.rivers[0].alive = 0;
    ++store.revision;
    rig.veg->draw(overTheGrass(), 16.0f / 9.0f);
    GrassCell dry;
    rig.veg->scatterGrass(5, 7, dry);
    EXPECT_EQ(dry.nearList.size(), 576u);
}

TEST(GroundCover, QuadsPathsAndEdges) {
    Rig rig;
    // The same square in both windings. A point on an edge is covered for the counter-clockwise
    // quad but not for the clockwise one, so winding matters only on the boundary.
    const std::vector<glm::vec2> ccw{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<glm::vec2> cw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case {
        const char* what;
        const std::vector<glm::vec2>* quad;
        glm::vec2 p;
        bool covered;
    };
    const Case cases[] = {
        {"dentro", &ccw, {5, 5}, true},
        {"dentro, sentido horario", &cw, {5, 5}, true},
        {"fuera", &ccw, {11, 5}, false},
        {"en el borde, lado >= 0", &ccw, {5, 0}, true},
        {"en el borde, los demás < 0", &cw, {5, 0}, false},
    };
    for (const Case& c : cases) {
        rig.veg->setRideFootprints(*c.quad, 1);
        EXPECT_EQ(rig.veg->isGroundCovered(c.p, 0.2f), c.covered) << c.what;
    }
    // An incomplete group of corners is no quad.
    rig.veg->setRideFootprints({{0, 0}, {10, 0}, {10, 10}}, 2);
    EXPECT_FALSE(rig.veg->isGroundCovered({5, 5}, 0.2f));

    // Paths: the point or one of four probes margin + 0.15 m away lies on the surface.
    rig.veg->setRideFootprints({}, 3);
    // This triangle covers x, z ≥ 0 with x + z ≤ 10. With margin 0.2 the probes reach 0.35 m: from
    // x = −0.3 one lands at +0.05, on the surface, while from −0.4 it lands at −0.05, off it. With
    // margin 0.8 the reach is 0.95, so x = −0.9 is covered.
    rig.veg->walkSurface.addTriangle(glm::vec3(0, 5, 0), glm::vec3(0, 5, 10), glm::vec3(10, 5, 0));
    EXPECT_TRUE(rig.veg->isGroundCovered({2, 2}, 0.2f));
    EXPECT_TRUE(rig.veg->isGroundCovered({-0.3f, 2}, 0.2f));
    EXPECT_FALSE(rig.veg->isGroundCovered({-0.4f, 2}, 0.2f));
    EXPECT_TRUE(rig.veg->isGroundCovered({-0.9f, 2}, 0.8f));
}

// [Grass cache and drawing] -------------------------------------------------

render::CameraView overTheGrass() {
    // The eye is 12 m up and 20 m toward +z from the centre of the 256 m terrain.
    render::CameraView v;
    v.target = {128.0f, 0.0f, 128.0f};
    v.eye = {128.0f, 12.0f, 148.0f};
    return v;
}

TEST(GrassCache, FillsSixteenCellsAFrameAndRebuildsOnChange) {
    Rig rig;
    const render::CameraView v = overTheGrass();
    rig.frame(v);
    EXPECT_EQ(rig.veg->grassCells.size(), 16u);
    EXPECT_GT(rig.veg->grassDrawn, 0u);
    size_t last = 0;
    // Draws frames until the cell count stops growing, or 40 frames pass. The first frame alone
    // adds exactly 16 cells.
    for (int i = 0; i < 40 && rig.veg->grassCells.size() != last; ++i) {
        last = rig.veg->grassCells.size();
        rig.frame(v);
    }
    const size_t full = rig.veg->grassCells.size();
    ASSERT_GT(full, 16u);
    const uint32_t steady = rig.veg->grassDrawn;
    rig.frame(v);
    EXPECT_EQ(rig.veg->grassDrawn, steady);
    // Once the cache is full, the grass count stays fixed from frame to frame and equals the near
    // and far tuft instances actually queued.
    EXPECT_EQ(rig.queued(rig.veg->grassNearMesh) + rig.queued(rig.veg->grassFarMesh), steady);
    const render::InstancedDraw* tufts = rig.drawOf(rig.veg->grassNearMesh);
    ASSERT_NE(tufts, nullptr);
    EXPECT_FALSE(tufts->castsShadow);
    EXPECT_EQ(tufts->material.colourTexture, rig.veg->foliageTextures[7]);
    EXPECT_FLOAT_EQ(tufts->material.roughness, 0.9f);

    // Any input change empties the cache; the next frame rebuilds at most 16 cells.
    const std::vector<std::function<void()>> changes{
        [&] { rig.paths.revision += 1; },
        [&] { rig.objects.revision += 1; },
        [&] { rig.terrain.setHeight(3, 3, 0.0f); },
        [&] { rig.veg->setRideFootprints({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 77); },
        // The density is baked into the cells: the panel's slider must take effect.
        [&] { rig.veg->grassDensity = 0.8f; },
    };
    // Each change empties the cache. The next frame leaves exactly 16 cells, and 40 more frames
    // bring it back to the full count.
    for (const auto& change : changes) {
        change();
        rig.frame(v);
        EXPECT_EQ(rig.veg->grassCells.size(), 16u);
        for (int i = 0; i < 40; ++i) rig.frame(v);
        EXPECT_EQ(rig.veg->grassCells.size(), full);
    }
    // 21 × 21 = 441 against 24 × 24 = 576, a ratio of about 0.77, which is below 0.8.
    EXPECT_LT(rig.veg->grassDrawn, steady * 0.8f); // 21 x 21 tufts a cell instead of 24 x 24
}

TEST(GrassCache, HighDistantCameraGetsNoGrass) {
    struct Case { float distance; bool grass; };
    // The eye is 60 m up. Pulled 200 m back it is about 209 m from the target and gets no grass;
    // at 150 m back it is about 162 m away and gets grass.
    for (const Case& c : {Case{200.0f, false}, Case{150.0f, true}}) {
        Rig rig;
        render::CameraView v;
        v.target = {128.0f, 0.0f, 128.0f};
        v.eye = {128.0f - c.distance, 60.0f, 128.0f};
        rig.frame(v);
        EXPECT_EQ(rig.veg->grassDrawn > 0, c.grass) << c.distance;
    }
}

TEST(GrassCache, NearTuftsCloseToTheEyeAndFadingAtTheRim) {
    Rig rig;
    const render::CameraView v = overTheGrass();
    for (int i = 0; i < 40; ++i) rig.frame(v);
    ASSERT_FALSE(rig.veg->grassNear.empty());
    ASSERT_FALSE(rig.veg->grassFar.empty());
    // Near tufts come from cells whose centre is within 23.6 m of the eye, and
    // those all lie well inside the fade start (0.7 x 55 m from the target).
    for (const render::InstanceData& t : rig.veg->grassNear) {
        // 5.7 m is about half an 8 m cell's diagonal (4√2 ≈ 5.66), allowing a tuft at a cell's
        // corner. Near tufts also keep equal width and height.
        EXPECT_LT(glm::distance(glm::vec2(t.model[3].x, t.model[3].z), glm::vec2(v.eye.x, v.eye.z)), 23.6f + 5.7f);
        EXPECT_NEAR(glm::length(glm::vec3(t.model[1])), glm::length(glm::vec3(t.model[0])), 1e-4f);
    }
    size_t shrunk = 0;
    for (const render::InstanceData& t : rig.veg->grassFar) {
        const float e = glm::distance(glm::vec2(t.model[3].x, t.model[3].z), glm::vec2(v.target.x, v.target.z));
        EXPECT_LE(e, 55.0f + 8.0f + 5.7f);
        if (glm::length(glm::vec3(t.model[1])) < glm::length(glm::vec3(t.model[0])) / 1.5f - 1e-4f) ++shrunk;
    }
    EXPECT_GT(shrunk, 0u);
}

} // namespace
} // namespace zlvr::vegetation
