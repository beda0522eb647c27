// What exists before the first frame and what the presets change: pipelines
// with the formats of their passes, render targets that follow the window,
// shadow maps that follow the preset, and a clean teardown.
#include "engine/render/PipelineDescs.h"
#include "support/LogCapture.h"
#include "support/RendererFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace zlvr::render {
namespace {

using rhi::BlendMode;
using rhi::CompareOp;
using rhi::CullMode;
using rhi::Format;
using test::RendererOnFake;

// Each pipeline the renderer builds is looked up by name and its description compared field by
// field with one row of the table below.
TEST(RendererSetup, PipelinesMatchTheirPasses) {
    RendererOnFake f;
    // One expected pipeline: push is the push-constant size in bytes, an empty colour list marks a
    // depth-only pass, meshInput says whether it reads the mesh vertex buffer and pixelStage
    // whether it has a pixel shader.
    struct Case {
        const char* name;
        uint32_t push;
        CullMode cull;
        BlendMode blend;
        std::vector<Format> colour;
        Format depth;
        CompareOp compare;
        uint8_t depthWrite;
        bool meshInput;
        bool pixelStage;
    };
    const Format hdr = Format::RGBA16Float;
    const Format d32 = Format::D32Float;
    const Format none = Format::Undefined;
    // Shadow rows have no colour target and no pixel shader; full-screen rows have no depth
    // format, so their compare value is never checked (see the branch further down).
    const std::vector<Case> cases{
        {"Mesh", 128, CullMode::Back, BlendMode::Opaque, {hdr}, d32, CompareOp::Greater, 1, true, true},
        {"MeshShadow", 64, CullMode::None, BlendMode::Opaque, {}, d32, CompareOp::Greater, 1, true, false},
        {"MeshInstanced", 64, CullMode::Back, BlendMode::Opaque, {hdr}, d32, CompareOp::Greater, 1, true, true},
        {"ShadowInstanced", 80, CullMode::None, BlendMode::Opaque, {}, d32, CompareOp::Greater, 1, true, false},
        {"SkinnedInstanced", 64, CullMode::None, BlendMode::Opaque, {hdr}, d32, CompareOp::Greater, 1, true, true},
        {"ShadowSkinned", 80, CullMode::None, BlendMode::Opaque, {}, d32, CompareOp::Greater, 1, true, false},
        {"Sky", 0, CullMode::None, BlendMode::Opaque, {hdr}, d32, CompareOp::GreaterEqual, 0, false, true},
        {"BloomDown", 32, CullMode::None, BlendMode::Opaque, {hdr}, none, CompareOp::Greater, 0, false, true},
        {"BloomUp", 32, CullMode::None, BlendMode::Additive, {hdr}, none, CompareOp::Greater, 0, false, true},
        {"SSAO", 32, CullMode::None, BlendMode::Opaque, {hdr}, none, CompareOp::Greater, 0, false, true},
        {"SSAOBlur", 32, CullMode::None, BlendMode::Opaque, {hdr}, none, CompareOp::Greater, 0, false, true},
        {"Composite", 32, CullMode::None, BlendMode::Opaque, {hdr}, none, CompareOp::Greater, 0, false, true},
        {"Tonemap", 40, CullMode::None, BlendMode::Opaque, {f.device.swapchainFormat()}, none, CompareOp::Greater, 0,
         false, true},
    };
    // Comparing the live count with the table size catches an extra or missing pipeline, which the
    // per-name lookups alone would not.
    EXPECT_EQ(f.device.pipelines.liveCount, cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rhi::FakeDevice::Pipeline* p = f.pipeline(c.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->desc.pushConstantSize, c.push);
        EXPECT_EQ(p->desc.cull, c.cull);
        EXPECT_EQ(p->desc.blend, c.blend);
        EXPECT_EQ(p->desc.colorFormats, c.colour);
        EXPECT_EQ(p->desc.depthFormat, c.depth);
        EXPECT_EQ(p->desc.depthWrite, c.depthWrite);
        // The compare op is only checked when a depth format is set; without one, depth testing
        // must be off.
        if (c.depth != none) {
            EXPECT_EQ(p->desc.depthCompare, c.compare);
            EXPECT_EQ(p->desc.depthTest, 1);
        } else {
            EXPECT_EQ(p->desc.depthTest, 0);
        }
        // A stride of 32 matches the mesh layout checked at the end: position at 0, normal at 12,
        // and a Float2 uv at 24, so 24 + 8 = 32.
        EXPECT_EQ(p->desc.vertexStride, c.meshInput ? 32u : 0u);
        // Full-screen pipelines take no attributes and lit mesh pipelines take all three; only
        // depth-only mesh pipelines may take a subset.
        if (!c.meshInput || c.pixelStage) {
            EXPECT_EQ(p->desc.attributes.size(), c.meshInput ? 3u : 0u);
        } else {
            // Depth only: the part of the mesh layout its program reads, the position at least.
            ASSERT_FALSE(p->desc.attributes.empty());
            // The position must be the first attribute, since a depth-only program reads at least
            // that.
            EXPECT_EQ(p->desc.attributes[0].location, 0u);
            for (const rhi::VertexAttribute& a : p->desc.attributes) {
                // A subset keeps each attribute at its offset in the full layout, so the shared
                // 32-byte vertex buffer is read unchanged even when the normal is dropped.
                ASSERT_LT(a.location, 3u);
                EXPECT_EQ(a.offset, meshVertexLayout()[a.location].offset);
            }
        }
        EXPECT_FALSE(p->desc.vertexShader.isNull());
        EXPECT_EQ(p->desc.pixelShader.isNull(), !c.pixelStage);
        // This covers the three shadow pipelines, which must clamp depth and carry the negative
        // constant and slope bias.
        if (c.depth == d32 && c.colour.empty()) {
            EXPECT_EQ(p->desc.depthClamp, 1);
            EXPECT_FLOAT_EQ(p->desc.depthBiasConstant, -0.5f);
            EXPECT_FLOAT_EQ(p->desc.depthBiasSlope, -1.0f);
        }
    }
    const auto& layout = meshVertexLayout();
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[1].offset, 12u);
    EXPECT_EQ(layout[2].format, rhi::VertexFormat::Float2);
    EXPECT_EQ(layout[2].offset, 24u);
}

