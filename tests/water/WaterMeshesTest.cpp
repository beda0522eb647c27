/*
 * These tests check the water geometry builders and the WaterMeshes cache. The builder tests cover
 * pool grids and basins, yawed pools matched against store picking, fountain jets and basins,
 * river strips and the tile texture, asserting counts, bounds and that triangles wind with their
 * normals. The WaterMeshes tests run on a fake renderer and device. They check that draw()
 * rebuilds only when the store's revision changes, that solid parts go to the renderer while water
 * surfaces become WaterDrawItems, that previews are cached and rebuilt only when their shape
 * changes, and that every mesh and texture is released.
 */
#include "water/WaterMeshes.h"

#include "support/RendererFixture.h"
#include "water/WaterRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zlvr::water {
namespace {

// y component of (p1 - p0) x (p2 - p0): positive when the triangle faces up.
float upward(const render::MeshData& m, size_t t) {
    const glm::vec3 p0 = m.vertices[m.indices[t]].position;
    const glm::vec3 p1 = m.vertices[m.indices[t + 1]].position;
    const glm::vec3 p2 = m.vertices[m.indices[t + 2]].position;
    // Worked example: the corners (0,0,0), (0,0,1), (1,0,0) give (0,0,1) × (1,0,0) = (0,1,0), so y
    // is 1 and the triangle faces up. t must be the index of a triangle's first corner.
    return glm::cross(p1 - p0, p2 - p0).y;
}

// Every triangle winds counter-clockwise around the normals stored at its corners.
bool windsWithNormals(const render::MeshData& m) {
    // t + 2 < size stops before a trailing incomplete triangle, so no index past the end is read.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec3 p0 = m.vertices[m.indices[t]].position;
        const glm::vec3 n = glm::cross(m.vertices[m.indices[t + 1]].position - p0,
                                       m.vertices[m.indices[t + 2]].position - p0);
        // Triangles with near-zero area have no reliable facing and are skipped.
        if (glm::length(n) < 1e-8f) continue;
        for (size_t k = 0; k < 3; ++k)
            if (glm::dot(n, m.vertices[m.indices[t + k]].normal) <= 0.0f) return false;
    }
    return true;
}

TEST(WaterMeshBuilders, PoolWaterGridHasAboutOneCellPerMetre) {
    struct Case {
        float width, length;
        uint32_t cellsW, cellsL;
    };
    // The expected cell counts are the size rounded down, never below 2 and at most 1024. So 3.9
    // gives 3, 2.5 gives 2, 0 gives 2 and 3e9 gives 1024.
    const Case cases[] = {{3.9f, 80.0f, 3, 80}, {2.5f, 2.5f, 2, 2}, {10.0f, 16.0f, 10, 16}, {0.0f, 0.0f, 2, 2},
                          {3.0e9f, 4.0f, 1024, 4}}; // a damaged file's size: capped
    for (const Case& c : cases) {
        const Pool pool{5.0f, 7.0f, c.width, c.length, 3.0f, 1.5f, 0.0f, 1};
        const render::MeshData w = buildPoolMeshes(pool).water;
        // A grid of W by L cells has (W+1)(L+1) vertices and two triangles per cell. For 10 by 16
        // that is 187 vertices and 960 indices.
        EXPECT_EQ(w.vertices.size(), size_t(c.cellsW + 1) * (c.cellsL + 1)) << c.width;
        EXPECT_EQ(w.indices.size(), size_t(c.cellsW) * c.cellsL * 6) << c.width;
        for (size_t t = 0; t < w.indices.size(); t += 3) ASSERT_GE(upward(w, t), 0.0f);
        // The surface is centred on (5, 7) and sits at the fifth field's height. For a width of
        // 3.9, the minimum x is 5 - 1.95 = 3.05.
        EXPECT_FLOAT_EQ(w.boundsMin().x, 5.0f - c.width / 2);
        EXPECT_FLOAT_EQ(w.boundsMax().z, 7.0f + c.length / 2);
        EXPECT_FLOAT_EQ(w.boundsMax().y, 3.0f);
    }
}

