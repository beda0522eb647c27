/*
 * Loads the skinned fixture from the test support writer, in both binary and text glTF forms, and
 * checks what the loader keeps: bones with parents and bind data, bind-space vertices with joint
 * weights, materials and animation clips. The same loaded model then drives evaluatePose, findClip
 * and bakeClip, whose expected matrices are worked out from the fixture's keys. The remaining
 * tests break one field of the fixture at a time and check that the load fails with the matching
 * message.
 */
#include "engine/render/SkinnedModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "support/GltfFixtureWriter.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace zlvr;
using zlvr::test::freshTestFolder;
using zlvr::test::GltfFixture;
using zlvr::test::makeSkinnedModel;

namespace {

// Writes the fixture first, since the loader reads from disk. On failure it prints the loader's
// message and returns an empty model, so the test can go on to its own checks.
SkinnedModel loadOk(const GltfFixture& f, const fs::path& path) {
    f.write(path);
    std::string error;
    auto model = loadSkinnedModel(path, &error);
    EXPECT_TRUE(model.has_value()) << error;
    return model ? std::move(*model) : SkinnedModel{};
}

// Returns the message the loader left in the error string, which the callers compare exactly.
std::string loadError(const GltfFixture& f, const fs::path& path) {
    f.write(path);
    std::string error;
    EXPECT_FALSE(loadSkinnedModel(path, &error).has_value());
    return error;
}

// Checks each element within 1e-5 and, on a mismatch, names the column and row in glm's
// column-major indexing.
void expectMatNear(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << "column " << c << " row " << r;
}

glm::mat4 move(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }

class SkinnedModelFile : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(SkinnedModelFile, ReadsSkeletonGeometryMaterialsAndClips) {
    // The parameter is the file extension, so the writer produces a .glb or a .gltf, and the model
    // name comes from the file stem.
    const SkinnedModel m = loadOk(makeSkinnedModel(), freshTestFolder() / (std::string("persona") + GetParam()));
    EXPECT_EQ(m.name, "persona");

    ASSERT_EQ(m.bones.size(), 2u);
    EXPECT_EQ(m.bones[0].name, "Root");
    EXPECT_EQ(m.bones[1].name, "Spine");
    // Root's parent node is no joint: it becomes a root bone under the
    // Armature's transform.
    EXPECT_EQ(m.bones[0].parent, -1);
    EXPECT_EQ(m.bones[1].parent, 0);
    expectMatNear(m.rootTransform, move(0, 0, 5));
    // The spine's bind placement is (0, 2, 5), so its inverse bind is the opposite translation.
    expectMatNear(m.bones[1].inverseBind, move(0, -2, -5));
    EXPECT_EQ(m.bones[1].restTranslation, glm::vec3(0, 1, 0));

    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    // Vertex 1 is split evenly between the root in slot 0 and the spine in slot 1.
    EXPECT_EQ(m.vertices[1].joints[1], 1);
    EXPECT_EQ(m.vertices[1].weights, glm::vec4(0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(m.vertices[2].weights, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));  // all zero in the file
    EXPECT_EQ(m.vertices[2].position, glm::vec3(0, 2, 0));                // bind space, no node transform
    EXPECT_EQ(m.vertices[0].normal, glm::vec3(0, 0, 1));
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].name, "Piel");
    EXPECT_EQ(m.vertices[0].color, glm::vec3(0.8f, 0.6f, 0.4f));

    ASSERT_EQ(m.clips.size(), 4u);
    EXPECT_EQ(m.clips[0].name, "Idle");
    EXPECT_FLOAT_EQ(m.clips[0].duration, 1.0f);
    EXPECT_FLOAT_EQ(m.clips[3].duration, 0.0f);

    // The rest pose is the bind pose here.
    for (const auto& matrix : evaluatePose(m, -1, 0.0f)) expectMatNear(matrix, glm::mat4(1.0f));
}

// Runs the whole-file test once per format, with the same fixture.
INSTANTIATE_TEST_SUITE_P(Formats, SkinnedModelFile, ::testing::Values(".glb", ".gltf"));

