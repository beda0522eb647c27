/*
 * Maps the rendering interface's enums and flag words onto Vulkan values, each switch falling back
 * to a fixed default for values it does not list. It also holds the one error check used by every
 * device call, the table of access masks and pipeline stages per image layout that transitionImage
 * builds its barriers from, and a barrier for a range of mips of a colour image. None of it
 * touches device state.
 */
#include "engine/rhi/vulkan/VulkanConvert.h"

#include <fmt/format.h>

#include <stdexcept>

namespace zlvr::rhi::vulkan {

// Callers that accept a positive code, as beginFrame does with VK_SUBOPTIMAL_KHR, must test for it
// before calling this, since any result other than VK_SUCCESS throws.
void check(VkResult result, const char* what) {
    if (result == VK_SUCCESS) return;
    throw std::runtime_error(fmt::format("Vulkan: {} falló ({}, {})", what, vkResultName(result), int32_t(result)));
}

// Only the results the device code expects to meet are named; the numeric value printed by check
// still identifies any other.
const char* vkResultName(VkResult result) {
    switch (result) {
    case VK_SUCCESS: return "VK_SUCCESS";
    case VK_NOT_READY: return "VK_NOT_READY";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    case VK_SUBOPTIMAL_KHR: return "VK_SUBOPTIMAL_KHR";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    default: return "VkResult desconocido";
    }
}

// Unlisted formats give VK_FORMAT_UNDEFINED, which the Vulkan calls that take it will reject.
VkFormat toVkFormat(Format format) {
    switch (format) {
    case Format::RGBA8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case Format::RGBA8Srgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case Format::BGRA8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case Format::BGRA8Srgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case Format::RGBA16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::R32Float: return VK_FORMAT_R32_SFLOAT;
    case Format::D32Float: return VK_FORMAT_D32_SFLOAT;
    default: return VK_FORMAT_UNDEFINED;
    }
}

// The inverse of toVkFormat over the same seven formats, so a round trip through both returns the
// starting value. Any other Vulkan format maps to Format::Undefined.
Format fromVkFormat(VkFormat format) {
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return Format::RGBA8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return Format::RGBA8Srgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return Format::BGRA8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return Format::BGRA8Srgb;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return Format::RGBA16Float;
    case VK_FORMAT_R32_SFLOAT: return Format::R32Float;
    case VK_FORMAT_D32_SFLOAT: return Format::D32Float;
    default: return Format::Undefined;
    }
}

// Vertex attributes are 32-bit floats except RGBA8Unorm, which the shader reads as four normalised
// values in 0..1.
VkFormat toVkVertexFormat(VertexFormat format) {
    switch (format) {
    case VertexFormat::Float2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::RGBA8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    default: return VK_FORMAT_UNDEFINED;
    }
}

// Unlisted operations, Always among them, compare as always-pass.
VkCompareOp toVkCompareOp(CompareOp op) {
    switch (op) {
    case CompareOp::Never: return VK_COMPARE_OP_NEVER;
    case CompareOp::Less: return VK_COMPARE_OP_LESS;
    case CompareOp::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareOp::Greater: return VK_COMPARE_OP_GREATER;
    case CompareOp::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareOp::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareOp::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    default: return VK_COMPARE_OP_ALWAYS;
    }
}

// Anything other than Front or Back disables culling.
VkCullModeFlags toVkCullMode(CullMode mode) {
    switch (mode) {
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
    default: return VK_CULL_MODE_NONE;
    }
}