TEST(WaterMeshBuilders, PoolTilesFaceIntoTheBasinAndRimFramesIt) {
    const Pool pool{0.0f, 0.0f, 6.0f, 8.0f, 2.0f, 1.5f, 0.0f, 1};
    const PoolMeshParts parts = buildPoolMeshesLocal(pool);
    // Twenty vertices form five quads of four: the floor and four walls.
    ASSERT_EQ(parts.tiles.vertices.size(), 20u);
    EXPECT_TRUE(windsWithNormals(parts.tiles));
    const glm::vec3 inside(0.0f, 1.0f, 0.0f);
    for (size_t q = 0; q < 5; ++q) {
        // The test reads each quad's normal from its first vertex and compares it with the
        // direction from the quad's centroid to a point inside the basin.
        const render::Vertex& v = parts.tiles.vertices[q * 4];
        glm::vec3 mid(0.0f);
        for (size_t k = 0; k < 4; ++k) mid += parts.tiles.vertices[q * 4 + k].position * 0.25f;
        EXPECT_GT(glm::dot(v.normal, inside - mid), 0.0f) << "cara " << q;
    }
    // Floor at the pool's floor, walls up to 0.12 m above the water.
    EXPECT_FLOAT_EQ(parts.tiles.boundsMin().y, 0.5f);
    EXPECT_FLOAT_EQ(parts.tiles.boundsMax().y, 2.12f);
    // Coping 0.45 m wide, its top 0.14 m above the water; skirt 0.5 m below the floor.
    EXPECT_FLOAT_EQ(parts.rim.boundsMin().x, -3.45f);
    EXPECT_FLOAT_EQ(parts.rim.boundsMax().z, 4.45f);
    EXPECT_NEAR(parts.rim.boundsMax().y, 2.14f, 1e-5f);
    EXPECT_NEAR(parts.rim.boundsMin().y, 0.0f, 1e-5f);
    EXPECT_TRUE(windsWithNormals(parts.rim));
}

TEST(WaterMeshBuilders, YawTurnsPoolMeshesOntoWhatPickingSees) {
    const Pool flat{10.0f, 20.0f, 6.0f, 14.0f, 2.0f, 1.5f, 0.0f, 1};
    const PoolMeshParts local = buildPoolMeshesLocal(flat);
    const PoolMeshParts same = buildPoolMeshes(flat);
    // With yaw 0, the world builder must give exactly the local positions, vertex for vertex.
    for (size_t k = 0; k < local.rim.vertices.size(); ++k)
        ASSERT_EQ(local.rim.vertices[k].position, same.rim.vertices[k].position);

    Pool turned = flat;
    turned.yaw = 0.001f;
    // Even a yaw of 0.001 must move the vertices, so the rotation is never skipped for small
    // angles.
    EXPECT_NE(buildPoolMeshes(turned).water.vertices[0].position, local.water.vertices[0].position);

    turned.yaw = 0.7f;
    WaterParkStore store;
    store.addPool(turned);
    const PoolMeshParts parts = buildPoolMeshes(turned);
    const glm::vec3 centre(10.0f, 0.0f, 20.0f);
    for (const render::Vertex& v : parts.water.vertices) {
        // Pulled 1 cm towards the centre, every water vertex lies in the picked area.
        const glm::vec3 p = centre + (v.position - centre) * 0.999f;
        // poolAt takes only x and z, so the height of the scaled point does not matter.
        EXPECT_TRUE(store.poolAt({p.x, p.z}).has_value()) << p.x << "," << p.z;
        EXPECT_NEAR(v.normal.y, 1.0f, 1e-6f);
    }
    // And the corners sit exactly on the pool's edges: pushed out, they are not picked.
    const render::Vertex& corner = parts.water.vertices.front();
    // Scaling by 1.01 moves the corner just outside the rotated rectangle, so picking must miss
    // it.
    const glm::vec3 out = centre + (corner.position - centre) * 1.01f;
    EXPECT_FALSE(store.poolAt({out.x, out.z}).has_value());
    EXPECT_TRUE(windsWithNormals(parts.tiles));
    EXPECT_TRUE(windsWithNormals(parts.rim));
}

