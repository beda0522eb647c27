/*
 * Writes small glTF fixtures to scratch folders and loads them with loadStaticModel. It checks
 * that node transforms are baked into vertex positions and normals, that the result is centred in
 * x and z and stands on y 0, and that indices, generated normals and materials come out as
 * expected. Texture images are read only from inside the model's folder, and each kind of broken
 * file fails with its own message. The last test calls the image decoder directly.
 */
#include "engine/render/StaticModel.h"
#include "engine/render/GltfDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "support/GltfFixtureWriter.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace zlvr;
using zlvr::test::freshTestFolder;
using zlvr::test::GltfFixture;
using zlvr::test::LogCapture;
using zlvr::test::makeTriangleModel;

namespace {

// One right triangle in the z 0 plane, wound counter-clockwise when seen from +z.
const std::vector<glm::vec3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

void expectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// On failure it prints the loader's message and returns an empty model, so later checks fail
// instead of crashing.
StaticModel loadOkInStaticModel(const fs::path& path) {
    std::string error;
    auto model = loadStaticModel(path, &error);
    EXPECT_TRUE(model.has_value()) << error;
    return model ? std::move(*model) : StaticModel{};
}

// Expects the load to fail and returns the message for exact comparison.
std::string loadErrorInStaticModel(const fs::path& path) {
    std::string error;
    EXPECT_FALSE(loadStaticModel(path, &error).has_value());
    return error;
}

} // namespace

TEST(StaticModel, MirroredNodeRewindsTrianglesAndMirrorsNormals) {
    // The last two arguments ask for normals and give all three vertices the normal (0.6, 0, 0.8).
    GltfFixture f = makeTriangleModel(kTriangle, {0, 1, 2}, true, {0.6f, 0.0f, 0.8f});
    // A scale of -1 along x mirrors the node, which flips the triangle's winding.
    f.json["nodes"][0]["scale"] = {-1, 1, 1};
    const fs::path path = freshTestFolder("mirror") / "espejo.glb";
    f.write(path);

    const StaticModel model = loadOkInStaticModel(path);
    ASSERT_EQ(model.primitives.size(), 1u);
    const auto& mesh = model.primitives[0].mesh;
    // The loader swaps the last two indices of the triangle to restore its facing.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(model.name, "espejo");
    EXPECT_EQ(model.triangleCount, 1u);
    // The normal's x flips with the mirror: (0.6, 0, 0.8) becomes (-0.6, 0, 0.8).
    for (const auto& v : mesh.vertices) expectNear(v.normal, {-0.6f, 0.0f, 0.8f});
    // The re-wound face is counter-clockwise seen from its normal's side.
    const auto& p = mesh.vertices;
    const glm::vec3 face = glm::cross(p[mesh.indices[1]].position - p[mesh.indices[0]].position,
                                      p[mesh.indices[2]].position - p[mesh.indices[0]].position);
    EXPECT_GT(glm::dot(face, glm::vec3(0, 0, 1)), 0.0f);
    // v1 was 1 along +x from v0 and now lies 1 the other way. The difference is unaffected by
    // centring.
    expectNear(p[1].position - p[0].position, {-1, 0, 0});
}

TEST(StaticModel, CentresInXZAndStandsOnGround) {
    // The triangle spans x 10 to 14, y 2 to 5 and z 1 to 3.
    GltfFixture f = makeTriangleModel({{10, 2, 1}, {14, 2, 1}, {12, 5, 3}}, {0, 1, 2});
    const fs::path path = freshTestFolder("centre") / "caseta.gltf";
    f.write(path);

    const StaticModel model = loadOkInStaticModel(path);
    // Centring subtracts the x and z midpoints, 12 and 2, and the lowest y, 2. The bounds become
    // (-2, 0, -1) to (2, 3, 1), and v0 (10, 2, 1) moves to (-2, 0, -1).
    expectNear(model.boundsMin, {-2, 0, -1});
    expectNear(model.boundsMax, {2, 3, 1});
    expectNear(model.primitives[0].mesh.vertices[0].position, {-2, 0, -1});
    EXPECT_EQ(model.primitives[0].mesh.boundsMin().y, 0.0f);
}

