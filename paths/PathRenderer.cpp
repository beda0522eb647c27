/*
 * Turns the path network into GPU draws. Free functions build the lifted pads and straight pieces
 * of a planned stretch, helpers in an unnamed namespace create the 256-pixel style textures, and
 * PathRenderer owns every mesh and texture handle it makes. The constructor creates the textures,
 * draw compares the network's revision with builtRevision and calls rebuild when they differ, and
 * the destructor frees both kinds of resource. Preview meshes are cached along with the arguments
 * that made them and are replaced when any of those change.
 */
#include "paths/PathRenderer.h"

// [SECTION] Preview geometry
// [SECTION] Textures
// [SECTION] PathRenderer

#include "engine/platform/SmallMath.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/SurfaceTextures.h"
#include "engine/render/TextureToolkit.h"
#include "paths/PathGeometry.h"
#include "paths/PathNetwork.h"

#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace zlvr::paths {

// [SECTION] Preview geometry

void addPathDisc(render::MeshData& mesh, glm::vec3 centre, float radius) {
    // Each sector spans 18 degrees and gets a fan triangle from the centre on top plus an
    // outward-facing skirt quad below its rim edge.
    constexpr int32_t kSectors = 20;
    const glm::vec3 top(centre.x, centre.y + kPathLift, centre.z);
    const glm::vec3 drop(0.0f, kSkirtDepth, 0.0f);
    // UVs come from world x and z over 3 m, so the texture repeats every 3 m in world space and
    // lines up whatever the disc's centre.
    const auto uv = [](glm::vec3 p) { return glm::vec2(p.x / 3.0f, p.z / 3.0f); };
    for (int32_t i = 0; i < kSectors; ++i) {
        const float a0 = kTwoPi * float(i) / float(kSectors);
        const float a1 = kTwoPi * float(i + 1) / float(kSectors);
        const glm::vec3 r0 = top + radius * glm::vec3(std::cos(a0), 0.0f, std::sin(a0));
        const glm::vec3 r1 = top + radius * glm::vec3(std::cos(a1), 0.0f, std::sin(a1));
        render::addTriangle(mesh, top, r0, r1, {0.0f, 1.0f, 0.0f}, uv(top), uv(r0), uv(r1));
        const float middle = 0.5f * (a0 + a1);
        // The skirt's normal points outward at the sector's middle angle; its UVs are fixed rather
        // than world based.
        render::addQuad(mesh, r0, r1, r1 - drop, r0 - drop, {std::cos(middle), 0.0f, std::sin(middle)},
                        {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.2f}, {0.0f, 0.2f});
    }
}

render::MeshData buildPreviewMesh(glm::vec3 from, glm::vec3 to, float width) {
    render::MeshData mesh;
    if (horizontalDistance(from, to) > 0.01f) addPathQuad(mesh, from, to, width);
    addPathDisc(mesh, from, width * 0.5f);
    addPathDisc(mesh, to, width * 0.5f);
    return mesh;
}

// [SECTION] Textures

namespace {

constexpr uint32_t kTextureSize = 256;
// 256 halves to 1 in eight steps, giving nine levels.
constexpr uint32_t kTextureMips = 9; // down to 1 x 1

const char* const kTextureNames[3] = {"Camino: piedra", "Camino: asfalto", "Camino: madera"};
const render::SurfaceMapParams kReliefParams[3] = {
    {2.4f, 0.6f, 0.95f, 1.4f},  // stone
    {1.2f, 0.75f, 0.95f, 2.0f}, // asphalt
    {1.5f, 0.45f, 0.85f, 1.8f}, // wood
};
const float kRoughness[3] = {0.75f, 0.85f, 0.75f};
const glm::vec3 kPreviewLift(0.0f, 0.03f, 0.0f);

Handle<rhi::TextureTag> createTexture(rhi::Device& device, const std::vector<uint8_t>& pixels, rhi::Format format,
                                      const char* name) {
    rhi::TextureDesc desc;
    desc.width = kTextureSize;
    desc.height = kTextureSize;
    desc.mipLevels = kTextureMips;
    desc.format = format;
    desc.usage = rhi::TextureUsage::Sampled;
    desc.name = name;
    const Handle<rhi::TextureTag> texture = device.createTexture(desc);
    device.uploadTexture(texture, pixels);
    return texture;
}

} // namespace

// [SECTION] PathRenderer

PathRenderer::PathRenderer(render::Renderer& r, PathNetwork& n) : renderer(&r), network(&n) {
    rhi::Device& device = r.rhiDevice();
    try {
        for (uint32_t style = 0; style < 3; ++style) {
            const std::vector<uint8_t> image = makeSurfaceTexture(uint8_t(style), kTextureSize);
            // Colour images are uploaded as sRGB; the relief map derived from each one is stored
            // as Unorm.
            surfaceTextures[style] = createTexture(device, image, rhi::Format::RGBA8Srgb, kTextureNames[style]);
            const std::vector<uint8_t> relief = render::buildSurfaceMap(image, kTextureSize, kReliefParams[style]);
            reliefTextures[style] = createTexture(device, relief, rhi::Format::RGBA8Unorm, "Camino: relieve");
        }
    } catch (...) {
        for (uint32_t style = 0; style < 3; ++style) {
            device.destroyTexture(surfaceTextures[style]);
            device.destroyTexture(reliefTextures[style]);
        }
        throw;
    }
}