TEST(WaterMeshBuilders, FountainJetClimbsThenOpensIntoAnUmbrella) {
    const FountainMeshParts f = buildFountainMeshes(3.0f);
    // The jet has 17 rings of 11 vertices. The 11th vertex repeats the first to close the seam,
    // which is checked at 246, and 16 bands of 10 quads give the index count.
    ASSERT_EQ(f.jet.vertices.size(), 17u * 11u);
    EXPECT_EQ(f.jet.indices.size(), 16u * 10u * 6u);
    // Top near 3.9 m (rings fall at b = 10/16, just past the peak at 0.6),
    // rim of the umbrella at 1.98 m and 1.26 m out.
    EXPECT_NEAR(f.jet.boundsMax().y, 3.9f, 0.01f);
    // Index 16 * 11 is the first vertex of the last ring, the umbrella's edge.
    const render::Vertex& rim = f.jet.vertices[16 * 11];
    EXPECT_NEAR(rim.position.y, 1.98f, 1e-5f);
    EXPECT_NEAR(rim.position.x, 1.26f, 1e-5f);
    EXPECT_NEAR(glm::distance(f.jet.vertices[0].position, f.jet.vertices[10].position), 0.0f, 1e-5f);
    // The column's triangles face outwards, like its normals.
    for (size_t t = 0; t < 9 * 10 * 6; t += 3) {
        const glm::vec3 p0 = f.jet.vertices[f.jet.indices[t]].position;
        const glm::vec3 n = glm::cross(f.jet.vertices[f.jet.indices[t + 1]].position - p0,
                                       f.jet.vertices[f.jet.indices[t + 2]].position - p0);
        ASSERT_GT(glm::dot(n, glm::vec3(p0.x, 0.0f, p0.z)), 0.0f) << t;
    }

    // The basin water is a 24-triangle disc with radius 1.5 for a size of 3.
    ASSERT_EQ(f.water.indices.size(), 24u * 3u);
    for (size_t t = 0; t < f.water.indices.size(); t += 3) EXPECT_GT(upward(f.water, t), 0.0f);
    EXPECT_NEAR(f.water.boundsMax().x, 1.5f, 1e-5f);

    // Twelve-sided wall on a circle of 1.6 m, 0.6 m high, on its floor slab.
    EXPECT_NEAR(f.basin.boundsMax().y, 0.9f, 1e-5f); // the pedestal
    EXPECT_NEAR(f.basin.boundsMin().y, 0.0f, 1e-5f);
    // The wall blocks' outer corners reach about 1.77 m (less their bevel).
    EXPECT_NEAR(f.basin.boundsMax().x, std::hypot(1.72f, 1.6f * std::tan(3.14159265f / 12.0f)), 0.01f);
    EXPECT_TRUE(windsWithNormals(f.basin));
}

TEST(WaterMeshBuilders, RiverStripOverlapsBanksAndEveryTriangleFacesUp) {
    River straight;
    straight.points = {{0.0f, 5.0f, 0.0f}, {10.0f, 5.0f, 0.0f}};
    straight.width = 8.0f;
    const render::MeshData m = buildRiverMesh(straight);
    // A 10 m path gives 11 cross-sections of two vertices, 22 vertices in all, and 10 segments of
    // 6 indices.
    ASSERT_EQ(m.vertices.size(), 22u);
    EXPECT_EQ(m.indices.size(), 60u);
    // Each edge sits 4.4 m from the centre line, 0.4 m beyond the 4 m half-width, so the strip
    // overlaps the banks.
    for (const render::Vertex& v : m.vertices) EXPECT_NEAR(std::fabs(v.position.z), 4.4f, 1e-5f);
    // v runs in metres along the path, so the last vertex has v = 10. u is 1 on the far edge.
    EXPECT_FLOAT_EQ(m.vertices.back().uv.y, 10.0f);
    EXPECT_EQ(m.vertices.back().uv.x, 1.0f);

    // Sharp zig-zags flip strip triangles; they are all turned back up.
    River zigzag;
    // The path doubles back sharply and repeats (7, 1, 3) twice, a zero-length segment.
    zigzag.points = {{0, 1, 0}, {6, 1, 0}, {1, 1, 2}, {7, 1, 3}, {7, 1, 3}, {0, 1, 6}};
    zigzag.width = 5.0f;
    const render::MeshData z = buildRiverMesh(zigzag);
    ASSERT_FALSE(z.indices.empty());
    for (size_t t = 0; t < z.indices.size(); t += 3) EXPECT_GE(upward(z, t), 0.0f) << t;

    River single;
    single.points = {{0, 0, 0}};
    EXPECT_TRUE(buildRiverMesh(single).vertices.empty());

    // Points a park file may hold, far beyond any park: the strip stays bounded.
    River huge;
    huge.points = {{0, 0, 0}, {3.0e9f, 0, 0}, {-3.0e38f, 0, 3.0e38f}};
    huge.width = 4.0f;
    // However far apart the points are, the strip is capped at 2 · (2 · 4096 + 1) = 16386
    // vertices.
    EXPECT_LE(buildRiverMesh(huge).vertices.size(), 2u * (2u * 4096u + 1u));
}

