/*
 * Checks ImGuiLayer against a FakeDevice that records commands and keeps tables of buffers,
 * textures and pipelines, with an offscreen SDL window. The fixture builds the window and then the
 * layer over one shared FakeDevice. frame() drives one device frame around one UI frame in a fixed
 * order: device.beginFrame, layer->beginFrame, the test's UI calls, layer->render,
 * device.endFrame. Tests then inspect the recorded command list and the fake's objects. The layer
 * is built from the window and clears the window's event hook when destroyed, so teardown resets
 * the layer before the window.
 */
#include "engine/render/ImGuiLayer.h"

#include "engine/platform/Window.h"
#include "support/FakeDevice.h"
#include "support/ShaderFiles.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace zlvr;
using Kind = rhi::FakeCommand::Kind;

namespace {

class ImGuiLayerTest : public ::testing::Test {
protected:
    ImGuiLayerTest() {
        // The layer creates its "ImGui" pipeline in its constructor, so these shader files must
        // exist before the layer is made.
        test::ensureShaderFiles({"ImGui.vs.spv", "ImGui.ps.spv"});
        // The offscreen driver lets SDL create the 800 x 600 window with no display attached.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        window = std::make_unique<Window>(WindowDesc{"Zelvora", 800, 600, false, false, false});
        layer = std::make_unique<ImGuiLayer>(*window, device);
        // A null ini filename keeps ImGui from loading or saving window positions between tests.
        ImGui::GetIO().IniFilename = nullptr;
    }
    ~ImGuiLayerTest() override {
        layer.reset();
        window.reset();
    }

    // One device frame with one UI frame; `ui` runs between beginFrame and render.
    rhi::FakeCommandList& frame(const std::function<void()>& ui = {}) {
        rhi::CommandList* cmd = device.beginFrame();
        EXPECT_NE(cmd, nullptr);
        layer->beginFrame();
        if (ui) ui();
        layer->render(*cmd);
        device.endFrame();
        // This is the device's single command list, so it holds only the latest recorded frame;
        // read it before calling frame() again.
        return device.commandList;
    }

    rhi::FakeDevice::Buffer* boundVertexBuffer() {
        // Takes the first vertex-buffer bind of the frame and resolves its handle in the fake;
        // returns nullptr if nothing was bound.
        auto binds = device.commandList.ofKind(Kind::BindVertexBuffer);
        return binds.empty() ? nullptr : device.buffer(binds[0]->buffer);
    }
    rhi::FakeDevice::Buffer* boundIndexBuffer() {
        auto binds = device.commandList.ofKind(Kind::BindIndexBuffer);
        return binds.empty() ? nullptr : device.buffer(binds[0]->buffer);
    }

    // The 800 x 600 size is what the push-constant scale and the full-pass scissor are checked
    // against.
    rhi::FakeDevice device{800, 600};
    std::unique_ptr<Window> window;
    std::unique_ptr<ImGuiLayer> layer;
};

// Puts exactly `vertices` vertices and `indices` indices on the background list.
void addGeometry(int vertices, int indices) {
    // The background draw list is drawn even when no window is open, so raw geometry can be added
    // without any widgets.
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    list->PrimReserve(indices, vertices);
    // The white-pixel UV makes each vertex sample the atlas's solid white texel.
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    // Positions wrap at 800 and 600 so they stay on the display. The tests later read these exact
    // values back, for example vertex 799 has x 799.
    for (int i = 0; i < vertices; ++i) list->PrimWriteVtx(ImVec2(float(i % 800), float(i % 600)), uv, IM_COL32_WHITE);
    // i % vertices keeps every index within the reserved vertices.
    for (int i = 0; i < indices; ++i) list->PrimWriteIdx(ImDrawIdx(i % vertices));
}

std::vector<uint8_t> textureBytes(rhi::FakeDevice& device, const ImTextureData& texture) {
    // The backend data starts with the texture's handle.
    auto* handle = static_cast<const Handle<rhi::TextureTag>*>(texture.BackendUserData);
    return device.texture(*handle)->contents;
}

} // namespace