PathRenderer::~PathRenderer() {
    for (render::MeshHandle& mesh : styleMeshes) renderer->destroyMesh(mesh);
    renderer->destroyMesh(curbMesh);
    renderer->destroyMesh(previewMesh);
    rhi::Device& device = renderer->rhiDevice();
    for (uint32_t style = 0; style < 3; ++style) {
        device.destroyTexture(surfaceTextures[style]);
        device.destroyTexture(reliefTextures[style]);
    }
}

void PathRenderer::rebuild() {
    const auto started = std::chrono::steady_clock::now();
    for (render::MeshHandle& mesh : styleMeshes) {
        renderer->destroyMesh(mesh);
        // Reset to a null handle, so a style with no geometry this time is skipped by draw instead
        // of drawing a freed mesh.
        mesh = {};
    }
    renderer->destroyMesh(curbMesh);
    curbMesh = {};
    // Geometry comes from sharedPathGeometry for the current network; styles or curbs with no
    // indices get no mesh.
    const PathGeometry geometry = sharedPathGeometry(*network);
    const PathMeshes& meshes = *geometry.meshes;
    for (uint32_t style = 0; style < 3; ++style)
        if (!meshes.surfaces[style].indices.empty())
            styleMeshes[style] = renderer->createMesh(meshes.surfaces[style], "Caminos");
    if (!meshes.curbs.indices.empty()) curbMesh = renderer->createMesh(meshes.curbs, "Bordillos");
    // Stored after the meshes are made, so draw stops rebuilding until the next edit.
    builtRevision = network->revision;
    // Wall time of the whole rebuild in milliseconds, GPU mesh creation included.
    lastBuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void PathRenderer::draw() {
    if (network->revision != builtRevision) rebuild();
    for (uint32_t style = 0; style < 3; ++style) {
        if (!styleMeshes[style]) continue;
        render::Material m;
        m.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        m.metallic = 0.0f;
        m.roughness = kRoughness[style];
        m.colourTexture = surfaceTextures[style];
        m.surfaceTexture = reliefTextures[style];
        renderer->drawMesh(styleMeshes[style], glm::mat4(1.0f), m);
    }
    // Curbs use a flat grey material with no texture.
    if (curbMesh) {
        render::Material m;
        m.colour = {0.62f, 0.60f, 0.56f, 1.0f};
        m.metallic = 0.0f;
        m.roughness = 0.8f;
        renderer->drawMesh(curbMesh, glm::mat4(1.0f), m);
    }
}

void PathRenderer::drawPreview(glm::vec3 from, glm::vec3 to, float width, bool valid) {
    // Exact comparisons: any movement of an end or change of width rebuilds, and an unchanged
    // preview reuses its mesh every frame.
    if (!previewMesh || from != previewFrom || to != previewTo || width != previewWidth) {
        renderer->destroyMesh(previewMesh);
        previewMesh = renderer->createMesh(buildPreviewMesh(from, to, width), "Camino: vista previa");
        previewFrom = from;
        previewTo = to;
        previewWidth = width;
        // The mesh is now a straight one, so a later curve preview with the previously stored
        // points must not match it.
        previewPoints.clear();
    }
    queuePreview(valid);
}

void PathRenderer::drawCurvePreview(const std::vector<glm::vec3>& points, float width, bool valid) {
    if (points.size() < 2) return;
    if (points.size() == 2) {
        drawPreview(points[0], points[1], width, valid);
        return;
    }
    if (!previewMesh || width != previewWidth || points != previewPoints) {
        render::MeshData mesh;
        // Each stretch gets its own pads, so every inner point carries two overlapping discs, one
        // from each neighbouring stretch.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            render::appendTransformed(mesh, buildPreviewMesh(points[i], points[i + 1], width), glm::mat4(1.0f));
        renderer->destroyMesh(previewMesh);
        previewMesh = renderer->createMesh(mesh, "Camino: vista previa curva");
        previewPoints = points;
        previewWidth = width;
        // A later straight preview must not mistake this mesh for its own.
        previewFrom = previewTo = glm::vec3(-1e9f);
    }
    queuePreview(valid);
}

void PathRenderer::queuePreview(bool valid) {
    if (!previewMesh) return;
    render::Material m;
    m.colour = valid ? glm::vec4(0.45f, 1.0f, 0.55f, 1.0f) : glm::vec4(1.0f, 0.35f, 0.30f, 1.0f);
    m.metallic = 0.0f;
    m.roughness = 0.6f;
    // Translated 3 cm up by kPreviewLift at draw time; the mesh itself stays unshifted.
    renderer->drawMesh(previewMesh, glm::translate(glm::mat4(1.0f), kPreviewLift), m);
}

} // namespace zlvr::paths