TEST(WaterMeshBuilders, TileTextureIsBlueTilesWithLightGrout) {
    const std::vector<uint8_t> px = generateTileTexture(256);
    ASSERT_EQ(px.size(), 256u * 256u * 4u);
    // Reads channel c of pixel (x, y) in the 256-wide RGBA image.
    auto at = [&](uint32_t x, uint32_t y, uint32_t c) { return int(px[(size_t(y) * 256 + x) * 4 + c]); };
    // Tile centres are blue; grout (linear 0.85 grey) runs along both edges of
    // the image, so the texture repeats without a seam.
    EXPECT_GT(at(32, 32, 2), at(32, 32, 0) + 40);
    // The test expects grout at columns 0, 64 and 255, and tile centres at 32 and 96. 237 is 0.85
    // grey after sRGB encoding, and grout is neutral, so red equals blue.
    for (uint32_t x : {0u, 255u, 64u}) {
        EXPECT_NEAR(at(x, 32, 0), 237, 2) << x;
        EXPECT_EQ(at(x, 32, 0), at(x, 32, 2)) << x;
    }
    EXPECT_NEAR(at(32, 255, 1), 237, 2);
    // Every alpha byte must be fully opaque.
    for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255);
    // Tiles differ in shade from one another, identically on every run.
    EXPECT_NE(at(32, 32, 0) * 1000 + at(32, 32, 1), at(96, 32, 0) * 1000 + at(96, 32, 1));
    // Two separate calls must return identical bytes, so shade variation cannot depend on a random
    // seed.
    EXPECT_EQ(px, generateTileTexture(256));
}

// [WaterMeshes on the fake device] -------------------------------------------

struct MeshesRig {
    // The shader files must exist before WaterRenderer is built. fake is declared first, so it is
    // destroyed last, after meshes and water.
    MeshesRig() {
        test::ensureShaderFiles({"Water.vs.spv", "Water.ps.spv"});
        water = std::make_unique<WaterRenderer>(*fake.renderer);
        meshes = std::make_unique<WaterMeshes>(*fake.renderer, *water, store);
    }
    test::RendererOnFake fake;
    WaterParkStore store;
    std::unique_ptr<WaterRenderer> water;
    std::unique_ptr<WaterMeshes> meshes;
};

// A straight river 12 m long, 4 m wide, 1 m above ground.
River twoPointRiver() {
    River r;
    r.points = {{0, 1, 0}, {12, 1, 0}};
    r.width = 4.0f;
    return r;
}

TEST(WaterMeshes, TexturesAreMadeOnceAndEverythingIsReleased) {
    test::RendererOnFake fake;
    test::ensureShaderFiles({"Water.vs.spv", "Water.ps.spv"});
    WaterParkStore store;
    store.addPool(Pool{5, 5, 6, 8, 2, 1.5f, 0.3f, 1});
    store.addFountain(Fountain{20, 1, 20, 3, 1});
    store.addRiver(twoPointRiver());
    WaterRenderer water(*fake.renderer);
    // The snapshot is taken after the WaterRenderer is built, so the final comparison covers only
    // objects that WaterMeshes creates.
    const uint64_t before = fake.device.liveObjects();
    {
        WaterMeshes meshes(*fake.renderer, water, store);
        int textures = 0;
        fake.device.textures.forEachAlive([&](Handle<rhi::TextureTag> h, const rhi::FakeDevice::Texture& t) {
            if (t.name != "Piscina: azulejos" && t.name != "Piscina: piedra") return;
            ++textures;
            EXPECT_EQ(t.desc.width, 256u);
            // 256 px gives log2(256) + 1 = 9 mip levels.
            EXPECT_EQ(t.desc.mipLevels, 9u);
            EXPECT_EQ(t.desc.format, rhi::Format::RGBA8Srgb);
            EXPECT_EQ(t.uploads, 1u);
            EXPECT_EQ(t.contents.size(), 256u * 256u * 4u);
            (void)h;
        });
        EXPECT_EQ(textures, 2);
        meshes.draw();
        meshes.drawPoolPreview(Pool{0, 0, 5, 5, 1, 1, 0, 1}, true);
        meshes.drawRiverPreview(twoPointRiver());
        // Pool: 3 meshes. Fountain: 3. River: 1. One pool preview and one river preview: 2 more.
        EXPECT_EQ(fake.renderer->liveMeshCount(), 3u + 3u + 1u + 2u);
        // Queued items are cleared before WaterMeshes goes out of scope.
        water.clearItems();
    }
    EXPECT_EQ(fake.renderer->liveMeshCount(), 0u);
    EXPECT_EQ(fake.device.liveObjects(), before);
}

