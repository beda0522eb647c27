/*
 * Builds the GPU side of the building pieces once and queues their instanced draws every frame.
 * The constructor uploads one colour texture per building material: a shop-sign image when
 * shopSignTexture gives one, otherwise a generated 256-pixel texture, plus a relief map for
 * materials 0-8. It then turns every catalog piece's parts into meshes with a surface, preferring
 * the piece's own model material when its index is valid. draw clears the per-part instance lists,
 * culls the store's alive objects, appends them and the previews through pushObject, and issues
 * one drawInstanced per part whose list is not empty. The destructor releases the meshes and all
 * three texture sets.
 */
#include "buildings/BuildingRenderer.h"

#include "buildings/ShopSignTextures.h"
#include "engine/render/Frustum.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceTextures.h"
#include "engine/render/TextureToolkit.h"

#include <algorithm>
#include <bit>

// Index:
// [SECTION] Materials
// [SECTION] Construction and destruction
// [SECTION] Drawing

namespace zlvr::buildings {

// [SECTION] Materials

namespace {

// 256 has a bit_width of 9, so nine levels give the full chain 256, 128, ... 1, the same count
// fullMipCount would return.
constexpr uint32_t kMaterialTextureSize = 256;
constexpr uint32_t kMaterialTextureMips = 9;

// Relief parameters of the textured opaque materials 0-8.
constexpr render::SurfaceMapParams kRelief[9] = {
    {0.5f, 0.75f, 0.95f, 1.4f}, {1.4f, 0.45f, 0.85f, 1.8f}, {2.6f, 0.5f, 0.9f, 1.0f},
    {0.0f, 0.05f, 0.12f, 0.0f}, {0.35f, 0.2f, 0.55f, 1.2f}, {2.2f, 0.6f, 0.95f, 1.6f},
    {0.0f, 0.02f, 0.05f, 0.0f}, {0.9f, 0.8f, 1.0f, 1.5f},   {1.8f, 0.8f, 1.0f, 1.6f},
};

// Levels down to 1 x 1 for the larger side. For a 300 x 100 image bit_width(300) is 9, giving 300,
// 150, 75, ... 1. The 1u in the max turns a zero size into one level.
uint32_t fullMipCount(uint32_t width, uint32_t height) {
    return uint32_t(std::bit_width(std::max({width, height, 1u})));
}

Handle<rhi::TextureTag> uploadTexture(rhi::Device& device, uint32_t width, uint32_t height, uint32_t mips,
                                      rhi::Format format, const char* name, std::span<const uint8_t> pixels) {
    // Creates a sampled texture of the given size and mip count, then hands the whole pixel span
    // to the device. The caller owns the returned handle and must destroy it.
    const Handle<rhi::TextureTag> texture = device.createTexture({.width = width,
                                                                  .height = height,
                                                                  .mipLevels = mips,
                                                                  .format = format,
                                                                  .usage = rhi::TextureUsage::Sampled,
                                                                  .name = name});
    device.uploadTexture(texture, pixels);
    return texture;
}

} // namespace

// Starts from a white, non-metallic, rough surface and overrides only the listed materials. Any
// value that matches no case and lies outside the sign range keeps these defaults.
render::Material BuildingRenderer::builtInSurface(BuildingMaterial m) {
    render::Material s;
    s.colour = glm::vec4(1.0f);
    s.metallic = 0.0f;
    s.roughness = 0.8f;
    switch (m) {
    case 2: s.roughness = 0.65f; break;
    case 3:
        s.metallic = 0.3f;
        s.roughness = 0.08f;
        break;
    case 4:
        s.metallic = 1.0f;
        s.roughness = 0.35f;
        break;
    case 6:
        s.colour = glm::vec4(0.97f, 0.98f, 1.0f, 1.0f);
        s.metallic = 1.0f;
        s.roughness = 0.025f;
        break;
    case 8: s.roughness = 0.9f; break;
    // The lamp glass gets a strong warm emissive. The constructor also turns its shadow casting
    // off.
    case kMaterialLampGlass:
        s.colour = glm::vec4(1.0f, 0.92f, 0.75f, 1.0f);
        s.roughness = 0.4f;
        s.emissive = glm::vec3(7.0f, 5.4f, 3.2f);
        break;
    default:
        // Sign materials get a faint emissive and a smoother finish. Values at or past
        // kBuildingMaterialCount keep the defaults.
        if (m >= kFirstSignMaterial && m < kBuildingMaterialCount) {
            s.roughness = 0.45f;
            s.emissive = glm::vec3(0.55f, 0.52f, 0.45f);
        }
        break;
    }
    return s;
}

// [SECTION] Construction and destruction

BuildingRenderer::BuildingRenderer(render::Renderer& renderer, PlacedObjectStore& objects, PieceCatalog pieceCatalog)
    : renderer(&renderer), objects(&objects), catalog(std::move(pieceCatalog)) {
    rhi::Device& device = renderer.rhiDevice();
    for (uint32_t m = 0; m < kBuildingMaterialCount; ++m) {
        // A material with a sign image uploads that image at its own size and skips the generated
        // colour and relief, so its reliefTextures slot stays null.
        if (const std::optional<SignImage> sign = shopSignTexture(BuildingMaterial(m))) {
            materialTextures[m] = uploadTexture(device, sign->width, sign->height,
                                                fullMipCount(sign->width, sign->height), rhi::Format::RGBA8Srgb,
                                                "Cartel de tienda", sign->pixels);
            continue;
        }
        const std::vector<uint8_t> colour = makeMaterialTexture(uint8_t(m), kMaterialTextureSize);
        materialTextures[m] = uploadTexture(device, kMaterialTextureSize, kMaterialTextureSize, kMaterialTextureMips,
                                            rhi::Format::RGBA8Srgb, "Material de edificio", colour);
        // The relief is computed from the generated colour pixels, so it must come after them.
        // Only materials 0-8 have kRelief entries.
        if (m < 9) {
            const std::vector<uint8_t> relief = render::buildSurfaceMap(colour, kMaterialTextureSize, kRelief[m]);
            reliefTextures[m] = uploadTexture(device, kMaterialTextureSize, kMaterialTextureSize,
                                              kMaterialTextureMips, rhi::Format::RGBA8Unorm, "Relieve de material",
                                              relief);
        }
    }

    // Both outer vectors are indexed by piece id, the same index the catalog uses, so parts[p] and
    // instances[p] line up with catalog[p].
    parts.resize(catalog.size());
    instances.resize(catalog.size());
    for (size_t p = 0; p < catalog.size(); ++p) {
        const PieceInfo& piece = catalog[p];
        std::vector<render::Material> modelSurfaces;
        modelSurfaces.reserve(piece.materials.size());
        for (const ModelMaterial& mm : piece.materials) {
            render::Material s;
            s.colour = mm.baseColor;
            s.metallic = mm.metallic;
            s.roughness = mm.roughness;
            // Model emissive is boosted four times; the other values are copied as given.
            s.emissive = mm.emissive * 4.0f;
            const uint32_t w = uint32_t(std::max(mm.textureWidth, 0));
            const uint32_t h = uint32_t(std::max(mm.textureHeight, 0));
            // A model texture is uploaded only when both sizes are positive and the buffer holds
            // exactly w x h RGBA8 texels; a 64 x 32 image needs 8192 bytes. Otherwise the surface
            // keeps its base colour alone. Uploaded handles go into modelTextures so the
            // destructor frees them.
            if (w > 0 && h > 0 && mm.texturePixels.size() == size_t(w) * h * 4) {
                s.colourTexture = uploadTexture(device, w, h, fullMipCount(w, h), rhi::Format::RGBA8Srgb,
                                                "Textura de modelo", mm.texturePixels);
                modelTextures.push_back(s.colourTexture);
            }
            modelSurfaces.push_back(s);
        }

        const char* meshName = piece.modelFile.empty() ? "Pieza" : "Modelo 3D";
        parts[p].reserve(piece.parts.size());
        for (const PiecePart& part : piece.parts) {
            PartGpu gpu;
            gpu.mesh = renderer.createMesh(part.mesh, meshName);
            gpu.material = part.material;
            // A valid model-material index wins: such parts ignore the palette and cast shadows. A
            // negative index, as finishPiece writes (-1), or an out-of-range one falls back to the
            // built-in material.
            if (part.modelMaterial >= 0 && size_t(part.modelMaterial) < modelSurfaces.size()) {
                gpu.surface = modelSurfaces[size_t(part.modelMaterial)];
                gpu.tinted = 0;
                gpu.castsShadow = 1;
            } else {
                gpu.surface = builtInSurface(part.material);
                // An out-of-range material keeps builtInSurface's values with no textures instead
                // of reading past the arrays.
                if (part.material < kBuildingMaterialCount) {
                    gpu.surface.colourTexture = materialTextures[part.material];
                    gpu.surface.surfaceTexture = reliefTextures[part.material];
                }
                gpu.tinted = isTintedMaterial(part.material) ? 1 : 0;
                gpu.castsShadow = part.material != kMaterialLampGlass ? 1 : 0;
            }
            parts[p].push_back(gpu);
        }
        // One instance list per part, emptied and refilled by draw each frame.
        instances[p].resize(piece.parts.size());
    }
}

// Meshes go back through the renderer and the three texture sets through the device, so the
// renderer must still be alive here.
BuildingRenderer::~BuildingRenderer() {
    for (const std::vector<PartGpu>& pieceParts : parts)
        for (const PartGpu& part : pieceParts) renderer->destroyMesh(part.mesh);
    rhi::Device& device = renderer->rhiDevice();
    for (Handle<rhi::TextureTag> t : materialTextures) device.destroyTexture(t);
    for (Handle<rhi::TextureTag> t : reliefTextures) device.destroyTexture(t);
    for (Handle<rhi::TextureTag> t : modelTextures) device.destroyTexture(t);
}

// [SECTION] Drawing

void BuildingRenderer::pushObject(const PlacedObject& object, glm::vec4 tint) {
    // Skips piece ids past the uploaded parts and pieces that have no parts.
    if (object.piece >= parts.size() || parts[object.piece].empty()) return;
    const glm::mat4 transform = object.modelMatrix();
    // An out-of-range colour index is clamped to the last palette entry; colour 9 with an 8-entry
    // palette uses entry 7.
    const glm::vec3 palette = colourPalette[std::min<size_t>(object.colour, colourPalette.size() - 1)];
    const std::vector<PartGpu>& pieceParts = parts[object.piece];
    for (size_t i = 0; i < pieceParts.size(); ++i) {
        // Only tinted parts take the palette. The instance colour is tint.rgb times it, so a
        // hovered part with palette (0.5, 0.5, 0.5) gets (0.8, 0.25, 0.225), with alpha taken from
        // the tint.
        const glm::vec3 c = pieceParts[i].tinted ? palette : glm::vec3(1.0f);
        instances[object.piece][i].push_back({transform, glm::vec4(glm::vec3(tint) * c, tint.a)});
    }
}

void BuildingRenderer::draw(const render::CameraView& view, float aspect, std::span<const ObjectPreview> previews,
                            int32_t hovered) {
    // Only the side planes are tested, so distance never culls an object.
    const render::FrustumPlanes planes =
        render::frustumSidePlanes(view.projectionMatrix(aspect) * view.viewMatrix());
    // clear keeps each list's capacity, so steady frames do not reallocate.
    for (std::vector<std::vector<render::InstanceData>>& pieceLists : instances)
        for (std::vector<render::InstanceData>& list : pieceLists) list.clear();
    drawnCount = 0;

    const std::vector<PlacedObject>& all = objects->objects;
    for (size_t i = 0; i < all.size(); ++i) {
        const PlacedObject& o = all[i];
        // Dead objects and pieces the catalog lacks are skipped before the cull test.
        if (!o.alive || !catalog.contains(o.piece)) continue;
        const PieceInfo& piece = catalog[o.piece];
        // A cube around the unrotated box centre, grown generously so that
        // turned and tilted pieces are never cut off at the screen edges.
        const glm::vec3 centre = (piece.boundsMin + piece.boundsMax) * 0.5f + glm::vec3(o.x, o.y, o.z);
        // The half size adds 25 m to the piece radius, so a piece of radius 3 is tested as a 56 m
        // cube around its box centre.
        const float h = piece.radius + 25.0f;
        if (!render::boxInFrustum(planes, centre - h, centre + h)) continue;
        ++drawnCount;
        // Comparing as int64 lets a negative `hovered` match no index.
        pushObject(o, int64_t(i) == int64_t(hovered) ? kHoveredTint : kPlainTint);
    }
    for (const ObjectPreview& preview : previews)
        pushObject(preview.object, preview.valid ? kValidPreviewTint : kInvalidPreviewTint);

    // Parts with no instances this frame issue no call; each non-empty list becomes one instanced
    // draw.
    for (size_t p = 0; p < parts.size(); ++p)
        for (size_t i = 0; i < parts[p].size(); ++i)
            if (!instances[p][i].empty())
                renderer->drawInstanced(parts[p][i].mesh, instances[p][i], parts[p][i].surface,
                                        parts[p][i].castsShadow != 0);
}

} // namespace zlvr::buildings