TEST_F(ImGuiLayerTest, PipelineReadsTheLibrarysVertexLayoutAndTeardownFreesEverything) {
    // Constructing the layer creates exactly one pipeline and nothing else of that kind.
    ASSERT_EQ(device.pipelines.liveCount, 1u);
    rhi::FakeDevice::Pipeline p;
    // There is only one live record, so this copies that pipeline.
    device.pipelines.forEachAlive([&](auto, const rhi::FakeDevice::Pipeline& record) { p = record; });
    EXPECT_EQ(p.name, "ImGui");
    ASSERT_EQ(p.desc.attributes.size(), 3u);
    EXPECT_EQ(p.desc.attributes[0].offset, offsetof(ImDrawVert, pos));
    EXPECT_EQ(p.desc.attributes[1].offset, offsetof(ImDrawVert, uv));
    EXPECT_EQ(p.desc.attributes[2].offset, offsetof(ImDrawVert, col));
    EXPECT_EQ(p.desc.attributes[2].format, rhi::VertexFormat::RGBA8Unorm);
    // 20 bytes is ImDrawVert: 8 for pos, 8 for uv and 4 for the packed colour.
    EXPECT_EQ(p.desc.vertexStride, 20u);
    EXPECT_EQ(p.desc.blend, rhi::BlendMode::Alpha);
    // Culling is off because ImGui's triangles are not guaranteed to share one winding.
    EXPECT_EQ(p.desc.cull, rhi::CullMode::None);
    EXPECT_EQ(p.desc.depthTest, 0);
    // 32 bytes are four floats of scale and translate followed by four uint32 words, decoded in
    // the push-block test.
    EXPECT_EQ(p.desc.pushConstantSize, 32u);
    EXPECT_EQ(p.desc.colorFormats, std::vector<rhi::Format>{device.swapchainFormat()});
    // The layer installs a window event hook on construction and removes it on destruction.
    EXPECT_TRUE(window->eventHook);

    frame([] { ImGui::Begin("Ventana"); ImGui::Text("Hola"); ImGui::End(); });
    EXPECT_GT(device.liveObjects(), 0u);
    // Destroying the layer must wait for the device to go idle and free every buffer, texture and
    // pipeline it made, leaving the fake with no live objects.
    layer.reset();
    EXPECT_EQ(device.liveObjects(), 0u);
    EXPECT_FALSE(window->eventHook);
    EXPECT_GE(device.waitIdleCalls, 1u);
}