TEST(WaterMeshes, DrawRebuildsOnlyWhenTheStoreChanges) {
    MeshesRig rig;
    rig.store.addPool(Pool{5, 5, 6, 8, 2, 1.5f, 0.0f, 1});
    rig.meshes->draw();
    ASSERT_EQ(rig.meshes->poolMeshes.size(), 1u);
    const render::MeshHandle first = rig.meshes->poolMeshes[0].water;
    // The renderer's draw list and the water items both accumulate across calls, so both are
    // emptied before the second draw.
    rig.fake.renderer->singleDraws.clear();
    rig.water->clearItems();

    rig.meshes->draw();
    EXPECT_EQ(rig.meshes->poolMeshes[0].water, first) << "same revision: no rebuild";
    // A pool alone yields 3 meshes.
    EXPECT_EQ(rig.fake.renderer->liveMeshCount(), 3u);

    rig.store.addFountain(Fountain{20, 1, 20, 3, 1});
    rig.store.addRiver(twoPointRiver());
    River point;
    point.points = {{1, 1, 1}};
    rig.store.addRiver(point);
    rig.meshes->draw();
    // Any revision change rebuilds everything, including the pool that did not change, so its
    // handle differs.
    EXPECT_NE(rig.meshes->poolMeshes[0].water, first);
    EXPECT_EQ(rig.meshes->fountainMeshes.size(), 1u);
    EXPECT_EQ(rig.meshes->riverMeshes.size(), 1u) << "a one-point river makes no mesh";
    // The total is 3 for the pool, 3 for the fountain and 1 for the two-point river. The pool's
    // earlier meshes are gone.
    EXPECT_EQ(rig.fake.renderer->liveMeshCount(), 7u) << "old meshes released";
    EXPECT_EQ(rig.meshes->builtRevision, rig.store.revision);
}

TEST(WaterMeshes, DeadFeaturesYieldNothing) {
    MeshesRig rig;
    // The last field is alive; 0 marks a feature as removed.
    rig.store.addPool(Pool{5, 5, 6, 8, 2, 1.5f, 0.0f, 0});
    rig.store.addFountain(Fountain{20, 1, 20, 3, 0});
    River r = twoPointRiver();
    r.alive = 0;
    rig.store.addRiver(r);
    rig.meshes->draw();
    EXPECT_EQ(rig.fake.renderer->liveMeshCount(), 0u);
    EXPECT_TRUE(rig.fake.renderer->singleDraws.empty());
    EXPECT_TRUE(rig.water->items.empty());
}

TEST(WaterMeshes, SolidsGoToTheRendererAndSurfacesToTheWaterRenderer) {
    MeshesRig rig;
    rig.store.addPool(Pool{5, 5, 6, 8, 2, 1.5f, 0.0f, 1});
    rig.store.addRiver(twoPointRiver());
    rig.store.addFountain(Fountain{20, 1, 30, 3, 1});
    rig.meshes->draw();

    const auto& solids = rig.fake.renderer->singleDraws;
    ASSERT_EQ(solids.size(), 3u);
    // Solids arrive in order: pool tiles (glossy, tile texture), pool coping (stone texture tinted
    // above 1), then the fountain basin placed at the fountain's position.
    EXPECT_EQ(solids[0].material.colourTexture, rig.meshes->tileTexture);
    EXPECT_FLOAT_EQ(solids[0].material.roughness, 0.15f);
    EXPECT_EQ(solids[1].material.colourTexture, rig.meshes->stoneTexture);
    EXPECT_EQ(solids[1].material.colour, glm::vec4(1.35f, 1.3f, 1.25f, 1.0f));
    EXPECT_EQ(solids[2].mesh, rig.meshes->fountainMeshes[0].basin);
    EXPECT_EQ(glm::vec3(solids[2].model[3]), glm::vec3(20, 1, 30));

    struct Want {
        uint32_t kind;
        glm::vec2 size;
        float parameter;
        glm::vec4 colour;
        bool translated;
    };
    // Pool and river meshes are built in world space, so their model matrices carry no
    // translation. The fountain's water and jet are built around the origin and moved to (20, 1,
    // 30).
    const Want want[] = {
        {0, {6, 8}, 1.0f, {0.08f, 0.45f, 0.55f, 0.55f}, false}, // pool
        {1, {1, 1}, 0.7f, {0.08f, 0.32f, 0.38f, 0.72f}, false}, // river
        {0, {3, 3}, 1.0f, {0.08f, 0.45f, 0.55f, 0.6f}, true},   // fountain basin water
        {2, {1, 1}, 1.0f, {0.7f, 0.85f, 0.95f, 0.55f}, true},   // jet
    };
    ASSERT_EQ(rig.water->items.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const WaterDrawItem& item = rig.water->items[k];
        EXPECT_EQ(item.kind, want[k].kind) << k;
        EXPECT_EQ(item.size, want[k].size) << k;
        EXPECT_FLOAT_EQ(item.parameter, want[k].parameter) << k;
        EXPECT_EQ(item.colour, want[k].colour) << k;
        EXPECT_EQ(glm::vec3(item.model[3]), want[k].translated ? glm::vec3(20, 1, 30) : glm::vec3(0)) << k;
    }
    rig.water->clearItems();
}

