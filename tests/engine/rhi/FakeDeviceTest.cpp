// The recording fake stands in for the GPU in every test above the device, so
// it must reject the same bad calls the real device rejects.
#include "support/FakeDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace zlvr::rhi {
namespace {

TEST(FakeDevice, BufferWritesPastTheEndThrowAndWriteNothing) {
    FakeDevice device;
    const std::vector<uint8_t> eight(8, 7);
    // A 4-byte buffer given 8 bytes of initial data must throw.
    EXPECT_THROW(device.createBuffer({.size = 4, .usage = BufferUsage::Vertex}, eight), std::runtime_error);
    // A 16-byte host-visible buffer with no initial data, so it starts zeroed.
    const auto buffer = device.createBuffer({.size = 16, .usage = BufferUsage::Storage, .hostVisible = 1}, {});
    // Offset 8 plus 8 bytes ends exactly at 16, so this write is accepted.
    device.writeBuffer(buffer, eight, 8); // exactly to the end
    EXPECT_THROW(device.writeBuffer(buffer, eight, 9), std::runtime_error);
    // (2^64 - 3) + 8 wraps to 5, yet the write must still be rejected.
    EXPECT_THROW(device.writeBuffer(buffer, eight, ~0ull - 2), std::runtime_error); // offset + size wraps
    // Byte 7 is untouched and byte 15 holds 7, so only the accepted write landed, and writes
    // counts it exactly once.
    EXPECT_EQ(device.buffer(buffer)->contents[7], 0);
    EXPECT_EQ(device.buffer(buffer)->contents[15], 7);
    EXPECT_EQ(device.buffer(buffer)->writes, 1u);
}

TEST(FakeDevice, RecordsFrameCommandsAndIgnoresStaleHandles) {
    FakeDevice device(320, 200);
    const auto texture = device.createTexture({.width = 4, .height = 4, .format = Format::RGBA8Srgb,
                                               .usage = TextureUsage::Sampled, .name = "t"});
    // A live texture has a non-zero bindless index; once destroyed, its handle yields 0 and a null
    // description.
    EXPECT_NE(device.textureBindlessIndex(texture), 0u);
    device.destroyTexture(texture);
    EXPECT_EQ(device.textureBindlessIndex(texture), 0u);
    EXPECT_EQ(device.textureDesc(texture), nullptr);

    CommandList* cmd = device.beginFrame();
    ASSERT_NE(cmd, nullptr);
    const std::array<ColorAttachment, 1> color{ColorAttachment{.texture = device.swapchainTexture()}};
    cmd->beginRendering({.colorAttachments = color, .label = "Final"});
    cmd->draw(3, 1, 0, 0);
    cmd->endRendering();
    device.endFrame();
    // The fake records each command, so the draw and the labelled BeginRendering can be looked up
    // by kind afterwards.
    EXPECT_EQ(device.commandList.count(FakeCommand::Kind::Draw), 1u);
    EXPECT_EQ(device.commandList.ofKind(FakeCommand::Kind::BeginRendering)[0]->label, "Final");
    EXPECT_EQ(device.stats().drawCalls, 1u);
    // No objects are live: the destroyed texture no longer counts, and the swapchain texture used
    // above is not counted either.
    EXPECT_EQ(device.liveObjects(), 0u);

    // While minimised, beginFrame returns null and the frame counter stays at 1.
    device.setMinimised(true);
    EXPECT_EQ(device.beginFrame(), nullptr);
    EXPECT_EQ(device.stats().frameCount, 1u);
}

} // namespace
} // namespace zlvr::rhi