// A minimal SPIR-V module as words: header, then instructions.
struct SpirvWords {
    // The five SPIR-V header words: magic number, version, generator, id bound (100 here) and a
    // reserved zero.
    std::vector<uint32_t> words{0x07230203u, 0x00010600u, 0u, 100u, 0u};
    void op(uint32_t opcode, std::initializer_list<uint32_t> operands) {
        // An instruction's first word holds its total word count in the high 16 bits and the
        // opcode in the low 16; a decorate with three operands gives 4 << 16 | 71.
        words.push_back(uint32_t(operands.size() + 1) << 16 | opcode);
        words.insert(words.end(), operands);
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b(words.size() * 4);
        std::memcpy(b.data(), words.data(), b.size());
        return b;
    }
};

// The constants are the SPIR-V values for OpDecorate, OpVariable, the Location and BuiltIn
// decorations, and the Input and Output storage classes.
TEST(RendererSetup, DepthOnlyLayoutsHoldWhatTheProgramReads) {
    constexpr uint32_t kDecorate = 71, kVariable = 59, kLocation = 30, kBuiltIn = 11, kInput = 1, kOutput = 3;
    SpirvWords m;
    m.op(kDecorate, {10, kLocation, 2}); // input uv
    m.op(kDecorate, {11, kLocation, 0}); // input position
    m.op(kDecorate, {12, kBuiltIn, 42}); // gl_VertexIndex
    m.op(kDecorate, {13, kLocation, 1}); // an output, not an input
    // OpVariable operands are result type, result id and storage class, so ids 10 to 12 are inputs
    // and 13 an output.
    m.op(kVariable, {5, 10, kInput});
    m.op(kVariable, {5, 11, kInput});
    m.op(kVariable, {6, 12, kInput});
    m.op(kVariable, {5, 13, kOutput});
    // Locations come back ascending, not in decoration order; the built-in input with no location
    // and the output are skipped.
    EXPECT_EQ(spirvInputLocations(m.bytes()), (std::vector<uint32_t>{0, 2}));
    // The layout holds only locations 0 and 2, and the uv keeps its full-layout offset of 24
    // instead of being packed to 12.
    const std::vector<rhi::VertexAttribute> layout = meshVertexLayoutFor(m.bytes());
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[1].location, 2u);
    EXPECT_EQ(layout[1].offset, 24u);

    // Anything that does not read as SPIR-V keeps the whole layout.
    SpirvWords cut = m;
    // The last OpVariable takes four words, so this is its first word; a count of 9 claims eight
    // operands where only three remain.
    cut.words[cut.words.size() - 4] = 9u << 16 | kVariable; // runs past the end
    // The four cases are empty bytes, zeros with no magic number, the cut module, and a bare
    // header with no instructions.
    const std::vector<std::vector<uint8_t>> unreadable{{}, std::vector<uint8_t>(64, 0), cut.bytes(),
                                                       SpirvWords{}.bytes()};
    for (const auto& code : unreadable) {
        EXPECT_TRUE(spirvInputLocations(code).empty());
        EXPECT_EQ(meshVertexLayoutFor(code).size(), 3u);
    }
}

