#pragma once
// Draws all translucent water of the frame: pool and fountain surfaces,
// fountain jets, river strips, and the channel water and splashes of the
// rides. A render feature: the renderer calls drawAfterSky inside the scene
// pass after the sky, so water blends over everything opaque.
//
// Producers submit items while the frame is being prepared; drawAfterSky
// sorts them far to near by the distance from the eye to each model matrix's
// translation, draws each with the "Water" pipeline (alpha blended, depth
// tested, no depth writes) and forgets them. Meshes are the renderer's
// (Renderer::createMesh, render::Vertex layout); a stale handle is skipped.
// Items belong to one frame: when the renderer draws no frame (minimised,
// swapchain rebuilding) the App calls clearItems, so nothing piles up.
//
// Construction loads "Water.vs.spv" and "Water.ps.spv" and throws what shader
// loading and pipeline creation throw. Main thread only.

#include "engine/render/RenderTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::render { class Renderer; }

namespace zlvr::water {

// Kinds the water shader tells apart.
enum WaterKind : uint8_t {
    kStillWater = 0,   // pools, fountain basins
    kFlowingWater = 1, // rivers, ride channels
    kJetWater = 2,     // fountain jets, ride splashes
};

struct WaterDrawItem {
    render::MeshHandle mesh;
    glm::mat4 model{1.0f};
    uint32_t kind = kStillWater;
    glm::vec2 size{1.0f, 1.0f}; // the surface's extent in metres
    float parameter = 1.0f;     // still: ripple strength; flowing: flow speed; jet: spray strength
    glm::vec4 colour{1.0f};     // linear rgb, alpha = opacity
};

// Push-constant block of the "Water" pipeline, read by both stages.
struct WaterPush {
    glm::mat4 model{1.0f};
    uint32_t kind = 0;
    glm::vec2 size{1.0f, 1.0f};
    float parameter = 1.0f;
    glm::vec4 colour{1.0f};
};
static_assert(sizeof(WaterPush) == 96);
static_assert(offsetof(WaterPush, kind) == 64 && offsetof(WaterPush, size) == 68);
static_assert(offsetof(WaterPush, parameter) == 76 && offsetof(WaterPush, colour) == 80);

class WaterRenderer final : public render::RenderFeature {
public:
    explicit WaterRenderer(render::Renderer& renderer);
    ~WaterRenderer() override;
    WaterRenderer(const WaterRenderer&) = delete;
    WaterRenderer& operator=(const WaterRenderer&) = delete;

    // Queues one surface for this frame. `kind` is a WaterKind.
    void submit(render::MeshHandle mesh, const glm::mat4& model, uint8_t kind, glm::vec2 size, float parameter,
                const glm::vec4& colour);
    // Forgets this frame's items without drawing them (keeps the capacity).
    void clearItems() { items.clear(); }

    // Water casts no shadows and has no opaque part.
    void drawAfterSky(rhi::CommandList& cmd, const render::FrameContext& ctx) override;

    render::Renderer* renderer = nullptr;
    std::vector<Handle<rhi::ShaderTag>> shaders; // vertex, pixel
    Handle<rhi::PipelineTag> pipeline;
    std::vector<WaterDrawItem> items;
};

} // namespace zlvr::water