TEST(SkinnedModel, FindClipIsCaseSensitive) {
    const SkinnedModel m = loadOk(makeSkinnedModel(), freshTestFolder() / "persona.glb");
    EXPECT_EQ(m.findClip("Idle"), 0);
    EXPECT_EQ(m.findClip("Turn"), 2);
    EXPECT_EQ(m.findClip("idle"), -1);
    // A default model has no clips, so any name gives -1.
    EXPECT_EQ(SkinnedModel{}.findClip("Idle"), -1);
}

TEST(SkinnedModel, EvaluatePoseInterpolatesAndHoldsTheEnds) {
    const SkinnedModel m = loadOk(makeSkinnedModel(), freshTestFolder() / "persona.glb");
    const int idle = m.findClip("Idle");
    // Spine keys at y 1, 2, 4; its bind placement is y 1.
    struct Case {
        float time;
        float spineY;
    };
    // At 0.25 the spine is at 1.5, halfway between the first two keys, and at 0.75 it is at 3,
    // halfway between the last two. Times of -1 and 2 lie outside the clip and hold the end values
    // 1 and 4.
    for (const Case c : {Case{0.25f, 1.5f}, Case{-1.0f, 1.0f}, Case{2.0f, 4.0f}, Case{0.75f, 3.0f}}) {
        const auto pose = evaluatePose(m, idle, c.time);
        ASSERT_EQ(pose.size(), 2u);
        expectMatNear(pose[0], glm::mat4(1.0f));
        // The skinning matrix is the posed placement times the inverse bind, so only the offset
        // from the bind y of 1 is left. A spine at y 1.5, for example, gives a 0.5 translation.
        expectMatNear(pose[1], move(0, c.spineY - 1.0f, 0));
    }

    // Step keys at 0, 0.5, 1 s: at 0.75 the 0.5 s value holds, children follow.
    const auto step = evaluatePose(m, m.findClip("Step"), 0.75f);
    // The root holds its 0.5 s key of (1, 0, 0), and the spine, as its child, carries the same
    // move.
    expectMatNear(step[0], move(1, 0, 0));
    expectMatNear(step[1], move(1, 0, 0));

    // q then -q: the same orientation, so no spin in between.
    const int turn = m.findClip("Turn");
    expectMatNear(evaluatePose(m, turn, 0.5f)[1], evaluatePose(m, turn, 0.0f)[1]);
    // A quarter turn about y must pivot on the spine's bind position. The expected matrix
    // therefore moves that point to the origin, rotates, and moves it back.
    const glm::mat4 quarterTurn = move(0, 2, 5) * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 1, 0}) *
                                  move(0, -2, -5);
    expectMatNear(evaluatePose(m, turn, 0.5f)[1], quarterTurn);

    // Out-of-range clips give the rest pose.
    for (int bad : {-1, 4, 99}) expectMatNear(evaluatePose(m, bad, 0.5f)[1], glm::mat4(1.0f));
}

TEST(SkinnedModel, SlerpTakesTheArcBetweenDistinctKeys) {
    // A bare model with one bone and a default rest pose, so the expected matrix is the channel's
    // rotation alone.
    SkinnedModel m;
    m.bones.resize(1);
    AnimationChannel ch;
    ch.path = AnimationChannel::Rotation;
    ch.times = {0.0f, 1.0f};
    const float h = std::sqrt(0.5f);
    ch.values = {{0, 0, 0, 1}, {0, 0, h, h}};  // identity to 90 degrees about z
    // The clip lasts 1 s and holds this one channel.
    m.clips.push_back({"Giro", 1.0f, {ch}});
    const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 0, 1});
    // Halfway between the keys the rotation is halfway along the arc, 45 degrees about z.
    expectMatNear(evaluatePose(m, 0, 0.5f)[0], expected);
}