// Shader handles follow the order of rendererShaderFiles, one per file, and the second entry is a
// pixel stage.
TEST(RendererSetup, LoadsEveryShaderOnceAndLogsTheShadowSet) {
    test::LogCapture log;
    RendererOnFake f;
    EXPECT_EQ(f.renderer->shaders.size(), test::rendererShaderFiles().size());
    for (size_t i = 0; i < f.renderer->shaders.size(); ++i) {
        EXPECT_EQ(f.device.shader(f.renderer->shaders[i])->name, test::rendererShaderFiles()[i]);
    }
    EXPECT_EQ(f.device.shader(f.renderer->shaders[1])->stage, rhi::ShaderStage::Pixel);
    // The ready message is logged once per construction; setQuality then logs the preset's shadow
    // size and distances.
    EXPECT_EQ(log.count("Renderer listo (HDR, 3 cascadas de sombras de 2048px)"), 1u) << log.text();
    f.renderer->setQuality(Quality::Medium);
    EXPECT_TRUE(log.contains("Calidad gráfica: Media (sombras 1536px hasta 180 m, detalle hasta 500 m)")) << log.text();
}

struct Size {
    uint32_t w, h;
};

// Gives {0, 0} for a handle the fake device does not know, so a missing texture fails the size
// checks instead of being dereferenced.
Size sizeOf(rhi::FakeDevice& device, Handle<rhi::TextureTag> t) {
    const rhi::TextureDesc* d = device.textureDesc(t);
    return d ? Size{d->width, d->height} : Size{0, 0};
}

