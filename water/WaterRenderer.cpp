/*
 * Implements the water render feature. The constructor loads the two shaders, builds the "Water"
 * pipeline and only then registers with the renderer. submit queues items, and drawAfterSky sorts,
 * binds and draws them, then empties the queue. The destructor unregisters, waits for the GPU and
 * frees the pipeline and shaders.
 */
#include "water/WaterRenderer.h"

#include "engine/render/PipelineDescs.h"
#include "engine/render/Renderer.h"
#include "engine/rhi/CommandList.h"

#include <algorithm>

namespace zlvr::water {

WaterRenderer::WaterRenderer(render::Renderer& r) : renderer(&r) {
    rhi::Device& device = r.rhiDevice();
    // Free what was made so far when a later step throws: the App's
    // construction fails then, and the device would report the leak.
    try {
        shaders.push_back(rhi::loadShader(device, "Water.vs.spv", rhi::ShaderStage::Vertex));
        shaders.push_back(rhi::loadShader(device, "Water.ps.spv", rhi::ShaderStage::Pixel));
        rhi::GraphicsPipelineDesc desc = render::transparentPipelineDesc();
        desc.vertexShader = shaders[0];
        desc.pixelShader = shaders[1];
        desc.attributes = render::meshVertexLayout();
        desc.vertexStride = render::kMeshVertexStride;
        desc.pushConstantSize = sizeof(WaterPush);
        desc.name = "Water";
        pipeline = device.createGraphicsPipeline(desc);
    } catch (...) {
        for (Handle<rhi::ShaderTag> s : shaders) device.destroyShader(s);
        throw;
    }
    // Registration comes last, so a constructor that throws never leaves this object in the
    // renderer's feature list.
    r.addFeature(this);
}

WaterRenderer::~WaterRenderer() {
    // Unregistering first stops later frames from calling drawAfterSky on an object being
    // destroyed.
    renderer->removeFeature(this);
    rhi::Device& device = renderer->rhiDevice();
    // Command lists still in flight may use the pipeline or shaders, so they are freed only after
    // the device is idle.
    device.waitIdle();
    device.destroyPipeline(pipeline);
    for (Handle<rhi::ShaderTag> s : shaders) device.destroyShader(s);
}

void WaterRenderer::submit(render::MeshHandle mesh, const glm::mat4& model, uint8_t kind, glm::vec2 size,
                           float parameter, const glm::vec4& colour) {
    items.push_back(WaterDrawItem{mesh, model, kind, size, parameter, colour});
}

void WaterRenderer::drawAfterSky(rhi::CommandList& cmd, const render::FrameContext& ctx) {
    if (items.empty()) return;
    // Without a camera, distances are measured from the world origin.
    const glm::vec3 eye = ctx.camera ? ctx.camera->eye : glm::vec3(0.0f);
    // Back to front, so that nearer water blends over farther water. Items in
    // world coordinates (identity model) all share the origin as their key.
    std::sort(items.begin(), items.end(), [&](const WaterDrawItem& a, const WaterDrawItem& b) {
        const glm::vec3 da = glm::vec3(a.model[3]) - eye;
        const glm::vec3 db = glm::vec3(b.model[3]) - eye;
        // Squared distances keep the same order without a square root: at distances 3 and 4 the
        // keys are 9 and 16, so the farther item draws first.
        return glm::dot(da, da) > glm::dot(db, db);
    });

    cmd.beginDebugLabel("Agua");
    cmd.bindPipeline(pipeline);
    for (const WaterDrawItem& item : items) {
        const uint32_t count = renderer->bindMesh(cmd, item.mesh);
        // A zero index count from bindMesh means the mesh could not be bound, so the item is
        // skipped.
        if (count == 0) continue;
        WaterPush push;
        push.model = item.model;
        push.kind = item.kind;
        push.size = item.size;
        push.parameter = item.parameter;
        push.colour = item.colour;
        cmd.pushConstants(rhi::bytesOf(push));
        cmd.drawIndexed(count, 1, 0, 0, 0);
    }
    cmd.endDebugLabel();
    // clear keeps the capacity for the next frame's submissions.
    items.clear();
}

} // namespace zlvr::water
