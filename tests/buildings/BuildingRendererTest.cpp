/*
 * Checks BuildingRenderer on a fake device: the textures it makes for built-in materials, relief
 * maps, signs and folder models, how each catalog part becomes a GPU surface, and how draw culls,
 * tints and groups objects and previews into instanced draws. Fixture records live texture and
 * mesh counts before constructing the renderer, so destroying it can be shown to return both to
 * those values. testCatalog's three pieces cover built-in parts, a folder model with one present
 * and one missing material, and a piece with no parts.
 */
#include "buildings/BuildingRenderer.h"

#include "PlacedObjectFixture.h"
#include "support/RendererFixture.h"

#include <gtest/gtest.h>

namespace zlvr::buildings {
namespace {

// Every part shares the same test box mesh, so only material choices distinguish them.
PiecePart part(BuildingMaterial material, int32_t modelMaterial = -1) {
    PiecePart p;
    p.material = material;
    p.mesh = test::testBox();
    p.modelMaterial = modelMaterial;
    return p;
}

// Piece 0: built-in materials 0 (tinted), 9 (lamp glass) and 10 (sign).
// Piece 1: a folder model with one textured material; its second part names
// a material it does not have. Piece 2: no parts.
PieceCatalog testCatalog() {
    PieceCatalog c;
    c.pieces.resize(3);
    // 0.87 is about half a unit cube's diagonal, the square root of 3 over 2.
    for (PieceId i = 0; i < 3; ++i) {
        c[i].id = i;
        c[i].boundsMin = glm::vec3(-0.5f);
        c[i].boundsMax = glm::vec3(0.5f);
        c[i].radius = 0.87f;
    }
    c[0].parts = {part(0), part(9), part(10)};
    ModelMaterial m;
    m.baseColor = {0.2f, 0.4f, 0.6f, 1.0f};
    m.metallic = 0.1f;
    m.roughness = 0.3f;
    m.emissive = {0.5f, 0.0f, 0.25f};
    m.textureWidth = 2;
    m.textureHeight = 2;
    // Sixteen bytes fill the 2x2 RGBA texture.
    m.texturePixels.assign(16, 100);
    c[1].materials = {m};
    c[1].modelFile = "caseta.glb";
    // Index 5 is past the model's single material, which drives the fallback case.
    c[1].parts = {part(0, 0), part(0, 5)};
    return c;
}

struct Fixture {
    Fixture() {
        // Counts are taken before the renderer exists so that, after it is reset, matching counts
        // show it released everything it made.
        texturesBefore = gpu.device.textures.liveCount;
        meshesBefore = gpu.renderer->liveMeshCount();
        buildings = std::make_unique<BuildingRenderer>(*gpu.renderer, store, testCatalog());
    }
    // EXPECT_NE records a failure when a handle does not resolve to a live fake texture.
    const rhi::FakeDevice::Texture& texture(Handle<rhi::TextureTag> h) {
        const rhi::FakeDevice::Texture* t = gpu.device.texture(h);
        EXPECT_NE(t, nullptr);
        return *t;
    }
    test::RendererOnFake gpu;
    PlacedObjectStore store;
    uint64_t texturesBefore = 0;
    uint64_t meshesBefore = 0;
    // Held by pointer so a test can destroy the renderer while the fake device still lives to be
    // counted.
    std::unique_ptr<BuildingRenderer> buildings;
};

TEST(BuildingRenderer, MakesMaterialSignAndModelTexturesAndReleasesEverything) {
    Fixture f;
    BuildingRenderer& b = *f.buildings;
    // Sizes follow the material number: 10 and up are 256x64 sign textures, the rest 256x256; 256
    // is 2 to the 8th, giving 9 mip levels.
    for (uint32_t m = 0; m < kBuildingMaterialCount; ++m) {
        const rhi::FakeDevice::Texture& t = f.texture(b.materialTextures[m]);
        EXPECT_EQ(t.desc.format, rhi::Format::RGBA8Srgb) << m;
        EXPECT_EQ(t.desc.mipLevels, 9u) << m;
        EXPECT_EQ(t.desc.width, 256u) << m;
        EXPECT_EQ(t.desc.height, m >= 10 ? 64u : 256u) << m;
        EXPECT_EQ(t.name, m >= 10 ? "Cartel de tienda" : "Material de edificio") << m;
        EXPECT_EQ(t.contents.size(), size_t(t.desc.width) * t.desc.height * 4) << m;
        // Only materials below 9 carry a relief texture; the lamp glass and signs have none.
        if (m < 9) {
            const rhi::FakeDevice::Texture& r = f.texture(b.reliefTextures[m]);
            EXPECT_EQ(r.desc.format, rhi::Format::RGBA8Unorm);
            EXPECT_EQ(r.name, "Relieve de material");
        } else {
            EXPECT_FALSE(b.reliefTextures[m]) << m;
        }
    }
    ASSERT_EQ(b.modelTextures.size(), 1u);
    // The 2x2 model texture gets two mip levels, 2x2 and 1x1.
    EXPECT_EQ(f.texture(b.modelTextures[0]).desc.mipLevels, 2u);
    EXPECT_EQ(f.texture(b.modelTextures[0]).name, "Textura de modelo");

    f.buildings.reset();
    EXPECT_EQ(f.gpu.device.textures.liveCount, f.texturesBefore);
    EXPECT_EQ(f.gpu.renderer->liveMeshCount(), f.meshesBefore);
}

TEST(BuildingRenderer, PartsTakeModelOrBuiltInSurfaces) {
    Fixture f;
    const BuildingRenderer& b = *f.buildings;
    // There is one list per catalog piece, including an empty one for the piece with no parts.
    ASSERT_EQ(b.parts.size(), 3u);
    ASSERT_EQ(b.parts[0].size(), 3u);
    ASSERT_EQ(b.parts[1].size(), 2u);
    EXPECT_TRUE(b.parts[2].empty());

    const PartGpu& wall = b.parts[0][0];
    EXPECT_EQ(wall.tinted, 1);
    EXPECT_EQ(wall.castsShadow, 1);
    EXPECT_EQ(wall.surface.colourTexture, b.materialTextures[0]);
    EXPECT_EQ(wall.surface.surfaceTexture, b.reliefTextures[0]);
    EXPECT_FLOAT_EQ(wall.surface.roughness, 0.8f);

    const PartGpu& glass = b.parts[0][1];
    EXPECT_EQ(glass.tinted, 0);
    EXPECT_EQ(glass.castsShadow, 0);
    EXPECT_EQ(glass.surface.emissive, glm::vec3(7.0f, 5.4f, 3.2f));
    EXPECT_FALSE(glass.surface.surfaceTexture);

    const PartGpu& sign = b.parts[0][2];
    EXPECT_EQ(sign.surface.colourTexture, b.materialTextures[10]);
    EXPECT_EQ(sign.surface.emissive, glm::vec3(0.55f, 0.52f, 0.45f));
    EXPECT_EQ(sign.castsShadow, 1);

    const PartGpu& model = b.parts[1][0];
    EXPECT_EQ(model.tinted, 0);
    EXPECT_EQ(model.surface.colour, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_FLOAT_EQ(model.surface.metallic, 0.1f);
    // The model's emissive (0.5, 0, 0.25) comes out as (2, 0, 1), four times the catalog value.
    EXPECT_EQ(model.surface.emissive, glm::vec3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(model.surface.colourTexture, b.modelTextures[0]);
    EXPECT_FALSE(model.surface.surfaceTexture);

    // A model material the model lacks falls back to built-in material 0, tinted.
    const PartGpu& fallback = b.parts[1][1];
    EXPECT_EQ(fallback.tinted, 1);
    EXPECT_EQ(fallback.surface.colourTexture, b.materialTextures[0]);
}

TEST(BuildingRenderer, DrawCullsTintsAndBatchesPerPart) {
    Fixture f;
    f.store.add(placedAt(0, {0, 0, 0}, 0.0f, 2));       // 0: in view
    f.store.add(placedAt(1, {2, 0, 0}, 0.0f, 6));       // 1: hovered
    f.store.add(placedAt(0, {0, 0, 1}));                // 2: dead
    f.store.add(placedAt(60, {0, 0, 0}));               // 3: piece not in the catalog
    f.store.add(placedAt(0, {0, 0, 200}));              // 4: behind the camera
    f.store.add(placedAt(0, {0, 0, -20000}, 0.0f, 5));  // 5: far ahead: no far plane
    f.store.add(placedAt(0, {60, 0, 0}));               // 6: far off to the right
    f.store.add(placedAt(0, {30, 0, 0}, 0.0f, 4));      // 7: centre outside the view, its cube inside
    // Removing object 2 leaves it in the store but dead, so draw must skip it.
    f.store.removeAt(2);

    render::CameraView view;
    view.eye = {0, 0, 30};
    view.target = {0, 0, 0};
    // About 50 degrees of vertical view, looking from z 30 towards the origin along negative z.
    view.fovY = 0.87266f;
    ObjectPreview valid{placedAt(0, {1, 0, 0}, 0.0f, 3), 1};
    ObjectPreview invalid{placedAt(1, {1, 0, 0}, 0.0f, 3), 0};
    ObjectPreview unknown{placedAt(70, {1, 0, 0}), 1};
    const std::vector<ObjectPreview> previews = {valid, invalid, unknown};

    render::Renderer& r = *f.gpu.renderer;
    f.buildings->draw(view, 1.0f, previews, 1);
    EXPECT_EQ(f.buildings->drawnCount, 4u); // 0, 1, 5 and 7; previews never count

    // One draw per part with instances: piece 0 has three parts, piece 1 two.
    ASSERT_EQ(r.instancedDraws.size(), 5u);
    // Slices the renderer's instance list by one draw's first instance and count.
    const auto instancesOf = [&](size_t draw) {
        const render::InstancedDraw& d = r.instancedDraws[draw];
        return std::vector<render::InstanceData>(r.instances.begin() + d.firstInstance,
                                                 r.instances.begin() + d.firstInstance + d.instanceCount);
    };
    const glm::vec4 plain(1.0f);
    const glm::vec4 hovered = BuildingRenderer::kHoveredTint;
    const glm::vec4 validTint = BuildingRenderer::kValidPreviewTint;
    const glm::vec4 invalidTint = BuildingRenderer::kInvalidPreviewTint;
    // Tinted parts multiply the tint's colour by the palette entry and keep the tint's alpha.
    const auto tinted = [](glm::vec4 tint, uint8_t colour) {
        return glm::vec4(glm::vec3(tint) * colourPalette[colour], tint.a);
    };

    // Piece 0, tinted wall part: objects 0, 5, 7 and the valid preview.
    std::vector<render::InstanceData> wall = instancesOf(0);
    // Instances follow store order and then preview order: objects 0, 5 and 7, then the valid
    // preview; the invalid preview is piece 1 and the unknown piece adds nothing.
    ASSERT_EQ(wall.size(), 4u);
    EXPECT_EQ(wall[0].params, tinted(plain, 2));
    EXPECT_EQ(wall[1].params, tinted(plain, 5));
    EXPECT_EQ(wall[2].params, tinted(plain, 4));
    EXPECT_EQ(wall[3].params, tinted(validTint, 3));
    // The instance carries the object's own model matrix.
    EXPECT_EQ(wall[1].model, f.store.objects[5].modelMatrix());
    // The lamp glass keeps its own colour and casts no shadow.
    std::vector<render::InstanceData> glass = instancesOf(1);
    // Glass instances skip the palette, so the preview's instance has the bare valid tint.
    EXPECT_EQ(glass[0].params, plain);
    EXPECT_EQ(glass[3].params, validTint);
    EXPECT_EQ(r.instancedDraws[1].castsShadow, 0);
    EXPECT_EQ(r.instancedDraws[0].castsShadow, 1);
    // Piece 1: the hovered object, then the invalid preview.
    std::vector<render::InstanceData> model = instancesOf(3);
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].params, hovered);
    EXPECT_EQ(model[1].params, invalidTint);
    std::vector<render::InstanceData> fallback = instancesOf(4);
    // The fallback part is tinted, so the hovered tint is multiplied by object 1's palette colour
    // 6.
    EXPECT_EQ(fallback[0].params, tinted(hovered, 6));

    // The next frame starts from empty lists.
    ASSERT_TRUE(r.renderFrame(view, 0.0, {}));
    // No previews and hover -1: the same four objects draw, with no preview instances and no hover
    // tint.
    f.buildings->draw(view, 1.0f, {}, -1);
    EXPECT_EQ(f.buildings->drawnCount, 4u);
    ASSERT_EQ(r.instancedDraws.size(), 5u);
    // Without the valid preview, piece 0's tinted part holds only objects 0, 5 and 7.
    EXPECT_EQ(instancesOf(0).size(), 3u);
    // Object 1 is no longer hovered, so it draws with plain parameters.
    EXPECT_EQ(instancesOf(3)[0].params, plain);
}

} // namespace
} // namespace zlvr::buildings