TEST(StaticModel, ParentTransformsApplyInOrderAndOnlyTheDefaultSceneCounts) {
    GltfFixture f = makeTriangleModel(kTriangle, {0, 1, 2});
    const int mesh = 0;
    // Node 0 (from the helper) becomes the child: rotated 90 degrees about z
    // and moved 1 along x; node 1 is the parent, scaled 2 and moved far away.
    const float h = std::sqrt(0.5f);
    f.json["nodes"][0]["rotation"] = {0, 0, h, h};
    f.json["nodes"][0]["translation"] = {1, 0, 0};
    // The parent draws the same mesh itself and holds node 0 as its child.
    const int parent = f.addNode({{"mesh", mesh}, {"translation", {10, 0, 0}}, {"scale", {2, 2, 2}}, {"children", {0}}});
    // The scene lists only the parent, so this node and its 100 offset never appear.
    f.addNode({{"mesh", mesh}, {"translation", {100, 0, 0}}});  // outside the scene
    f.setScene({parent});
    const fs::path path = freshTestFolder("parents") / "torre.glb";
    f.write(path);

    const StaticModel model = loadOkInStaticModel(path);
    // There is one primitive per drawn node: the parent's comes first, then the child's.
    ASSERT_EQ(model.primitives.size(), 2u);
    EXPECT_EQ(model.triangleCount, 2u);
    const auto& parentMesh = model.primitives[0].mesh.vertices;
    const auto& childMesh = model.primitives[1].mesh.vertices;
    // The child's world transform is parent translate, parent scale, child translate, child
    // rotate. v0 at the origin goes to 2 * (1, 0, 0) + (10, 0, 0) = (12, 0, 0), against the
    // parent's (10, 0, 0). v1 (1, 0, 0) turns to (0, 1, 0), moves to (1, 1, 0) and scales to (2,
    // 2, 0). v2 (0, 1, 0) ends up 2 to the left.
    expectNear(childMesh[0].position - parentMesh[0].position, {2, 0, 0});
    expectNear(childMesh[1].position - childMesh[0].position, {0, 2, 0});
    expectNear(childMesh[2].position - childMesh[0].position, {-2, 0, 0});
    // A turn about z leaves the +z normal unchanged.
    expectNear(childMesh[0].normal, {0, 0, 1});
}

