/*
 * Tests CharacterLibrary on glTF fixtures written into a fresh folder, with a fake renderer whose
 * device buffers can be read back. Each test writes files, builds the library over the folder and
 * checks what loads and in what order. It also checks how names sort models into guest, worker and
 * chef lists, and what skin data and palette rows reach the GPU buffers. Other cases check which
 * files are refused with which logged error, and that destroying the library releases its GPU
 * objects.
 */
#include "guests/render/CharacterLibrary.h"

#include "support/GltfFixtureWriter.h"
#include "support/LogCapture.h"
#include "support/RendererFixture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace zlvr::guests {
namespace {

namespace fs = std::filesystem;

struct Library : ::testing::Test {
    test::RendererOnFake fake;
    fs::path folder;

    // Each test gets an empty folder, so only the files it writes are loaded.
    void SetUp() override {
        folder = test::freshTestFolder();
    }
    // Writes the default character fixture, or one changed by the options, under the given name.
    void write(const std::string& name, const test::CharacterFixtureOptions& o = {}) {
        test::makeCharacterFixture(o).write(folder / name);
    }
    // Reads a mesh's skin buffer back from the fake device and reinterprets its bytes as skin
    // vertices.
    std::vector<CharacterSkinVertex> skin(const render::SkinnedMeshHandles& h) {
        const auto* b = fake.device.buffer(h.skinBuffer);
        std::vector<CharacterSkinVertex> out(b->contents.size() / sizeof(CharacterSkinVertex));
        std::memcpy(out.data(), b->contents.data(), out.size() * sizeof(CharacterSkinVertex));
        return out;
    }
    // The animation buffer holds InstanceData records, one per palette row; returns the model
    // matrix of the given row.
    glm::mat4 paletteRow(const render::SkinnedMeshHandles& h, uint32_t row) {
        const auto* b = fake.device.buffer(h.animationBuffer);
        render::InstanceData r;
        std::memcpy(&r, b->contents.data() + size_t(row) * sizeof r, sizeof r);
        return r.model;
    }
};

TEST_F(Library, LoadsGltfAndGlbInPathOrderAndClassifiesByName) {
    // Load order is the byte order of the paths, so the uppercase names A and T come before
    // lowercase b. c.GLB, with its uppercase extension, and the text file are skipped without an
    // error.
    for (const char* name : {"c.GLB", "b.gltf", "A.glb", "Trabajador_Mujer.glb", "chef_female.gltf", "notas.txt"})
        write(name);
    test::LogCapture log;
    CharacterLibrary lib(*fake.renderer, folder);
    ASSERT_EQ(lib.modelCount(), 4u);
    EXPECT_EQ(lib.models[0].name, "A");
    EXPECT_EQ(lib.models[1].name, "Trabajador_Mujer");
    EXPECT_EQ(lib.models[2].name, "b");
    EXPECT_EQ(lib.models[3].name, "chef_female");
    // Names that mark neither a worker, a chef nor a woman land in menGuests.
    EXPECT_EQ(lib.menGuests, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(lib.womenWorkers, (std::vector<uint32_t>{1}));
    EXPECT_EQ(lib.chefs, (std::vector<uint32_t>{3}));  // a woman chef goes only to the chefs
    EXPECT_TRUE(lib.womenGuests.empty());
    EXPECT_TRUE(lib.menWorkers.empty());
    EXPECT_TRUE(lib.errors.empty());
    // The fixture has 36 triangles and 72 vertices on 3 bones, and each summary line must appear
    // exactly once.
    EXPECT_EQ(log.count("Personaje 'A': 36 triángulos ("), 1u);
    EXPECT_EQ(log.count("Personaje 'A': 72 vértices, 3 huesos, paleta "), 1u);

    const CharacterModel& a = lib.models[0];
    EXPECT_EQ(a.boneCount, 3u);
    EXPECT_TRUE(a.hasNear);
    // The far mesh reuses the full mesh's skin buffer. The near mesh, which has vertices of its
    // own, gets its own skin buffer but shares the animation buffer.
    EXPECT_FALSE(a.farMesh.mesh.isNull());
    EXPECT_EQ(a.farMesh.skinBuffer, a.fullMesh.skinBuffer);
    EXPECT_EQ(a.nearMesh.animationBuffer, a.fullMesh.animationBuffer);
    EXPECT_NE(a.nearMesh.skinBuffer, a.fullMesh.skinBuffer);
    // Clips sit end to end in one palette, each with 30 frames of 3 bone rows, so clip c starts at
    // row c * 90.
    for (uint32_t c = 0; c < CharacterClipCount; ++c) {
        EXPECT_EQ(a.clips[c].frameCount, 30u) << c;
        EXPECT_EQ(a.clips[c].firstRow, c * 30u * 3u) << c;
    }
}

TEST_F(Library, TintsHeadWeightsAndPivotFromNamesAndBones) {
    write("hombre.glb", {.height = 2.0f});
    write("worker.glb");
    CharacterLibrary lib(*fake.renderer, folder);
    ASSERT_EQ(lib.modelCount(), 2u);
    const std::vector<CharacterSkinVertex> guest = skin(lib.models[0].fullMesh);
    ASSERT_EQ(guest.size(), 72u);  // body, head, hair: 24 vertices each
    // The tint slot sits in the alpha channel: shirt for the body, skin for the head and hair for
    // the hair of a guest.
    EXPECT_EQ(guest[0].colourTint.a, float(TintShirt));
    EXPECT_EQ(guest[24].colourTint.a, float(TintSkin));
    EXPECT_EQ(guest[48].colourTint.a, float(TintHair));
    EXPECT_EQ(guest[0].shading.y, 0.0f);   // body: hips and spine
    EXPECT_EQ(guest[30].shading.y, 1.0f);  // head box on the head bone
    EXPECT_NEAR(guest[30].shading.z, 1.8f, 1e-5f);  // the head bone's bind height
    // shading.x stays within [0.35, 1] for every vertex, the same range the occlusion bake keeps.
    for (const CharacterSkinVertex& v : guest) EXPECT_TRUE(v.shading.x >= 0.35f && v.shading.x <= 1.0f);
    // A worker's clothes keep their colours.
    EXPECT_EQ(skin(lib.models[1].fullMesh)[0].colourTint.a, float(TintKeep));
}

TEST_F(Library, NormalisesEveryModelToStand1Point6MetresTall) {
    struct Case { const char* file; float height, scale; };
    // Scale is 1.6 divided by the height, so 3.2 m gives 0.5 and 1.6 m gives 1. The 0.05 m model
    // expects 16 rather than 32, so its scale is held at 16.
    const Case cases[] = {{"alto.glb", 3.2f, 0.5f}, {"plano.glb", 0.05f, 16.0f}, {"normal.glb", 1.6f, 1.0f}};
    for (const Case& c : cases) write(c.file, {.height = c.height});
    CharacterLibrary lib(*fake.renderer, folder);
    ASSERT_EQ(lib.modelCount(), 3u);
    for (const CharacterModel& m : lib.models) {
        // Finds each model's case by its file name, because models load in path order, not in case
        // order.
        const Case& c = *std::find_if(std::begin(cases), std::end(cases),
                                      [&](const Case& k) { return m.name + ".glb" == k.file; });
        SCOPED_TRACE(c.file);
        // Frame 0 of the idle clip is the rest pose: the palette holds the normalisation.
        const glm::mat4 row = paletteRow(m.fullMesh, 0);
        EXPECT_NEAR(row[0][0], c.scale, 1e-5f);
        EXPECT_NEAR(row[1][1], c.scale, 1e-5f);
        // The feet stand on y = 0.
        EXPECT_NEAR((row * glm::vec4(0, 0, 0, 1)).y, 0.0f, 1e-5f);
    }
}

TEST_F(Library, ClipSlotsTakeTheFirstNameFoundAndFallBackToIdle) {
    // Clip lengths become frame counts at 30 per second: 2.0 s is 60 frames, 1.5 s is 45 and 0.5 s
    // is 15.
    write("a.glb", {.clips = {"Idle", "Victory", "Wave", "PickUp"}, .clipLengths = {1.0f, 2.0f, 1.5f, 0.5f}});
    write("b.glb", {.clips = {"Bailar"}});
    CharacterLibrary lib(*fake.renderer, folder);
    ASSERT_EQ(lib.modelCount(), 2u);
    const CharacterModel& a = lib.models[0];
    EXPECT_EQ(a.clips[ClipWave].frameCount, 45u);      // "Wave" beats "Victory" (60 frames)
    EXPECT_EQ(a.clips[ClipInteract].frameCount, 15u);  // "PickUp"
    EXPECT_EQ(a.clips[ClipWalk].frameCount, 30u);      // no "Walk": "Idle"
    EXPECT_EQ(a.clips[ClipIdleNeutral].frameCount, 30u);
    // No candidate and no "Idle": one rest frame.
    const CharacterModel& b = lib.models[1];
    for (const ClipRecord& c : b.clips) {
        EXPECT_EQ(c.frameCount, 1u);
        EXPECT_GT(c.duration, 0.0f);
    }
}

TEST_F(Library, RefusesBrokenFilesWithAMessageAndLoadsTheRest) {
    test::writeBytes(folder / "a_roto.glb", {'n', 'o', ' ', 'g', 'l', 'b'});
    write("b_huesos.glb", {.headJoint = 7});          // joints past the skeleton
    write("c_eterno.glb", {.longClip = 100000.0f});   // a palette of millions of matrices
    // An empty head bone name only raises an error message; the model itself still loads.
    write("d_sin_cabeza.glb", {.headBoneName = ""});
    write("e_bien.glb");
    test::LogCapture log;
    CharacterLibrary lib(*fake.renderer, folder);
    ASSERT_EQ(lib.modelCount(), 2u);
    EXPECT_EQ(lib.models[0].name, "d_sin_cabeza");
    EXPECT_EQ(lib.models[1].name, "e_bien");
    // Errors follow load order. File failures carry the file name with its extension, while the
    // missing head bone message uses the model name.
    ASSERT_EQ(lib.errors.size(), 4u);
    EXPECT_EQ(lib.errors[0].rfind("a_roto.glb: ", 0), 0u);
    EXPECT_EQ(lib.errors[1].rfind("b_huesos.glb: ", 0), 0u);
    EXPECT_EQ(lib.errors[2].rfind("c_eterno.glb: la paleta de animaciones sería demasiado grande", 0), 0u);
    EXPECT_EQ(lib.errors[3], "d_sin_cabeza: no encuentro el hueso de la cabeza (no girará al mirarle)");
    // Each error must also appear exactly once in the log, behind the characters prefix.
    for (const std::string& e : lib.errors) EXPECT_EQ(log.count("Personajes: " + e), 1u) << e;
    // The headless model still loads; it only never turns its head.
    for (const CharacterSkinVertex& v : skin(lib.models[0].fullMesh)) EXPECT_EQ(v.shading.y, 0.0f);
}

// A NaN vertex used to load as a character with an empty far mesh, after
// passing through float-to-int steps of the mesh processing.
TEST_F(Library, ACharacterWithNonFiniteVerticesIsRefusedAndTheOthersLoad) {
    write("a_bien.glb");
    test::GltfFixture bad = test::makeCharacterFixture();
    // Finds the accessor holding the first primitive's positions and spoils two of its floats, one
    // with NaN and one with infinity.
    const int positions = bad.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>();
    bad.setFloat(positions, 0, 0, std::nanf(""));
    bad.setFloat(positions, 5, 1, INFINITY);
    bad.write(folder / "b_nan.glb");
    write("c_bien.gltf");
    test::LogCapture log;
    CharacterLibrary lib(*fake.renderer, folder);
    ASSERT_EQ(lib.modelCount(), 2u);
    EXPECT_EQ(lib.models[0].name, "a_bien");
    EXPECT_EQ(lib.models[1].name, "c_bien");
    EXPECT_EQ(lib.errors, (std::vector<std::string>{"b_nan.glb: el modelo tiene posiciones no finitas"}));
    EXPECT_EQ(log.count("Personajes: b_nan.glb: el modelo tiene posiciones no finitas"), 1u);
    // The refused model gets no summary line.
    EXPECT_EQ(log.count("Personaje 'b_nan'"), 0u);
}

TEST_F(Library, DestructionFreesEveryGpuObject) {
    write("a.glb");
    // Counts meshes and live buffers first, so only the library's own objects are measured.
    const uint64_t meshesBefore = fake.renderer->liveMeshCount();
    size_t buffersBefore = 0;
    fake.device.buffers.forEachAlive([&](auto, const auto&) { ++buffersBefore; });
    {
        CharacterLibrary lib(*fake.renderer, folder);
        // One model makes three meshes: full, near and far.
        EXPECT_EQ(fake.renderer->liveMeshCount(), meshesBefore + 3);
    }
    EXPECT_EQ(fake.renderer->liveMeshCount(), meshesBefore);
    size_t buffersAfter = 0;
    fake.device.buffers.forEachAlive([&](auto, const auto&) { ++buffersAfter; });
    // The buffer count may only fall back, so a skin or animation buffer left alive fails here.
    EXPECT_LE(buffersAfter, buffersBefore);
}

} // namespace
} // namespace zlvr::guests