TEST(SkinnedModel, BakeClipSamplesAtTheRequestedRate) {
    const SkinnedModel m = loadOk(makeSkinnedModel(), freshTestFolder() / "persona.glb");
    const int idle = m.findClip("Idle");

    // At 30 frames per second a 1 s clip has 30 frames, with frame 29 at 29/30 s and no extra
    // frame at the end.
    const BakedClip baked = bakeClip(m, idle, 30.0f);
    EXPECT_EQ(baked.frameCount, 30u);
    EXPECT_FLOAT_EQ(baked.duration, 1.0f);
    EXPECT_FLOAT_EQ(baked.framesPerSecond, 30.0f);
    // Matrices are stored frame by frame, one per bone. So 30 frames of 2 bones give 60, and the
    // spine of frame f sits at f * 2 + 1.
    ASSERT_EQ(baked.matrices.size(), 60u);
    for (uint32_t frame : {0u, 7u, 29u}) {
        const auto pose = evaluatePose(m, idle, frame / 30.0f);
        expectMatNear(baked.matrices[frame * 2 + 1], pose[1]);
    }

    EXPECT_EQ(bakeClip(m, idle, 10.0f).frameCount, 10u);
    // 2.6 frames per second over 1 s gives 2.6 frames, rounded to 3.
    EXPECT_EQ(bakeClip(m, idle, 2.6f).frameCount, 3u);  // rounded
    // A clip of zero duration still bakes one frame.
    EXPECT_EQ(bakeClip(m, m.findClip("Pose"), 30.0f).frameCount, 1u);

    // An index past the clips bakes a single rest-pose frame of zero duration, with one identity
    // matrix per bone.
    const BakedClip rest = bakeClip(m, 17, 30.0f);
    EXPECT_EQ(rest.frameCount, 1u);
    EXPECT_FLOAT_EQ(rest.duration, 0.0f);
    ASSERT_EQ(rest.matrices.size(), 2u);
    expectMatNear(rest.matrices[1], glm::mat4(1.0f));
}

TEST(SkinnedModel, CubicSplineKeepsTheKeyValues) {
    GltfFixture f = makeSkinnedModel();
    auto& sampler = f.json["animations"][0]["samplers"][0];
    // Cubic output holds three entries per key, so the nine vec3 below replace the three linear
    // keys.
    sampler["interpolation"] = "CUBICSPLINE";
    // in-tangent, value, out-tangent per key
    sampler["output"] = f.addVec3({{9, 9, 9}, {0, 1, 0}, {9, 9, 9}, {9, 9, 9}, {0, 2, 0}, {9, 9, 9},
                                   {9, 9, 9}, {0, 4, 0}, {9, 9, 9}});
    const SkinnedModel m = loadOk(f, freshTestFolder() / "persona.glb");
    // In the cubic Hermite form, the first key's out-tangent and the second key's in-tangent are
    // both 9. At the interval's midpoint they get weights of +0.125 and -0.125 and cancel. The
    // spine y is then the average, 1.5, a 0.5 offset from bind.
    expectMatNear(evaluatePose(m, 0, 0.25f)[1], move(0, 0.5f, 0));
}

TEST(SkinnedModel, OnlyTheFirstSkinGivesBones) {
    GltfFixture f = makeSkinnedModel();
    // A second skin naming other nodes is ignored.
    f.json["skins"].push_back({{"joints", {2, 0, 3}}});
    const SkinnedModel m = loadOk(f, freshTestFolder() / "persona.glb");
    ASSERT_EQ(m.bones.size(), 2u);
    EXPECT_EQ(m.bones[0].name, "Root");
}

TEST(SkinnedModel, FailuresGiveTheirOwnMessages) {
    const fs::path dir = freshTestFolder();

    // A plain triangle model has no skin at all.
    EXPECT_EQ(loadError(test::makeTriangleModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}), dir / "estatua.glb"),
              "el modelo no tiene esqueleto");

    GltfFixture noSkinnedMesh = makeSkinnedModel();
    // Without weights the mesh no longer counts as skinned, even though the skin is still there.
    noSkinnedMesh.json["meshes"][0]["primitives"][0]["attributes"].erase("WEIGHTS_0");
    EXPECT_EQ(loadError(noSkinnedMesh, dir / "rigido.glb"), "el modelo no tiene mallas con esqueleto");

    // The text form writes its binary data to a side file, which is removed here.
    makeSkinnedModel().write(dir / "sin_bin.gltf");
    fs::remove(dir / "sin_bin.bin");
    std::string error;
    EXPECT_FALSE(loadSkinnedModel(dir / "sin_bin.gltf", &error));
    EXPECT_EQ(error, "faltan los datos binarios del modelo");

    // Three bytes that are not valid JSON.
    test::writeBytes(dir / "basura.gltf", {'{', '[', '}'});
    EXPECT_FALSE(loadSkinnedModel(dir / "basura.gltf", &error));
    EXPECT_EQ(error, "no es un archivo glTF válido: basura.gltf");
}