// TriangleList and every unlisted topology map to a triangle list.
VkPrimitiveTopology toVkTopology(Topology topology) {
    switch (topology) {
    case Topology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case Topology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// Vertex is the fallback, so an unlisted stage builds as a vertex shader.
VkShaderStageFlagBits toVkShaderStage(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Pixel: return VK_SHADER_STAGE_FRAGMENT_BIT;
    case ShaderStage::Compute: return VK_SHADER_STAGE_COMPUTE_BIT;
    default: return VK_SHADER_STAGE_VERTEX_BIT;
    }
}

// Each interface bit adds one Vulkan bit. A usage word of 0 yields 0, and bits not tested here are
// dropped.
VkBufferUsageFlags toVkBufferUsage(uint32_t usage) {
    VkBufferUsageFlags flags = 0;
    if (usage & BufferUsage::Vertex) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (usage & BufferUsage::Index) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (usage & BufferUsage::Uniform) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (usage & BufferUsage::Storage) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    return flags;
}

VkImageUsageFlags toVkImageUsage(uint32_t usage) {
    VkImageUsageFlags flags = 0;
    if (usage & TextureUsage::Sampled) flags |= VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (usage & TextureUsage::ColorAttachment) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (usage & TextureUsage::DepthAttachment) flags |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (usage & TextureUsage::Storage) flags |= VK_IMAGE_USAGE_STORAGE_BIT;
    return flags;
}

// Values other than Load and Clear mean the old contents are not needed.
VkAttachmentLoadOp toVkLoadOp(LoadOp op) {
    switch (op) {
    case LoadOp::Load: return VK_ATTACHMENT_LOAD_OP_LOAD;
    case LoadOp::Clear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

// Anything but Store lets the driver discard the results after the pass.
VkAttachmentStoreOp toVkStoreOp(StoreOp op) {
    return op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
}

// Every mode writes all four channels. Opaque returns with blending off; the rest add source and
// destination terms.
VkPipelineColorBlendAttachmentState toVkBlend(BlendMode mode) {
    VkPipelineColorBlendAttachmentState s{};
    s.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (mode == BlendMode::Opaque) return s;
    s.blendEnable = VK_TRUE;
    s.colorBlendOp = VK_BLEND_OP_ADD;
    s.alphaBlendOp = VK_BLEND_OP_ADD;
    switch (mode) {
    // Straight alpha: a source of alpha 0.25 gives colour 0.25 x src + 0.75 x dst. The destination
    // alpha keeps the same 1 - src alpha share, plus the full source alpha.
    case BlendMode::Alpha:
        s.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        break;
    case BlendMode::Additive:
        // Source and destination are summed at full weight, so overlapping draws only brighten.
        s.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        break;
    default: // Premultiplied, and every value above 3
        // The source colour is taken as already multiplied by its alpha, so only the destination
        // is scaled, by 1 - src alpha.
        s.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
        s.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        s.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        s.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        break;
    }
    return s;
}

// For example, x 0, y 0, width 800, height 600 becomes origin y 600 and height -600, which puts
// the interface's top edge at the top of the window.
VkViewport toVkViewport(const Viewport& v) {
    return VkViewport{v.x, v.y + v.height, v.width, -v.height, v.minDepth, v.maxDepth};
}

// The access and stage a layout implies on each side of a transition. When leaving a layout they
// are the work the barrier waits for; when entering one they are the work it holds back.
AccessAndStage layoutAccessAndStage(VkImageLayout layout) {
    switch (layout) {
    // An undefined image has no earlier use worth waiting for, so the barrier waits on nothing.
    case VK_IMAGE_LAYOUT_UNDEFINED: return {0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT};
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return {VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return {VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT};
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        return {VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: return {VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL: return {VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT};
    // Presentation is not pipeline work, so the barrier only needs bottom of pipe on that side,
    // with no access.
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR: return {0, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT};
    // Any other layout falls back to waiting on all commands with no access mask, the broadest
    // stage choice.
    default: return {0, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT};
    }
}

// Unlike transitionImage, the caller chooses access and stages itself and no tracked layout is
// updated. For example, firstMip 2 with mipCount 1 moves only the third mip level.
void mipBarrier(VkCommandBuffer cmd, VkImage image, uint32_t firstMip, uint32_t mipCount, VkImageLayout oldLayout,
                VkImageLayout newLayout, VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                VkPipelineStageFlags dstStage) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = srcAccess;
    b.dstAccessMask = dstAccess;
    b.oldLayout = oldLayout;
    b.newLayout = newLayout;
    b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, firstMip, mipCount, 0, 1};
    vkCmdPipelineBarrier(cmd, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

} // namespace zlvr::rhi::vulkan
