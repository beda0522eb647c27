/*
 * Checks how VulkanConvert turns the engine's RHI enums and descriptions into Vulkan values. The
 * seven listed formats must map both ways, while unknown values on either side become undefined.
 * Converters given an out-of-range enum value fall back to a fixed default per type, and these
 * tests pin each default. Further tests cover combining usage flags, blend states, VkResult names,
 * the text of check()'s exception, the vertically flipped viewport, and the access mask and
 * pipeline stages chosen for each image layout.
 */
#include "engine/rhi/vulkan/VulkanConvert.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zlvr::rhi::vulkan {
namespace {

// Each row must convert in both directions, so toVkFormat and fromVkFormat stay inverse over these
// pairs.
TEST(VulkanConvert, FormatsRoundTripAndUnknownOnesAreUndefined) {
    const struct {
        Format format;
        VkFormat vk;
    } table[] = {
        {Format::RGBA8Unorm, VK_FORMAT_R8G8B8A8_UNORM},   {Format::RGBA8Srgb, VK_FORMAT_R8G8B8A8_SRGB},
        {Format::BGRA8Unorm, VK_FORMAT_B8G8R8A8_UNORM},   {Format::BGRA8Srgb, VK_FORMAT_B8G8R8A8_SRGB},
        {Format::RGBA16Float, VK_FORMAT_R16G16B16A16_SFLOAT}, {Format::R32Float, VK_FORMAT_R32_SFLOAT},
        {Format::D32Float, VK_FORMAT_D32_SFLOAT},
    };
    for (const auto& row : table) {
        EXPECT_EQ(toVkFormat(row.format), row.vk) << int(row.format);
        EXPECT_EQ(fromVkFormat(row.vk), row.format) << int(row.vk);
    }
    // Format::Undefined, the cast value Format(8) and a Vulkan format absent from the table all
    // map to undefined.
    EXPECT_EQ(toVkFormat(Format::Undefined), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(toVkFormat(Format(8)), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(fromVkFormat(VK_FORMAT_A2B10G10R10_UNORM_PACK32), Format::Undefined);

    EXPECT_EQ(toVkVertexFormat(VertexFormat::Float2), VK_FORMAT_R32G32_SFLOAT);
    EXPECT_EQ(toVkVertexFormat(VertexFormat::Float3), VK_FORMAT_R32G32B32_SFLOAT);
    EXPECT_EQ(toVkVertexFormat(VertexFormat::Float4), VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_EQ(toVkVertexFormat(VertexFormat::RGBA8Unorm), VK_FORMAT_R8G8B8A8_UNORM);
    // VertexFormat(4) is outside the four listed vertex formats and maps to VK_FORMAT_UNDEFINED.
    EXPECT_EQ(toVkVertexFormat(VertexFormat(4)), VK_FORMAT_UNDEFINED);
}

TEST(VulkanConvert, OutOfRangeValuesFallBackToTheirDefaults) {
    EXPECT_EQ(toVkCompareOp(CompareOp::Never), VK_COMPARE_OP_NEVER);
    EXPECT_EQ(toVkCompareOp(CompareOp::Greater), VK_COMPARE_OP_GREATER);
    EXPECT_EQ(toVkCompareOp(CompareOp::GreaterEqual), VK_COMPARE_OP_GREATER_OR_EQUAL);
    EXPECT_EQ(toVkCompareOp(CompareOp::NotEqual), VK_COMPARE_OP_NOT_EQUAL);
    // An out-of-range compare op becomes ALWAYS.
    EXPECT_EQ(toVkCompareOp(CompareOp(200)), VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(toVkCullMode(CullMode::Front), VkCullModeFlags(VK_CULL_MODE_FRONT_BIT));
    EXPECT_EQ(toVkCullMode(CullMode::Back), VkCullModeFlags(VK_CULL_MODE_BACK_BIT));
    // CullMode(3) turns culling off.
    EXPECT_EQ(toVkCullMode(CullMode(3)), VkCullModeFlags(VK_CULL_MODE_NONE));
    EXPECT_EQ(toVkTopology(Topology::TriangleStrip), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
    EXPECT_EQ(toVkTopology(Topology::LineList), VK_PRIMITIVE_TOPOLOGY_LINE_LIST);
    // An unknown topology becomes a triangle list.
    EXPECT_EQ(toVkTopology(Topology(9)), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_EQ(toVkShaderStage(ShaderStage::Pixel), VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_EQ(toVkShaderStage(ShaderStage::Compute), VK_SHADER_STAGE_COMPUTE_BIT);
    // An unknown shader stage becomes the vertex stage.
    EXPECT_EQ(toVkShaderStage(ShaderStage(7)), VK_SHADER_STAGE_VERTEX_BIT);
    EXPECT_EQ(toVkLoadOp(LoadOp::Load), VK_ATTACHMENT_LOAD_OP_LOAD);
    EXPECT_EQ(toVkLoadOp(LoadOp::Clear), VK_ATTACHMENT_LOAD_OP_CLEAR);
    // Unknown load and store ops both become DONT_CARE.
    EXPECT_EQ(toVkLoadOp(LoadOp(5)), VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    EXPECT_EQ(toVkStoreOp(StoreOp::Store), VK_ATTACHMENT_STORE_OP_STORE);
    EXPECT_EQ(toVkStoreOp(StoreOp(2)), VK_ATTACHMENT_STORE_OP_DONT_CARE);
}

TEST(VulkanConvert, UsageBitsCombine) {
    // Each usage bit maps to its own Vulkan bit, and the results combine with OR.
    EXPECT_EQ(toVkBufferUsage(BufferUsage::Vertex | BufferUsage::Index | BufferUsage::Uniform | BufferUsage::Storage),
              VkBufferUsageFlags(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                 VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT));
    // No usage bits give 0; no default usage is added.
    EXPECT_EQ(toVkBufferUsage(0), 0u);
    // Sampled textures are filled by transfers, so they are transfer destinations too.
    EXPECT_EQ(toVkImageUsage(TextureUsage::Sampled),
              VkImageUsageFlags(VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
    // Attachment and storage usages gain no transfer bit, unlike Sampled.
    EXPECT_EQ(toVkImageUsage(TextureUsage::ColorAttachment | TextureUsage::DepthAttachment | TextureUsage::Storage),
              VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                VK_IMAGE_USAGE_STORAGE_BIT));
}

TEST(VulkanConvert, BlendModes) {
    // Opaque leaves blending disabled.
    EXPECT_FALSE(toVkBlend(BlendMode::Opaque).blendEnable);
    // Alpha blending weights colour by source alpha and one minus source alpha, but the alpha
    // channel's source factor is ONE.
    const auto alpha = toVkBlend(BlendMode::Alpha);
    EXPECT_EQ(alpha.srcColorBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA);
    EXPECT_EQ(alpha.dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(alpha.srcAlphaBlendFactor, VK_BLEND_FACTOR_ONE);
    // Additive uses ONE as the destination factor for both colour and alpha.
    const auto additive = toVkBlend(BlendMode::Additive);
    EXPECT_EQ(additive.dstColorBlendFactor, VK_BLEND_FACTOR_ONE);
    EXPECT_EQ(additive.dstAlphaBlendFactor, VK_BLEND_FACTOR_ONE);
    // Premultiplied and any value past the known modes, such as 4 or 255, get blending on with ONE
    // and ONE_MINUS_SRC_ALPHA.
    for (BlendMode m : {BlendMode::Premultiplied, BlendMode(4), BlendMode(255)}) {
        const auto b = toVkBlend(m);
        EXPECT_TRUE(b.blendEnable);
        EXPECT_EQ(b.srcColorBlendFactor, VK_BLEND_FACTOR_ONE);
        EXPECT_EQ(b.dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    }
    // A mask of 0xF enables writes to all four RGBA channels.
    EXPECT_EQ(toVkBlend(BlendMode::Alpha).colorWriteMask, 0xFu);
}

TEST(VulkanConvert, ResultNamesAndCheckMessage) {
    const struct {
        VkResult result;
        const char* name;
    } table[] = {
        {VK_SUCCESS, "VK_SUCCESS"},
        {VK_NOT_READY, "VK_NOT_READY"},
        {VK_TIMEOUT, "VK_TIMEOUT"},
        {VK_SUBOPTIMAL_KHR, "VK_SUBOPTIMAL_KHR"},
        {VK_ERROR_OUT_OF_HOST_MEMORY, "VK_ERROR_OUT_OF_HOST_MEMORY"},
        {VK_ERROR_OUT_OF_DEVICE_MEMORY, "VK_ERROR_OUT_OF_DEVICE_MEMORY"},
        {VK_ERROR_INITIALIZATION_FAILED, "VK_ERROR_INITIALIZATION_FAILED"},
        {VK_ERROR_DEVICE_LOST, "VK_ERROR_DEVICE_LOST"},
        {VK_ERROR_LAYER_NOT_PRESENT, "VK_ERROR_LAYER_NOT_PRESENT"},
        {VK_ERROR_EXTENSION_NOT_PRESENT, "VK_ERROR_EXTENSION_NOT_PRESENT"},
        {VK_ERROR_FEATURE_NOT_PRESENT, "VK_ERROR_FEATURE_NOT_PRESENT"},
        {VK_ERROR_INCOMPATIBLE_DRIVER, "VK_ERROR_INCOMPATIBLE_DRIVER"},
        {VK_ERROR_SURFACE_LOST_KHR, "VK_ERROR_SURFACE_LOST_KHR"},
        {VK_ERROR_OUT_OF_DATE_KHR, "VK_ERROR_OUT_OF_DATE_KHR"},
        {VK_ERROR_MEMORY_MAP_FAILED, "VkResult desconocido"}, // -5
        {VkResult(12345), "VkResult desconocido"},
    };
    // Codes with no name, whether a real one like VK_ERROR_MEMORY_MAP_FAILED or an arbitrary
    // 12345, share one fallback string.
    for (const auto& row : table) EXPECT_STREQ(vkResultName(row.result), row.name) << int(row.result);

    EXPECT_NO_THROW(check(VK_SUCCESS, "nada"));
    try {
        // The message combines the call name with the result's name and numeric value;
        // VK_ERROR_DEVICE_LOST is -4.
        check(VK_ERROR_DEVICE_LOST, "vkWaitForFences");
        // Reached only when check did not throw.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Vulkan: vkWaitForFences falló (VK_ERROR_DEVICE_LOST, -4)");
    }
    // Positive status codes are failures too unless the caller handles them first.
    EXPECT_THROW(check(VK_SUBOPTIMAL_KHR, "present"), std::runtime_error);
}

TEST(VulkanConvert, ViewportIsFlippedVertically) {
    // The arguments are x, y, width, height, min and max depth; y moves to y + height and height
    // is negated, flipping the y axis.
    const VkViewport v = toVkViewport({0, 0, 800, 600, 0, 1});
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.y, 600);
    EXPECT_FLOAT_EQ(v.width, 800);
    EXPECT_FLOAT_EQ(v.height, -600);
    // With y 20 and height 40, the result has y 60 and height -40; the depth range passes through
    // unchanged.
    const VkViewport offset = toVkViewport({10, 20, 30, 40, 0.25f, 0.75f});
    EXPECT_FLOAT_EQ(offset.y, 60);
    EXPECT_FLOAT_EQ(offset.height, -40);
    EXPECT_FLOAT_EQ(offset.minDepth, 0.25f);
    EXPECT_FLOAT_EQ(offset.maxDepth, 0.75f);
}

TEST(VulkanConvert, ShaderReadableLayoutCoversVertexAndPixelStages) {
    // Shader-read images report shader-read access at both the vertex and fragment stages, so
    // reads in either stage are covered.
    const AccessAndStage read = layoutAccessAndStage(VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(read.access, VkAccessFlags(VK_ACCESS_SHADER_READ_BIT));
    EXPECT_TRUE(read.stage & VK_PIPELINE_STAGE_VERTEX_SHADER_BIT);
    EXPECT_TRUE(read.stage & VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    // UNDEFINED waits on nothing (top of pipe), PRESENT_SRC ends at the bottom of the pipe, and
    // GENERAL takes every command stage.
    EXPECT_EQ(layoutAccessAndStage(VK_IMAGE_LAYOUT_UNDEFINED).stage,
              VkPipelineStageFlags(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT));
    EXPECT_EQ(layoutAccessAndStage(VK_IMAGE_LAYOUT_PRESENT_SRC_KHR).stage,
              VkPipelineStageFlags(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT));
    EXPECT_EQ(layoutAccessAndStage(VK_IMAGE_LAYOUT_GENERAL).stage,
              VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT));
}

} // namespace
} // namespace zlvr::rhi::vulkan
