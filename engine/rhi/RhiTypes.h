#pragma once
// Tags, enumerations and descriptor records of the rendering interface.
//
// Every enumeration is a small unsigned integer whose values are fixed: code
// and shaders may store them. Out-of-range values are tolerated where noted
// (they fall back to the named default). Descriptors are plain structures
// filled by the caller and read only during the call that takes them; their
// `name`/`label` strings are debug names that may be null.

#include "engine/rhi/Handle.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zlvr::rhi {

struct BufferTag {};
struct TextureTag {};
struct ShaderTag {};
struct PipelineTag {};

using BufferHandle = Handle<BufferTag>;
using TextureHandle = Handle<TextureTag>;
using ShaderHandle = Handle<ShaderTag>;
using PipelineHandle = Handle<PipelineTag>;

enum class Backend : uint8_t { Vulkan = 0 };

enum class Format : uint8_t {
    Undefined = 0,
    RGBA8Unorm = 1,
    RGBA8Srgb = 2,
    BGRA8Unorm = 3,
    BGRA8Srgb = 4,
    RGBA16Float = 5,
    R32Float = 6,
    D32Float = 7, // depth
};

enum class VertexFormat : uint8_t { Float2 = 0, Float3 = 1, Float4 = 2, RGBA8Unorm = 3 };

enum class ShaderStage : uint8_t { Vertex = 0, Pixel = 1, Compute = 2 };

// Any value above 7 also means Always.
enum class CompareOp : uint8_t {
    Never = 0, Less = 1, LessEqual = 2, Greater = 3, GreaterEqual = 4, Equal = 5, NotEqual = 6, Always = 7
};

// Other values: no culling. Front faces are counter-clockwise.
enum class CullMode : uint8_t { None = 0, Front = 1, Back = 2 };

// Other values: triangle list.
enum class Topology : uint8_t { TriangleList = 0, TriangleStrip = 1, LineList = 2 };

// Values above 3 behave as Premultiplied.
//   Alpha:         colour src alpha / 1 - src alpha, alpha 1 / 1 - src alpha
//   Premultiplied: colour 1 / 1 - src alpha,         alpha 1 / 1 - src alpha
//   Additive:      colour 1 / 1,                     alpha 1 / 1
enum class BlendMode : uint8_t { Opaque = 0, Alpha = 1, Premultiplied = 2, Additive = 3 };

// Load keeps the contents; Clear and DontCare discard them (other values: don't care).
enum class LoadOp : uint8_t { Load = 0, Clear = 1, DontCare = 2 };

// Any non-zero value: don't care, the contents are undefined after the pass.
enum class StoreOp : uint8_t { Store = 0, DontCare = 1 };

// Bit sets, combined with |; the descriptor fields are plain u32.
struct BufferUsage {
    enum : uint32_t { Vertex = 1, Index = 2, Uniform = 4, Storage = 8 };
};
struct TextureUsage {
    enum : uint32_t { Sampled = 1, ColorAttachment = 2, DepthAttachment = 4, Storage = 8 };
};

struct DeviceDesc {
    Backend backend = Backend::Vulkan;
    // Validation layer, its messages routed to the log, GPU object names and pass labels.
    uint8_t validation = 0;
    // Present first-in-first-out at the display's refresh rate.
    uint8_t vsync = 1;
};

struct BufferDesc {
    uint64_t size = 0;
    uint32_t usage = 0; // BufferUsage bits
    // Stays mapped in CPU-visible memory (writes are plain copies); otherwise
    // device memory written through a transfer.
    uint8_t hostVisible = 0;
    const char* name = nullptr;
};

// Always 2D, one layer, one sample.
struct TextureDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1; // 0 and 1 both mean one level
    Format format = Format::Undefined;
    uint32_t usage = 0; // TextureUsage bits
    const char* name = nullptr;
};

struct ShaderDesc {
    ShaderStage stage = ShaderStage::Vertex;
    std::span<const uint8_t> code; // SPIR-V, size non-zero and a multiple of 4
    const char* entryPoint = nullptr; // null means "main"
    const char* name = nullptr;
};

// Reads vertex buffer binding 0, one element per vertex.
struct VertexAttribute {
    uint32_t location = 0;
    VertexFormat format = VertexFormat::Float3;
    uint32_t offset = 0;
};

struct GraphicsPipelineDesc {
    Handle<ShaderTag> vertexShader;   // null = no vertex stage
    Handle<ShaderTag> pixelShader;    // null = no pixel stage (depth-only)
    std::vector<VertexAttribute> attributes; // empty = no vertex input at all
    uint32_t vertexStride = 0;
    Topology topology = Topology::TriangleList;
    CullMode cull = CullMode::Back;
    uint8_t wireframe = 0; // 1 = lines, anything else fills
    BlendMode blend = BlendMode::Opaque; // same for every colour attachment
    float depthBiasConstant = 0.0f; // bias is on when this or the slope is non-zero
    float depthBiasSlope = 0.0f;
    uint8_t depthClamp = 0;
    uint8_t depthTest = 1;
    uint8_t depthWrite = 1;
    CompareOp depthCompare = CompareOp::Greater; // reversed depth: near = 1, cleared to 0
    std::vector<Format> colorFormats; // one per colour attachment, in order
    Format depthFormat = Format::Undefined; // Undefined = no depth attachment
    uint32_t pushConstantSize = 0; // bytes for vertex and pixel stages; 0 = none
    const char* name = nullptr;
};

struct ColorAttachment {
    Handle<TextureTag> texture;
    LoadOp load = LoadOp::Clear;
    StoreOp store = StoreOp::Store;
    std::array<float, 4> clearColor{0.0f, 0.0f, 0.0f, 1.0f};
};

inline constexpr uint32_t kMaxColorAttachments = 8;

struct RenderingDesc {
    std::span<const ColorAttachment> colorAttachments; // at most 8
    Handle<TextureTag> depth; // null = no depth attachment
    LoadOp depthLoad = LoadOp::Clear;
    StoreOp depthStore = StoreOp::Store;
    float depthClear = 0.0f;
    const char* label = nullptr;
};

// Pixels, origin at the top left of the render area.
struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

struct ScissorRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct DeviceStats {
    uint64_t frameCount = 0;      // frames ended since the device was created
    uint64_t drawCalls = 0;       // draws recorded in the last ended frame
    uint64_t gpuMemoryBytes = 0;  // live allocations over all memory heaps
    uint64_t validationErrors = 0; // process-wide; 0 while validation is off
    double cpuWaitMs = 0.0;       // fence wait + image acquisition of the last waiting beginFrame
};

// Shader resource interface shared with every SPIR-V program.
inline constexpr uint32_t kMaxBindlessTextures = 4096; // set 0 binding 0
inline constexpr uint32_t kSamplerCount = 3;           // set 0 binding 1: repeat/aniso, clamp, nearest
inline constexpr uint32_t kMaxBindlessBuffers = 1024;  // set 0 binding 3
inline constexpr uint32_t kFrameConstantsSize = 4096;  // set 1 binding 0
inline constexpr uint32_t kFramesInFlight = 2;
inline constexpr uint32_t kDefaultStorageBufferSize = 256;

// Byte views for the span arguments of the device and the command list.
template <typename T>
std::span<const uint8_t> asBytes(std::span<const T> values) {
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes()};
}
template <typename T>
std::span<const uint8_t> asBytes(const std::vector<T>& values) {
    return {reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T)};
}
template <typename T>
std::span<const uint8_t> bytesOf(const T& value) {
    return {reinterpret_cast<const uint8_t*>(&value), sizeof(T)};
}

} // namespace zlvr::rhi