TEST(SkinnedModel, OutOfRangeSkinDataIsIncoherent) {
    const fs::path dir = freshTestFolder();
    struct Case {
        const char* what;
        void (*breakIt)(GltfFixture&);
    };
    const Case cases[] = {
        {"joint past the bone count", [](GltfFixture& f) {
             // Joint 2 on vertex 1 needs a third bone, but the skin has two.
             f.json["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] =
                 f.addJoints({{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 0}});
         }},
        {"animation output shorter than its keys", [](GltfFixture& f) {
             // Two outputs for three key times.
             f.json["animations"][0]["samplers"][0]["output"] = f.addVec3({{0, 1, 0}, {0, 2, 0}});
         }},
        {"cubic output without tangents", [](GltfFixture& f) {
             // The linear output stays, holding one value per key instead of three.
             f.json["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE";
         }},
        {"key times going backwards", [](GltfFixture& f) {
             // The time 0.5 comes after 1.0.
             f.json["animations"][0]["samplers"][0]["input"] = f.addScalars({0.0f, 1.0f, 0.5f});
         }},
        {"rotation output of three components", [](GltfFixture& f) {
             // Rotation needs four components per key.
             f.json["animations"][2]["samplers"][0]["output"] = f.addVec3({{0, 0, 0}, {0, 0, 0}});
         }},
        {"index past the vertices", [](GltfFixture& f) {
             // Index 3 with only three vertices.
             f.json["meshes"][0]["primitives"][0]["indices"] = f.addIndices({0, 1, 3});
         }},
        {"too few inverse binds", [](GltfFixture& f) {
             // One inverse bind for two joints.
             f.json["skins"][0]["inverseBindMatrices"] = f.addMat4({glm::mat4(1.0f)});
         }},
        {"joint node missing", [](GltfFixture& f) { f.json["skins"][0]["joints"] = {1, 12}; }},
    };
    // Each case starts from a fresh fixture and breaks one thing, and every case must give the
    // same message.
    for (const Case& c : cases) {
        GltfFixture f = makeSkinnedModel();
        c.breakIt(f);
        EXPECT_EQ(loadError(f, dir / "roto.glb"), "el modelo tiene datos incoherentes") << c.what;
    }
}

// NaN or infinite numbers would reach the character processing's
// float-to-int steps and the skinning on the GPU: each kind is refused with
// its own message.
TEST(SkinnedModel, NonFiniteNumbersAreRefused) {
    const fs::path dir = freshTestFolder();
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* attribute;  // of the first primitive; null for the inverse binds
        size_t element;
        int component;
        float value;
        const char* message;
    } cases[] = {
        {"POSITION", 0, 0, nan, "el modelo tiene posiciones no finitas"},
        {"POSITION", 2, 1, inf, "el modelo tiene posiciones no finitas"},
        {"NORMAL", 1, 2, -inf, "el modelo tiene normales no finitas"},
        {"WEIGHTS_0", 1, 3, nan, "el modelo tiene pesos de huesos no finitos"},
        {"WEIGHTS_0", 0, 0, inf, "el modelo tiene pesos de huesos no finitos"},
        {nullptr, 1, 13, nan, "el modelo tiene matrices de enlace inversas no finitas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute ? c.attribute : "inverseBindMatrices");
        GltfFixture f = makeSkinnedModel();
        // The case names an attribute accessor of the first primitive, or none for the skin's
        // inverse bind matrices.
        const int accessor = c.attribute ? f.json["meshes"][0]["primitives"][0]["attributes"][c.attribute].get<int>()
                                         : f.json["skins"][0]["inverseBindMatrices"].get<int>();
        // Overwrites one float in the accessor's data. For the inverse binds, element 1, component
        // 13 is an entry of the second joint's 16-float matrix.
        f.setFloat(accessor, c.element, c.component, c.value);
        EXPECT_EQ(loadError(f, dir / "roto.glb"), c.message);
    }
}