// Two frame slots; buffers only grow, to twice the need with floors of
// 64 KiB of vertices and 32 KiB of indices.
TEST_F(ImGuiLayerTest, BuffersGrowPerFrameSlotOnlyWhenTheFrameNeedsMore) {
    // 1000 vertices x 20 bytes = 20000 and 3000 indices x 2 bytes = 6000. Twice those (40000 and
    // 12000) are below the floors, so the floor sizes 65536 and 32768 are used.
    frame([] { addGeometry(1000, 3000); });
    rhi::FakeDevice::Buffer* vb0 = boundVertexBuffer();
    rhi::FakeDevice::Buffer* ib0 = boundIndexBuffer();
    ASSERT_TRUE(vb0 && ib0);
    EXPECT_EQ(vb0->desc.size, 65536u);
    EXPECT_EQ(ib0->desc.size, 32768u);
    EXPECT_EQ(vb0->name, "ImGui vértices");
    EXPECT_EQ(ib0->name, "ImGui índices");
    EXPECT_TRUE(vb0->desc.hostVisible);
    const auto slot0 = device.commandList.ofKind(Kind::BindVertexBuffer)[0]->buffer;

    // The second frame uses the other slot, which gets its own buffer pair.
    frame([] { addGeometry(1000, 3000); });
    EXPECT_NE(device.commandList.ofKind(Kind::BindVertexBuffer)[0]->buffer, slot0) << "each slot has its own pair";

    // The third frame is back on slot 0. 2000 x 20 = 40000 bytes fits in 65536, so the existing
    // buffer is reused and nothing is destroyed.
    frame([] { addGeometry(2000, 3000); }); // 40000 bytes fit
    EXPECT_EQ(device.commandList.ofKind(Kind::BindVertexBuffer)[0]->buffer, slot0);
    EXPECT_TRUE(device.destroyedBuffers.empty());

    // This frame takes slot 1, so the large frame that follows lands on slot 0 again.
    frame([] { addGeometry(1000, 3000); });
    frame([] { addGeometry(4000, 20000); }); // 80000 and 40000 bytes do not
    // 80000 > 65536 and 40000 > 32768, so both slot-0 buffers are replaced at twice the need:
    // 160000 and 80000 bytes. The old pair counts as the two destroyed buffers.
    EXPECT_EQ(boundVertexBuffer()->desc.size, 160000u);
    EXPECT_EQ(boundIndexBuffer()->desc.size, 80000u);
    EXPECT_EQ(device.destroyedBuffers.size(), 2u);
    // The old slot-0 handle no longer resolves, so it really was freed and not kept.
    EXPECT_EQ(device.buffer(slot0), nullptr);

    // What was written is the frame's geometry, at offset 0.
    const ImDrawVert* written = reinterpret_cast<const ImDrawVert*>(boundVertexBuffer()->contents.data());
    // Vertex 799 has x = 799 % 800 = 799, and vertex 3999 has y = 3999 % 600 = 399, both at their
    // plain index from offset 0.
    EXPECT_EQ(written[799].pos.x, 799.0f);
    EXPECT_EQ(written[3999].pos.y, float(3999 % 600));
}

TEST_F(ImGuiLayerTest, ClipRectanglesAreClippedToTheFramebufferOrSkipped) {
    struct Case {
        ImVec4 clip;
        bool drawn;
        rhi::ScissorRect scissor;
    };
    // The scissor is the clip rectangle clamped to 0..800 x 0..600 and truncated to integers. A
    // rectangle with no overlap gets neither a scissor nor a draw. For example, {10.7, 20.2, 30.9,
    // 40.5} becomes x 10, y 20, width 30 - 10 = 20, height 40 - 20 = 20, and {700, 550, 900, 700}
    // is cut to width 100, height 50.
    const std::vector<Case> cases = {
        {{900, 100, 1000, 200}, false, {}},            // right of the framebuffer
        {{100, -80, 300, -10}, false, {}},             // above it
        {{-50, -20, 100, 50}, true, {0, 0, 100, 50}},  // across the top-left corner
        {{700, 550, 900, 700}, true, {700, 550, 100, 50}},
        {{10.7f, 20.2f, 30.9f, 40.5f}, true, {10, 20, 20, 20}}, // truncated
    };
    frame([&] {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        for (const Case& c : cases) {
            list->PushClipRect(ImVec2(c.clip.x, c.clip.y), ImVec2(c.clip.z, c.clip.w), false);
            // Each case draws one full-screen rectangle (4 vertices, 6 indices) under its own clip
            // rectangle.
            list->AddRectFilled(ImVec2(0, 0), ImVec2(800, 600), IM_COL32_WHITE);
            list->PopClipRect();
        }
    });

    const auto& cmds = device.commandList;
    std::vector<rhi::ScissorRect> scissors;
    for (const auto* c : cmds.ofKind(Kind::SetScissor)) scissors.push_back(c->scissor);
    std::vector<rhi::ScissorRect> expected;
    for (const Case& c : cases) {
        if (c.drawn) expected.push_back(c.scissor);
    }
    // After the UI draws, the layer sets the scissor back to the whole framebuffer, so this is
    // always the last SetScissor.
    expected.push_back({0, 0, 800, 600}); // the pass's scissor is restored at the end
    ASSERT_EQ(scissors.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scissors[i].x, expected[i].x) << i;
        EXPECT_EQ(scissors[i].y, expected[i].y) << i;
        EXPECT_EQ(scissors[i].width, expected[i].width) << i;
        EXPECT_EQ(scissors[i].height, expected[i].height) << i;
    }
    // Only the three visible cases produce a draw.
    EXPECT_EQ(cmds.count(Kind::DrawIndexed), 3u);
    // Every visible rectangle is six indices of its own four vertices.
    const auto draws = cmds.ofKind(Kind::DrawIndexed);
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i]->count, 6u);
        EXPECT_EQ(draws[i]->instanceCount, 1u);
    }
    // Recording binds the pipeline once and opens and closes one debug label for the whole UI,
    // however many draws there are.
    EXPECT_EQ(cmds.count(Kind::BindPipeline), 1u);
    EXPECT_EQ(cmds.count(Kind::BeginDebugLabel), 1u);
    EXPECT_EQ(cmds.count(Kind::EndDebugLabel), 1u);
}

