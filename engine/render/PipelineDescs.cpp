/*
 * Loads shader modules from the shaders folder and builds the fixed pipeline descriptions the
 * passes share. It also trims the mesh vertex layout to the inputs a SPIR-V vertex program
 * declares, found by scanning its instruction stream.
 */
#include "engine/render/PipelineDescs.h"

#include "engine/platform/Files.h"

#include <algorithm>
#include <cstring>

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

// Depth clamp keeps casters in front of the cascade's near plane instead of clipping them. With a
// Greater compare, a smaller depth lies farther away, so the negative bias pushes casters away
// from the light.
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

// Transparent surfaces are still depth-tested against opaque ones, but they write no depth, so
// they never hide each other.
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

std::vector<uint32_t> spirvInputLocations(std::span<const uint8_t> code) {
    constexpr uint32_t kMagic = 0x07230203u;
    constexpr uint32_t kOpDecorate = 71, kOpVariable = 59;
    constexpr uint32_t kDecorationLocation = 30, kStorageInput = 1;
    // Valid code needs the five-word header and a whole number of 32-bit words; it is read in
    // native byte order.
    if (code.size() < 20 || code.size() % 4 != 0) return {};
    std::vector<uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), code.size());
    if (words[0] != kMagic) return {};

    std::vector<std::pair<uint32_t, uint32_t>> locationOf; // (id, location)
    std::vector<uint32_t> inputs;                          // ids of Input variables
    // Instructions start after the header, and each one's first word holds its word count in the
    // high 16 bits and its opcode in the low 16.
    for (size_t i = 5; i < words.size();) {
        const uint32_t count = words[i] >> 16;
        const uint32_t op = words[i] & 0xffffu;
        // A zero count would never advance the scan, and an overrun means the stream is malformed;
        // both give an empty result.
        if (count == 0 || i + count > words.size()) return {};
        if (op == kOpDecorate && count >= 4 && words[i + 2] == kDecorationLocation)
            locationOf.emplace_back(words[i + 1], words[i + 3]);
        if (op == kOpVariable && count >= 4 && words[i + 3] == kStorageInput) inputs.push_back(words[i + 2]);
        i += count;
    }
    std::vector<uint32_t> locations;
    // Decorations and variables are matched only after the scan, so their order in the module does
    // not matter.
    for (const auto& [id, location] : locationOf) {
        if (std::find(inputs.begin(), inputs.end(), id) != inputs.end()) locations.push_back(location);
    }
    std::sort(locations.begin(), locations.end());
    locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    return locations;
}

// Example: a depth-only program reading only location 0 gets just the position attribute at offset
// 0. Locations outside the mesh layout are ignored.
std::vector<rhi::VertexAttribute> meshVertexLayoutFor(std::span<const uint8_t> code) {
    const std::vector<uint32_t> read = spirvInputLocations(code);
    if (read.empty()) return meshVertexLayout();
    std::vector<rhi::VertexAttribute> layout;
    for (const rhi::VertexAttribute& a : meshVertexLayout()) {
        if (std::find(read.begin(), read.end(), a.location) != read.end()) layout.push_back(a);
    }
    return layout;
}

} // namespace zlvr::render
