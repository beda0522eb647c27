#pragma once
// A renderer on the recording fake device, for the renderer's unit tests and
// for those of render features.

#include "engine/render/Renderer.h"
#include "FakeDevice.h"
#include "ShaderFiles.h"

#include <memory>
#include <string>

namespace zlvr::test {

struct RendererOnFake {
    explicit RendererOnFake(uint32_t width = 1600, uint32_t height = 900) : device(width, height) {
        ensureShaderFiles(rendererShaderFiles());
        renderer = std::make_unique<render::Renderer>(device);
    }

    // The live pipeline with this debug name, or null.
    const rhi::FakeDevice::Pipeline* pipeline(const std::string& name) {
        const rhi::FakeDevice::Pipeline* found = nullptr;
        device.pipelines.forEachAlive([&](Handle<rhi::PipelineTag>, const rhi::FakeDevice::Pipeline& p) {
            if (p.name == name) found = &p;
        });
        return found;
    }
    Handle<rhi::PipelineTag> pipelineHandle(const std::string& name) {
        Handle<rhi::PipelineTag> found;
        device.pipelines.forEachAlive([&](Handle<rhi::PipelineTag> h, const rhi::FakeDevice::Pipeline& p) {
            if (p.name == name) found = h;
        });
        return found;
    }

    rhi::FakeDevice device;
    std::unique_ptr<render::Renderer> renderer;
};

// A small closed box mesh (24 vertices, 36 indices) for queuing.
render::MeshData testBox();

} // namespace zlvr::test
