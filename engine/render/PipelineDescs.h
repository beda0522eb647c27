#pragma once
// Shader loading and the pipeline descriptions shared by the renderer and the
// render features (terrain, water), so that their pipelines match the formats
// of the passes they draw into. Each helper returns a description the caller
// completes with shaders, vertex layout, push-constant size and name.

#include "engine/rhi/Device.h"

#include <span>
#include <vector>

namespace zlvr::rhi {

// Reads <basePath>/shaders/<fileName> and creates the module with entry point
// "main", named after the file. Throws "No se pudo abrir el archivo: {}" for a
// missing file and the device's message for invalid code.
Handle<ShaderTag> loadShader(Device& device, const char* fileName, ShaderStage stage);

} // namespace zlvr::rhi

namespace zlvr::render {

// Triangle list, back faces culled, opaque, depth test and write with Greater
// (reversed depth), one RGBA16Float colour target and D32Float depth.
rhi::GraphicsPipelineDesc scenePipelineDesc();
// Depth only (D32Float), no culling, depth clamp, negative bias (reversed depth).
rhi::GraphicsPipelineDesc shadowPipelineDesc();
// The scene description with alpha blending, no depth write, no culling.
rhi::GraphicsPipelineDesc transparentPipelineDesc();
// The layout of render::Vertex: position, normal, texture coordinate; stride 32.
const std::vector<rhi::VertexAttribute>& meshVertexLayout();
inline constexpr uint32_t kMeshVertexStride = 32;

// Locations of the vertex inputs a SPIR-V program reads (its Input variables
// decorated with a Location; built-ins left out), ascending. Empty when the
// code is not SPIR-V or declares none.
std::vector<uint32_t> spirvInputLocations(std::span<const uint8_t> code);
// The attributes of the mesh layout that a vertex program with this code
// reads, for pipelines whose program ignores part of the vertex (depth only);
// the stride stays kMeshVertexStride. Code that yields no locations (not
// SPIR-V, or a placeholder) gets the whole layout.
std::vector<rhi::VertexAttribute> meshVertexLayoutFor(std::span<const uint8_t> code);

} // namespace zlvr::render