TEST_F(ImGuiLayerTest, PushBlockMapsTheDisplayToClipSpaceAndCarriesTheTextureSlot) {
    frame([] { ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE); });
    const auto pushes = device.commandList.ofKind(Kind::PushConstants);
    ASSERT_EQ(pushes.size(), 1u);
    ASSERT_EQ(pushes[0]->bytes.size(), 32u);
    float f[4];
    uint32_t u[4];
    // The first four floats are the scale and offset; the next four words are uint32 values.
    std::memcpy(f, pushes[0]->bytes.data(), 16);
    std::memcpy(u, pushes[0]->bytes.data() + 16, 16);
    // x' = x * 2/800 - 1 sends x 0 to -1 and x 800 to +1. y' = y * -2/600 + 1 sends y 0 to +1 and
    // y 600 to -1.
    EXPECT_FLOAT_EQ(f[0], 2.0f / 800.0f);
    EXPECT_FLOAT_EQ(f[1], -2.0f / 600.0f);
    EXPECT_FLOAT_EQ(f[2], -1.0f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
    // The font atlas was created this frame, before drawing, and its slot is pushed.
    const ImTextureData* atlas = ImGui::GetIO().Fonts->TexData;
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->Status, ImTextureStatus_OK);
    EXPECT_NE(u[0], 0u);
    // The first word is the atlas's TexID, which the texture test shows is the texture's bindless
    // index.
    EXPECT_EQ(u[0], uint32_t(atlas->TexID));
    EXPECT_EQ(u[1], 1u) << "the fake swapchain is sRGB: colours go linear";
    // The last two words are always zero.
    EXPECT_EQ(u[2] | u[3], 0u);
}