TEST(RendererSetup, TargetsFollowTheSwapchainSize) {
    struct Case {
        uint32_t w, h;
        Size ao;
        std::vector<Size> bloom;
    };
    // The occlusion targets are half size; each bloom level halves the one before, rounding down
    // but not below 1: 225 gives 112, 56, 28, and 40 x 1 gives 20, 10, 5, 2, 1.
    const std::vector<Case> cases{
        {1600, 900, {800, 450}, {{800, 450}, {400, 225}, {200, 112}, {100, 56}, {50, 28}}},
        {40, 1, {20, 1}, {{20, 1}, {10, 1}, {5, 1}, {2, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        RendererOnFake f(c.w, c.h);
        Renderer& r = *f.renderer;
        ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
        EXPECT_EQ(sizeOf(f.device, r.sceneHdr).w, c.w);
        EXPECT_EQ(sizeOf(f.device, r.sceneDepth).h, c.h);
        EXPECT_EQ(f.device.textureDesc(r.sceneDepth)->format, Format::D32Float);
        EXPECT_EQ(sizeOf(f.device, r.atmosphereTarget).w, c.w);
        for (auto t : {r.aoTarget, r.aoBlurTarget}) {
            EXPECT_EQ(sizeOf(f.device, t).w, c.ao.w);
            EXPECT_EQ(sizeOf(f.device, t).h, c.ao.h);
        }
        for (size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(sizeOf(f.device, r.bloomChain[k]).w, c.bloom[k].w) << k;
            EXPECT_EQ(sizeOf(f.device, r.bloomChain[k]).h, c.bloom[k].h) << k;
            EXPECT_EQ(f.device.texture(r.bloomChain[k])->name, "Bloom");
        }
    }

    // Same size: nothing recreated. New size: everything size-dependent replaced.
    RendererOnFake f;
    Renderer& r = *f.renderer;
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
    const auto hdr = r.sceneHdr;
    const auto shadow = r.shadowMaps[0];
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
    EXPECT_EQ(r.sceneHdr, hdr);
    // Both the resize and the rebuild request precede the frame that is expected to replace the
    // targets.
    f.device.resize(800, 600);
    f.device.requestSwapchainRebuild();
    ASSERT_TRUE(r.renderFrame(CameraView{}, 0.0, {}));
    EXPECT_NE(r.sceneHdr, hdr);
    // The old HDR handle no longer resolves, so the replaced target was destroyed rather than
    // leaked; bloom level 4 of 800 is 800 / 32 = 25.
    EXPECT_EQ(f.device.texture(hdr), nullptr);
    EXPECT_EQ(sizeOf(f.device, r.bloomChain[4]).w, 25u);
    // Shadow maps depend on the preset, not the window, so a resize keeps them.
    EXPECT_EQ(r.shadowMaps[0], shadow);
}

TEST(RendererSetup, PresetsChangeTheirFieldsAndShadowMapsOnlyWhenTheSizeChanges) {
    RendererOnFake f;
    Renderer& r = *f.renderer;
    EXPECT_EQ(r.quality, Quality::High);
    const auto originalMap = r.shadowMaps[1];
    EXPECT_EQ(sizeOf(f.device, originalMap).w, 2048u);
    EXPECT_EQ(f.device.texture(originalMap)->name, "Mapa de sombras");

    // Re-applying High resets the preset's occlusion strength to 0.85 but keeps the user's bloom
    // intensity, and with the shadow size unchanged the device is never waited on.
    r.settings.ssaoStrength = 0.3f;
    r.settings.bloomIntensity = 0.2f;
    r.setQuality(Quality::High); // re-applied, same size
    EXPECT_FLOAT_EQ(r.settings.ssaoStrength, 0.85f);
    EXPECT_FLOAT_EQ(r.settings.bloomIntensity, 0.2f);
    EXPECT_EQ(r.shadowMaps[1], originalMap);
    EXPECT_EQ(f.device.waitIdleCalls, 0u);

    // Medium shrinks the maps from 2048 to 1536, so the device is waited on once before the old
    // map is destroyed.
    r.setQuality(Quality::Medium);
    EXPECT_EQ(f.device.waitIdleCalls, 1u);
    EXPECT_EQ(f.device.texture(originalMap), nullptr);
    EXPECT_EQ(sizeOf(f.device, r.shadowMaps[1]).w, 1536u);
    EXPECT_FLOAT_EQ(r.settings.shadowDistance, 180.0f);
    EXPECT_FLOAT_EQ(r.detailDistance, 500.0f);

    r.settings.ssaoStrength = 0.4f;
    r.settings.shadows = 0;
    // Low turns occlusion and bloom off and fxaa on, and switches shadows back on even though they
    // were set to 0.
    r.setQuality(Quality::Low);
    EXPECT_EQ(r.settings.ssao, 0);
    EXPECT_EQ(r.settings.bloom, 0);
    EXPECT_EQ(r.settings.fxaa, 1);
    EXPECT_EQ(r.settings.shadows, 1);
    EXPECT_FLOAT_EQ(r.settings.ssaoStrength, 0.4f); // Low leaves strength and radius alone
    EXPECT_FLOAT_EQ(r.settings.ssaoRadius, 1.2f);
    EXPECT_EQ(sizeOf(f.device, r.shadowMaps[0]).w, 1024u);

    // Unlike Low, Medium sets the strength again.
    r.setQuality(Quality::Medium);
    EXPECT_FLOAT_EQ(r.settings.ssaoStrength, 0.6f);
    EXPECT_FLOAT_EQ(r.settings.ssaoRadius, 1.2f);
    r.setQuality(Quality::Maximum);
    EXPECT_EQ(sizeOf(f.device, r.shadowMaps[2]).w, 3072u);
    EXPECT_FLOAT_EQ(r.settings.shadowDistance, 420.0f);
    EXPECT_FLOAT_EQ(r.detailDistance, 1400.0f);
    EXPECT_STREQ(qualityName(Quality::Maximum), "Máxima");
}

TEST(RendererSetup, DestructionFreesEveryObjectItMade) {
    RendererOnFake f;
    MeshHandle box = f.renderer->createMesh(test::testBox(), "caja");
    std::vector<InstanceData> records(3);
    // Each frame queues three instances and a light so that per-frame objects are made too, giving
    // well over 40 live objects.
    for (int frame = 0; frame < 3; ++frame) {
        f.renderer->drawInstanced(box, records, Material{}, true);
        f.renderer->lights.push_back(PointLight{});
        ASSERT_TRUE(f.renderer->renderFrame(CameraView{}, 0.0, {}));
    }
    EXPECT_GT(f.device.liveObjects(), 40u);
    f.renderer.reset();
    EXPECT_EQ(f.device.liveObjects(), 0u);
}

TEST(RendererSetup, FailedConstructionGivesBackWhatItMade) {
    // A failure at the first, a middle and the last object of the set-up.
    for (const char* failing : {"Mesh.vs.spv", "ShadowInstanced", "SSAO.ps.spv", "Tonemap"}) {
        SCOPED_TRACE(failing);
        test::ensureShaderFiles(test::rendererShaderFiles());
        rhi::FakeDevice device(1600, 900);
        device.failOnName = failing;
        try {
            Renderer renderer(device);
            ADD_FAILURE() << "no falló";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Fallo simulado: ") + failing);
        }
        EXPECT_EQ(device.destroyedTextures.size(), 3u); // the shadow maps, made first
        // Zero live objects means everything made before the failing object was destroyed while
        // the constructor unwound.
        EXPECT_EQ(device.liveObjects(), 0u);
    }
}

} // namespace
} // namespace zlvr::render
