#include "engine/render/PipelineDescs.h"

#include "engine/platform/Files.h"

namespace zlvr::rhi {

Handle<ShaderTag> loadShader(Device& device, const char* fileName, ShaderStage stage) {
    const std::vector<uint8_t> code = readFile(basePath() / "shaders" / fileName);
    ShaderDesc desc;
    desc.stage = stage;
    desc.code = code;
    desc.entryPoint = "main";
    desc.name = fileName;
    return device.createShader(desc);
}

} // namespace zlvr::rhi

namespace zlvr::render {

rhi::GraphicsPipelineDesc scenePipelineDesc() {
    rhi::GraphicsPipelineDesc d;
    d.topology = rhi::Topology::TriangleList;
    d.cull = rhi::CullMode::Back;
    d.blend = rhi::BlendMode::Opaque;
    d.depthTest = 1;
    d.depthWrite = 1;
    d.depthCompare = rhi::CompareOp::Greater;
    d.colorFormats = {rhi::Format::RGBA16Float};
    d.depthFormat = rhi::Format::D32Float;
    return d;
}

rhi::GraphicsPipelineDesc shadowPipelineDesc() {
    rhi::GraphicsPipelineDesc d;
    d.cull = rhi::CullMode::None;
    d.depthClamp = 1;
    d.depthBiasConstant = -0.5f;
    d.depthBiasSlope = -1.0f;
    d.depthTest = 1;
    d.depthWrite = 1;
    d.depthCompare = rhi::CompareOp::Greater;
    d.depthFormat = rhi::Format::D32Float;
    d.colorFormats.clear();
    return d;
}

rhi::GraphicsPipelineDesc transparentPipelineDesc() {
    rhi::GraphicsPipelineDesc d = scenePipelineDesc();
    d.blend = rhi::BlendMode::Alpha;
    d.depthWrite = 0;
    d.cull = rhi::CullMode::None;
    return d;
}

const std::vector<rhi::VertexAttribute>& meshVertexLayout() {
    static const std::vector<rhi::VertexAttribute> layout{
        {0, rhi::VertexFormat::Float3, 0},
        {1, rhi::VertexFormat::Float3, 12},
        {2, rhi::VertexFormat::Float2, 24},
    };
    return layout;
}

} // namespace zlvr::render