TEST(WaterMeshes, PoolPreviewIsCachedByEverythingButDepth) {
    MeshesRig rig;
    Pool pool{5, 5, 6, 8, 2, 1.5f, 0.0f, 1};
    rig.meshes->drawPoolPreview(pool, true);
    const render::MeshHandle first = rig.meshes->poolPreview;
    ASSERT_FALSE(first.isNull());
    // The preview is lifted 0.3 m and tinted green when the flag is true. It keeps the pool's 6 by
    // 8 size.
    EXPECT_EQ(rig.water->items.back().colour, glm::vec4(0.2f, 0.9f, 0.5f, 0.55f));
    EXPECT_EQ(glm::vec3(rig.water->items.back().model[3]), glm::vec3(0, 0.3f, 0));
    EXPECT_EQ(rig.water->items.back().size, glm::vec2(6, 8));

    pool.depth = 3.0f;
    // Depth and the flag change only the item's colour (red when false), not the cached mesh.
    rig.meshes->drawPoolPreview(pool, false);
    EXPECT_EQ(rig.meshes->poolPreview, first);
    EXPECT_EQ(rig.water->items.back().colour, glm::vec4(0.9f, 0.2f, 0.2f, 0.55f));

    pool.yaw = 0.2f;
    rig.meshes->drawPoolPreview(pool, true);
    // A new yaw changes the shape, so the mesh is rebuilt and the old one destroyed.
    EXPECT_NE(rig.meshes->poolPreview, first);
    EXPECT_EQ(rig.fake.renderer->liveMeshCount(), 1u) << "the old preview is released";
    rig.water->clearItems();
}

TEST(WaterMeshes, RiverPreviewFollowsTheCursorAndIgnoresSinglePoints) {
    MeshesRig rig;
    River river = twoPointRiver();
    rig.meshes->drawRiverPreview(river);
    const render::MeshHandle first = rig.meshes->riverPreview;
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(rig.water->items.size(), 1u);
    EXPECT_EQ(rig.water->items[0].kind, 1u);
    // River previews are lifted 0.4 m and drawn as kind 1.
    EXPECT_EQ(glm::vec3(rig.water->items[0].model[3]), glm::vec3(0, 0.4f, 0));

    rig.meshes->drawRiverPreview(river);
    EXPECT_EQ(rig.meshes->riverPreview, first) << "steady cursor";

    River single;
    single.points = {{3, 1, 3}};
    single.width = 4.0f;
    rig.meshes->drawRiverPreview(single);
    // A one-point river cannot form a strip, so the cached preview is kept.
    EXPECT_EQ(rig.meshes->riverPreview, first);
    EXPECT_EQ(rig.water->items.size(), 2u);

    // Moving the last point by 1 m changes the shape, so the preview is rebuilt and the old mesh
    // released.
    river.points.back().x += 1.0f;
    rig.meshes->drawRiverPreview(river);
    EXPECT_NE(rig.meshes->riverPreview, first);
    EXPECT_EQ(rig.fake.renderer->liveMeshCount(), 1u);
    rig.water->clearItems();
}

} // namespace
} // namespace zlvr::water