TEST_F(ImGuiLayerTest, TextureRequestsUploadWholeImagesAndDestroyOnlyAfterAnUnusedFrame) {
    struct Case {
        ImTextureFormat format;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> uploaded;
    };
    const std::vector<Case> cases = {
        {ImTextureFormat_Alpha8, {0, 64, 128, 255},
         {255, 255, 255, 0, 255, 255, 255, 64, 255, 255, 255, 128, 255, 255, 255, 255}},
        {ImTextureFormat_RGBA32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        ImTextureData tex;
        tex.Create(c.format, 2, 2);
        std::memcpy(tex.Pixels, c.pixels.data(), c.pixels.size());

        layer->updateTexture(tex);
        ASSERT_NE(tex.BackendUserData, nullptr);
        const Handle<rhi::TextureTag> handle = *static_cast<const Handle<rhi::TextureTag>*>(tex.BackendUserData);
        const rhi::FakeDevice::Texture* gpu = device.texture(handle);
        ASSERT_NE(gpu, nullptr);
        // Both source formats end up as an RGBA8Unorm texture.
        EXPECT_EQ(gpu->desc.format, rhi::Format::RGBA8Unorm);
        EXPECT_EQ(gpu->desc.width, 2u);
        EXPECT_EQ(gpu->desc.usage, rhi::TextureUsage::Sampled);
        EXPECT_EQ(gpu->name, "ImGui");
        EXPECT_EQ(gpu->contents, c.uploaded);
        EXPECT_EQ(tex.Status, ImTextureStatus_OK);
        // TexID is set to the texture's bindless index, which is what the push block carries.
        EXPECT_EQ(uint32_t(tex.TexID), device.textureBindlessIndex(handle));

        // An update re-sends the whole image into the same texture.
        tex.Pixels[0] = 200;
        tex.SetStatus(ImTextureStatus_WantUpdates);
        layer->updateTexture(tex);
        EXPECT_EQ(*static_cast<const Handle<rhi::TextureTag>*>(tex.BackendUserData), handle);
        EXPECT_EQ(textureBytes(device, tex)[c.format == ImTextureFormat_Alpha8 ? 3 : 0], 200);
        // The update re-uploads into the same handle rather than making a new texture; two uploads
        // have happened in total.
        EXPECT_EQ(device.texture(handle)->uploads, 2u);

        tex.SetStatus(ImTextureStatus_WantDestroy);
        // While UnusedFrames is 0, a destroy request is held and the texture stays alive.
        tex.UnusedFrames = 0; // still in use by the frame being drawn
        layer->updateTexture(tex);
        EXPECT_NE(device.texture(handle), nullptr);
        tex.UnusedFrames = 1;
        // With one unused frame the texture is freed, BackendUserData is cleared, TexID becomes
        // invalid and the status is Destroyed.
        layer->updateTexture(tex);
        EXPECT_EQ(device.texture(handle), nullptr);
        EXPECT_EQ(tex.BackendUserData, nullptr);
        EXPECT_EQ(tex.TexID, ImTextureID_Invalid);
        EXPECT_EQ(tex.Status, ImTextureStatus_Destroyed);
    }
}

TEST_F(ImGuiLayerTest, RenderRecordsOnlyOncePerBegunFrame) {
    rhi::CommandList* cmd = device.beginFrame();
    ASSERT_NE(cmd, nullptr);
    // render() with no UI frame begun must record nothing.
    layer->render(*cmd); // no UI frame begun yet
    EXPECT_TRUE(device.commandList.commands.empty());

    layer->beginFrame();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE);
    layer->render(*cmd);
    const size_t recorded = device.commandList.commands.size();
    EXPECT_EQ(device.commandList.count(Kind::DrawIndexed), 1u);
    // A second render in the same UI frame adds no commands, since the frame's draw data was
    // already recorded.
    layer->render(*cmd);
    EXPECT_EQ(device.commandList.commands.size(), recorded);
    device.endFrame();
}

// A frame without a device frame (minimised window) never renders its UI; the
// next UI frame must still start cleanly.
TEST_F(ImGuiLayerTest, UnrenderedUiFrameIsClosedByTheNextBeginFrame) {
    layer->beginFrame();
    ImGui::Begin("Ventana");
    ImGui::End();
    const ImGuiContext& context = *ImGui::GetCurrentContext();
    // The first UI frame was never rendered. The second beginFrame must end it first, because
    // ImGui refuses a new frame while the previous one is open.
    layer->beginFrame();
    EXPECT_EQ(context.FrameCountEnded, context.FrameCount - 1) << "the library wants the previous frame ended";
    // The frame opened above then renders normally inside a device frame.
    rhi::CommandList* cmd = device.beginFrame();
    ImGui::Begin("Ventana");
    ImGui::Text("Hola");
    ImGui::End();
    layer->render(*cmd);
    device.endFrame();
    EXPECT_GE(device.commandList.count(Kind::DrawIndexed), 1u);
}