TEST(StaticModel, ReadsEveryIndexSizeAndNonIndexedPrimitives) {
    const std::vector<glm::vec3> quad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
    // These are the glTF unsigned byte, unsigned short and unsigned int index types. Each must
    // read back as the same six indices.
    for (int type : {5121, 5123, 5125}) {
        // An empty index list leaves the primitive without indices.
        GltfFixture f = makeTriangleModel(quad, {});
        f.json["meshes"][0]["primitives"][0]["indices"] = f.addIndices(indices, type);
        const fs::path path = freshTestFolder("indices") / "quad.glb";
        f.write(path);
        const StaticModel model = loadOkInStaticModel(path);
        EXPECT_EQ(model.primitives[0].mesh.indices, indices) << "component type " << type;
        EXPECT_EQ(model.triangleCount, 2u);
    }
    GltfFixture f = makeTriangleModel(quad, {});
    const fs::path path = freshTestFolder("sequential") / "quad.glb";
    f.write(path);
    // A primitive without indices gets one index per vertex in order, 0 to 3 here.
    EXPECT_EQ(loadOkInStaticModel(path).primitives[0].mesh.indices, (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(StaticModel, MissingNormalsAreAreaWeightedSums) {
    // A 1 x 1 floor triangle and a 1 x 2 wall triangle share the edge v0-v1.
    GltfFixture f = makeTriangleModel({{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 2, 0}}, {0, 1, 2, 0, 1, 3}, false);
    const fs::path path = freshTestFolder("smooth") / "pliegue.glb";
    f.write(path);

    const StaticModel model = loadOkInStaticModel(path);
    const auto& v = model.primitives[0].mesh.vertices;
    // Each face adds its unnormalised cross product, whose length is twice its area. The floor
    // gives (1, 0, 0) x (0, 0, -1) = (0, 1, 0) and the wall gives (1, 0, 0) x (0, 2, 0) = (0, 0,
    // 2). The shared vertices sum to (0, 1, 2), normalised, and the others keep their one face's
    // direction.
    const glm::vec3 shared = glm::normalize(glm::vec3(0, 1, 2));
    expectNear(v[0].normal, shared);
    expectNear(v[1].normal, shared);
    expectNear(v[2].normal, {0, 1, 0});
    expectNear(v[3].normal, {0, 0, 1});
}

TEST(StaticModel, ReadsMaterialsWithDefaultsNamesAndEmissiveStrength) {
    GltfFixture f = makeTriangleModel(kTriangle, {0, 1, 2});
    // Four RGBA pixels of a 2 x 2 image, the last with alpha 128, embedded in the file's binary
    // data.
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
    const int texture = f.addEmbeddedTexture(2, 2, pixels);
    f.addMaterial({{"name", "Ladrillo"},
                   {"pbrMetallicRoughness",
                    {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}},
                     {"metallicFactor", 0.3},
                     {"roughnessFactor", 0.4},
                     {"baseColorTexture", {{"index", texture}}}}}});
    f.addMaterial({{"name", "Neón"},
                   {"emissiveFactor", {1.0, 0.5, 0.0}},
                   {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 4.0}}}}}});
    // An empty metallic-roughness block and no name.
    f.addMaterial({{"pbrMetallicRoughness", nlohmann::json::object()}});
    // The primitive uses the third material.
    f.json["meshes"][0]["primitives"][0]["material"] = 2;
    const fs::path path = freshTestFolder("materials") / "tienda.glb";
    f.write(path);

    const StaticModel model = loadOkInStaticModel(path);
    ASSERT_EQ(model.materials.size(), 3u);
    const ModelMaterial& brick = model.materials[0];
    EXPECT_EQ(brick.baseColor, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(brick.metallic, 0.3f);
    EXPECT_FLOAT_EQ(brick.roughness, 0.4f);
    // The embedded texture is decoded to its size and RGBA pixels, which match the bytes written.
    EXPECT_EQ(brick.textureWidth, 2);
    EXPECT_EQ(brick.textureHeight, 2);
    EXPECT_EQ(brick.texturePixels, pixels);

    // No metallic-roughness block: the loader's own defaults, not the format's.
    const ModelMaterial& neon = model.materials[1];
    EXPECT_EQ(neon.baseColor, glm::vec4(1.0f));
    EXPECT_FLOAT_EQ(neon.metallic, 0.0f);
    EXPECT_FLOAT_EQ(neon.roughness, 0.8f);
    // Emission is the factor scaled by the strength: (1, 0.5, 0) x 4 = (4, 2, 0).
    expectNear(neon.emissive, {4.0f, 2.0f, 0.0f});
    EXPECT_TRUE(neon.texturePixels.empty());

    // An empty block means the format's defaults.
    EXPECT_EQ(model.materials[2].name, "Material 2");
    EXPECT_FLOAT_EQ(model.materials[2].metallic, 1.0f);
    EXPECT_FLOAT_EQ(model.materials[2].roughness, 1.0f);
    EXPECT_EQ(model.primitives[0].materialIndex, 2u);
}