// The window's events reach the library; a window under the mouse claims it.
TEST_F(ImGuiLayerTest, ForwardedMouseEventsMakeTheUiWantTheMouse) {
    InputState input;
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.windowID = SDL_GetWindowID(window->sdlWindow);
    motion.motion.x = 120;
    motion.motion.y = 130;
    // The event goes through SDL's queue, so pollEvents delivers it to the layer by way of the
    // window's event hook.
    ASSERT_TRUE(SDL_PushEvent(&motion));
    window->pollEvents(input);

    auto panel = [] {
        ImGui::SetNextWindowPos(ImVec2(50, 50));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("Panel");
        ImGui::End();
    };
    // The first frame picks up the mouse position. The panel exists only from this frame on, and
    // ImGui finds the hovered window from windows that already exist, so capture shows up only on
    // the next frame.
    frame(panel);
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 120.0f);
    EXPECT_EQ(ImGui::GetIO().MousePos.y, 130.0f);
    frame(panel);
    // (120, 130) lies inside the panel's 50..250 square, and no text field is active, so the mouse
    // is claimed and the keyboard is not.
    EXPECT_TRUE(layer->wantCaptureMouse());
    EXPECT_FALSE(layer->wantCaptureKeyboard());

    motion.motion.x = 600;
    motion.motion.y = 500;
    ASSERT_TRUE(SDL_PushEvent(&motion));
    window->pollEvents(input);
    // (600, 500) is outside the panel; again it takes two frames before the hover state reflects
    // the move.
    frame(panel);
    frame(panel);
    EXPECT_FALSE(layer->wantCaptureMouse());
}

TEST(ImGuiStyle, DisplayScaleScalesTheProgramsSizesAndFontsUnlessUnknown) {
    struct Case {
        float scale;
        float padX, rounding, fontScale;
    };
    // Scale 2 doubles the base padding of 14 and rounding of 10 and sets the DPI font scale to 2.
    // Zero and negative scales leave the base values, as scale 1 does.
    for (const Case& c : {Case{2.0f, 28.0f, 20.0f, 2.0f}, Case{1.0f, 14.0f, 10.0f, 1.0f},
                          Case{0.0f, 14.0f, 10.0f, 1.0f}, Case{-1.0f, 14.0f, 10.0f, 1.0f}}) {
        ImGuiStyle style;
        applyImGuiStyle(style);
        applyDisplayScale(style, c.scale);
        EXPECT_FLOAT_EQ(style.WindowPadding.x, c.padX) << c.scale;
        EXPECT_FLOAT_EQ(style.WindowRounding, c.rounding) << c.scale;
        EXPECT_FLOAT_EQ(style.FontScaleDpi, c.fontScale) << c.scale;
    }
}

TEST_F(ImGuiLayerTest, EveryLetterTypedWithinOneFrameReachesTheFieldInThatFrame) {
    char text[64] = {};
    auto field = [&] {
        ImGui::Begin("Nombre");
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##nombre", text, sizeof(text));
        ImGui::End();
    };
    // The first frame creates the window and asks for keyboard focus; the second makes the field
    // active.
    frame(field);
    frame(field);  // the field is active from here on

    // Each letter as the window delivers it: key down, the text, key up;
    // "ll" taps the same key twice within the frame.
    const struct { SDL_Scancode key; const char* text; } typed[] = {
        {SDL_SCANCODE_H, "h"}, {SDL_SCANCODE_O, "o"}, {SDL_SCANCODE_L, "l"}, {SDL_SCANCODE_L, "l"}, {SDL_SCANCODE_A, "á"}};
    for (const auto& t : typed) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = t.key;
        e.key.key = SDL_GetKeyFromScancode(t.key, SDL_KMOD_NONE, false);
        e.key.down = true;
        layer->forwardEvent(&e);
        SDL_Event input{};
        input.type = SDL_EVENT_TEXT_INPUT;
        input.text.text = t.text;
        layer->forwardEvent(&input);
        e.type = SDL_EVENT_KEY_UP;
        e.key.down = false;
        layer->forwardEvent(&e);
    }
    // Every letter queued above must land in this one frame.
    frame(field);
    EXPECT_STREQ(text, "hollá");
}

TEST_F(ImGuiLayerTest, UiFontCarriesTheSymbolsOfThePanelTexts) {
    // The font is built during the first frame, so glyph lookups are made after it.
    frame([] {});
    // The first font in the atlas is the one checked for these glyphs.
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    for (ImWchar c : {ImWchar(u'ñ'), ImWchar(u'¿'), ImWchar(u'→'), ImWchar(u'«')}) EXPECT_TRUE(font->IsGlyphInFont(c)) << c;
}