TEST(StaticModel, NoMaterialsGivesOneDefault) {
    const fs::path path = freshTestFolder("default_material") / "banco.glb";
    makeTriangleModel(kTriangle, {0, 1, 2}).write(path);

    // A file with no materials still gets one default material, and the primitive's index 0 points
    // at it.
    const StaticModel model = loadOkInStaticModel(path);
    ASSERT_EQ(model.materials.size(), 1u);
    const ModelMaterial& m = model.materials[0];
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.baseColor, glm::vec4(1.0f));
    EXPECT_FLOAT_EQ(m.metallic, 0.0f);
    EXPECT_FLOAT_EQ(m.roughness, 0.8f);
    EXPECT_EQ(model.primitives[0].materialIndex, 0u);
}

TEST(StaticModel, ImageFilesAreReadOnlyFromTheModelFolderAndWithinSize) {
    const fs::path root = freshTestFolder("images");
    const fs::path dir = root / "modelo";
    const std::vector<uint8_t> red = {255, 0, 0, 255};
    // Only this image lies inside the model folder, under a subfolder.
    test::writeBytes(dir / "tex" / "rojo.png", test::pngBytes(1, 1, red));
    // A valid image one folder above the model.
    test::writeBytes(root / "fuera.png", test::pngBytes(1, 1, red));
    // An image 8193 pixels wide, inside the folder, which is refused for its size.
    test::writeBytes(dir / "ancha.png", test::pngBytes(8193, 1, std::vector<uint8_t>(8193 * 4, 200)));
    const std::string absolute = fs::absolute(root / "fuera.png").string();

    struct Case {
        std::string uri;
        bool textured;
    };
    // The cases cover a plain escape, an escape down a subfolder and back out twice, an absolute
    // path to the same outside file, the oversized image, a missing file and a data URI. Only the
    // first case gets read.
    const Case cases[] = {
        {"tex/rojo.png", true},
        {"../fuera.png", false},
        {"tex/../../fuera.png", false},
        {absolute, false},
        {"ancha.png", false},
        {"no_existe.png", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
    };
    for (const Case& c : cases) {
        GltfFixture f = makeTriangleModel(kTriangle, {0, 1, 2});
        const int texture = f.addUriTexture(c.uri);
        f.addMaterial({{"name", "Pared"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
        // Each case rewrites the same model file, so every load reads that case's texture
        // reference.
        f.write(dir / "casa.gltf");

        // Captures the log during the load so the unread-texture message can be checked.
        LogCapture log;
        // A texture that can't be read doesn't fail the load; the material is just left
        // untextured.
        const StaticModel model = loadOkInStaticModel(dir / "casa.gltf");
        ASSERT_EQ(model.materials.size(), 1u) << c.uri;
        EXPECT_EQ(model.materials[0].texturePixels.empty(), !c.textured) << c.uri;
        EXPECT_EQ(log.contains("Modelo: no se pudo leer la textura del material 'Pared'"), !c.textured) << c.uri;
        if (c.textured) {
            EXPECT_EQ(model.materials[0].texturePixels, red);
        }
    }
}

TEST(StaticModel, FailuresGiveTheirOwnMessages) {
    const fs::path dir = freshTestFolder("failures");
    const auto base = [] { return makeTriangleModel(kTriangle, {0, 1, 2}); };

    // The text form writes a side .bin file, which is removed here.
    base().write(dir / "sin_bin.gltf");
    fs::remove(dir / "sin_bin.bin");
    EXPECT_EQ(loadErrorInStaticModel(dir / "sin_bin.gltf"), "faltan los datos binarios del modelo (.bin)");

    base().write(dir / "bin_corto.gltf");
    // A bin 4 bytes shorter than the buffer's declared length also counts as missing.
    fs::resize_file(dir / "bin_corto.bin", fs::file_size(dir / "bin_corto.bin") - 4);
    EXPECT_EQ(loadErrorInStaticModel(dir / "bin_corto.gltf"), "faltan los datos binarios del modelo (.bin)");

    // A buffer named outside the folder counts as missing, even if it exists.
    base().write(dir / "fuera.gltf");
    {
        GltfFixture f = base();
        // Writes the text form with its buffer URI pointing up out of the model's folder, at the
        // bin written just above.
        std::string text = f.gltfText("../fuera.bin");
        test::writeBytes(dir / "sub" / "escapa.gltf", std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_EQ(loadErrorInStaticModel(dir / "sub" / "escapa.gltf"), "faltan los datos binarios del modelo (.bin)");
    }

    // Not a GLB header. A file that doesn't exist gets the same message.
    test::writeBytes(dir / "basura.glb", {'h', 'o', 'l', 'a', 0, 1, 2, 3});
    EXPECT_EQ(loadErrorInStaticModel(dir / "basura.glb"), "no es un archivo glTF válido: basura.glb");
    EXPECT_EQ(loadErrorInStaticModel(dir / "no_existe.gltf"), "no es un archivo glTF válido: no_existe.gltf");

    // A GLB whose binary chunk claims more bytes than the file holds.
    {
        // In a GLB the 12-byte header is followed by the JSON chunk, whose length is read here
        // from its two low bytes. Its 8-byte chunk header puts the binary chunk header at 20 +
        // jsonLength. Adding 8 to that length's low byte claims 8 bytes past the file's end.
        auto bytes = base().glbBytes();
        const size_t jsonLength = bytes[12] | (bytes[13] << 8);
        bytes[20 + jsonLength] += 8;
        test::writeBytes(dir / "corta.glb", bytes);
        EXPECT_EQ(loadErrorInStaticModel(dir / "corta.glb"), "no es un archivo glTF válido: corta.glb");
    }

    {
        // Two vertices drawn as lines leave no triangle mesh.
        GltfFixture f = makeTriangleModel({{0, 0, 0}, {1, 0, 0}}, {});
        f.json["meshes"][0]["primitives"][0]["mode"] = 1;  // lines
        f.write(dir / "lineas.glb");
        EXPECT_EQ(loadErrorInStaticModel(dir / "lineas.glb"), "el modelo no tiene mallas de triángulos");
    }

    // A missing error string is allowed.
    EXPECT_FALSE(loadStaticModel(dir / "basura.glb", nullptr).has_value());
}

// A NaN or an infinity in a vertex, or a node transform that makes one,
// would reach the bounds, the centring and the GPU: the model is refused.
TEST(StaticModel, NonFinitePositionsAndNormalsAreRefused) {
    const fs::path dir = freshTestFolder("non_finite");
    const float nan = std::nanf(""), inf = INFINITY;
    const char* positions = "el modelo tiene posiciones no finitas";
    const char* normals = "el modelo tiene normales no finitas";
    struct Case {
        const char* what;
        const char* message;
        void (*breakIt)(GltfFixture&, float nan, float inf);
    };
    const Case cases[] = {
        {"NaN position", positions, [](GltfFixture& f, float nan, float) {
             f.setFloat(f.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>(), 0, 0, nan);
         }},
        {"infinite position", positions, [](GltfFixture& f, float, float inf) {
             f.setFloat(f.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"].get<int>(), 2, 1, inf);
         }},
        {"node transform past the float range", positions, [](GltfFixture& f, float, float) {
             // Scaling v1's x of 1 by 3e38 and adding 3e38 gives 6e38. That is past the float
             // maximum of about 3.4e38, so the position becomes infinite even though every number
             // in the file is finite.
             f.json["nodes"][0]["scale"] = {3e38, 3e38, 3e38};
             f.json["nodes"][0]["translation"] = {3e38, 3e38, 3e38};
         }},
        {"NaN normal", normals, [](GltfFixture& f, float nan, float) {
             f.setFloat(f.json["meshes"][0]["primitives"][0]["attributes"]["NORMAL"].get<int>(), 1, 2, nan);
         }},
    };
    for (const Case& c : cases) {
        GltfFixture f = makeTriangleModel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
        c.breakIt(f, nan, inf);
        f.write(dir / "roto.glb");
        EXPECT_EQ(loadErrorInStaticModel(dir / "roto.glb"), c.message) << c.what;
    }
}

TEST(StaticModel, BufferFileLongerThanDeclaredIsCutToItsLength) {
    const fs::path dir = freshTestFolder("padded_bin");
    makeTriangleModel(kTriangle, {0, 1, 2}).write(dir / "relleno.gltf");
    // Appends 6 zero bytes to the bin; the loader reads only the declared byte length.
    std::ofstream(dir / "relleno.bin", std::ios::binary | std::ios::app).write("\0\0\0\0\0\0", 6);
    EXPECT_EQ(loadOkInStaticModel(dir / "relleno.gltf").triangleCount, 1u);
}

TEST(StaticModel, IncoherentDataIsRejectedBeforeReading) {
    const fs::path dir = freshTestFolder("incoherent");
    struct Case {
        const char* what;
        void (*breakIt)(GltfFixture&);
    };
    // Each case breaks one index, length or node link, and all of them must fail with one shared
    // message.
    const Case cases[] = {
        {"view past its buffer", [](GltfFixture& f) { f.json["bufferViews"][0]["byteLength"] = 4096; }},
        {"accessor past its view", [](GltfFixture& f) { f.json["accessors"][0]["byteOffset"] = 4; }},
        {"index past the vertices", [](GltfFixture& f) {
             // 5123 is the unsigned short type, and index 3 names a fourth vertex where there are
             // only three.
             f.json["meshes"][0]["primitives"][0]["indices"] = f.addIndices({0, 1, 3}, 5123);
         }},
        {"float indices", [](GltfFixture& f) { f.json["meshes"][0]["primitives"][0]["indices"] = f.addScalars({0, 1, 2}); }},
        {"missing accessor", [](GltfFixture& f) { f.json["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 42; }},
        {"missing mesh", [](GltfFixture& f) { f.json["nodes"][0]["mesh"] = 7; }},
        {"missing material", [](GltfFixture& f) { f.json["meshes"][0]["primitives"][0]["material"] = 3; }},
        {"attribute counts differ", [](GltfFixture& f) {
             // One normal for three positions.
             f.json["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = f.addVec3({{0, 0, 1}});
         }},
        {"node with two parents", [](GltfFixture& f) {
             // Two new nodes both name node 0 as a child.
             f.addNode({{"children", {0}}});
             f.addNode({{"children", {0}}});
         }},
        {"cycle of nodes", [](GltfFixture& f) {
             // Node 0 and the new node each name the other as a child.
             const int a = f.addNode({{"children", {0}}});
             f.json["nodes"][0]["children"] = {a};
         }},
        {"node is its own child", [](GltfFixture& f) { f.json["nodes"][0]["children"] = {0}; }},
    };
    for (const Case& c : cases) {
        GltfFixture f = makeTriangleModel(kTriangle, {0, 1, 2});
        c.breakIt(f);
        f.write(dir / "roto.glb");
        EXPECT_EQ(loadErrorInStaticModel(dir / "roto.glb"), "el modelo tiene datos incoherentes") << c.what;
    }
}

// Found by the model fuzzer: an empty image-data chunk ahead of the real one
// made the decoder copy into a null buffer (caught by the sanitizer build).
// The picture decodes the same with or without it.
TEST(StaticModel, ImageWithEmptyDataChunkDecodesTheSamePicture) {
    // Four opaque RGBA pixels for a 2 x 2 picture.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    std::vector<uint8_t> png = test::pngBytes(2, 2, rgba);
    const uint8_t emptyIdat[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // The PNG signature is 8 bytes and the header chunk is 25 (4 length, 4 type, 13 data, 4
    // check), so the zero-length data chunk goes in just before the real one.
    png.insert(png.begin() + 8 + 25, std::begin(emptyIdat), std::end(emptyIdat)); // right after the header chunk
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    // The decoder fills in the width, height and RGBA pixels and returns true on success.
    ASSERT_TRUE(render::decodeModelImage(png.data(), png.size(), w, h, pixels));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels, rgba);
}
