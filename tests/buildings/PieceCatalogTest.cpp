/*
 * Tests the catalog's naming helpers, the conversion of a loaded model into an entry, and
 * loadPieceCatalog. The catalog always begins with the built-in pieces at ids 0 to
 * kBuiltInPieceCount − 1. One entry follows for each model file the loader accepts, picked by
 * extension whatever its case, sorted by byte order, and given ids with no gaps. Files that fail
 * to load go to the optional error list and take no id. ModelsFolder writes fixture files into a
 * fresh scratch folder, and modelFiles lists the file names of the entries after the built-ins.
 */
#include "buildings/PieceCatalog.h"

#include "support/GltfFixtureWriter.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zlvr::buildings {
namespace {

namespace fs = std::filesystem;

TEST(PieceCatalogNames, CategoriesThemesAndTints) {
    // Category and theme values outside the named range map to "?".
    const std::pair<PieceCategory, const char*> categories[] = {
        {0, "Estructura"}, {1, "Tejados"}, {2, "Decoración"}, {3, "Tiendas"}, {4, "Modelos 3D"}, {5, "?"}, {7, "?"},
    };
    for (const auto& [c, name] : categories) EXPECT_EQ(categoryName(c), name) << int(c);
    const std::pair<PieceTheme, const char*> themes[] = {
        {0, "General"}, {1, "Piratas"}, {2, "Oeste"}, {3, "Fantasía"}, {4, "?"}, {9, "?"},
    };
    for (const auto& [t, name] : themes) EXPECT_EQ(themeName(t), name) << int(t);
    // Across every byte value, only 0, 2 and 7 count as tinted.
    for (uint32_t m = 0; m < 256; ++m)
        EXPECT_EQ(isTintedMaterial(BuildingMaterial(m)), m == 0 || m == 2 || m == 7) << m;
}

// A scratch models folder, emptied for each test.
struct ModelsFolder {
    explicit ModelsFolder(const char* name) : path(test::freshTestFolder(name)) {}
    void model(const std::string& file, float size = 1.0f) const {
        // Writes a one-triangle model with legs of length `size`.
        test::makeTriangleModel({{0, 0, 0}, {size, 0, 0}, {0, size, 0}}, {0, 1, 2}).write(path / file);
    }
    void text(const std::string& file, const std::string& contents) const {
        // Binary mode writes the contents byte for byte.
        std::ofstream(path / file, std::ios::binary) << contents;
    }
    fs::path path;
};

std::vector<std::string> modelFiles(const PieceCatalog& catalog) {
    std::vector<std::string> out;
    // The model entries' file names, in catalog order.
    for (size_t i = kBuiltInPieceCount; i < catalog.size(); ++i) out.push_back(catalog[i].modelFile);
    return out;
}

TEST(PieceCatalogLoading, BuiltInPiecesComeFirstWhateverTheFolder) {
    ModelsFolder empty("vacia");
    std::vector<std::string> errors;
    // An empty folder, a missing folder and an empty path all give just the built-ins. The same
    // error list runs through all three calls and stays empty, so none of these counts as an
    // error.
    for (const fs::path& folder : {empty.path, empty.path / "no_existe", fs::path()}) {
        const PieceCatalog catalog = loadPieceCatalog(folder, &errors);
        ASSERT_EQ(catalog.size(), kBuiltInPieceCount) << folder;
        for (size_t i = 0; i < catalog.size(); ++i) {
            EXPECT_EQ(catalog[i].id, i);
            EXPECT_TRUE(catalog[i].modelFile.empty());
            EXPECT_TRUE(catalog[i].materials.empty());
            EXPECT_FALSE(catalog[i].name.empty());
            for (const PiecePart& part : catalog[i].parts) EXPECT_EQ(part.modelMaterial, -1);
        }
    }
    EXPECT_TRUE(errors.empty());
    // A plain file given as the folder.
    empty.text("archivo", "x");
    EXPECT_EQ(loadPieceCatalog(empty.path / "archivo", nullptr).size(), kBuiltInPieceCount);
}

// Uppercase sorts before lowercase in byte order ('B' 0x42, 'P' 0x50, 'a' 0x61). ".GLB" is
// accepted, but ".gltf.bak", ".txt", the file named just ".glb" and the directory "torre.glb" are
// left out without raising any error.
TEST(PieceCatalogLoading, PicksModelFilesByExtensionInOrdinalOrder) {
    ModelsFolder folder("filtro");
    folder.model("b.glb");
    folder.model("a.glb");
    folder.model("B.glb");
    folder.model("Puente.GLB");
    folder.model("caseta.gltf"); // with caseta.bin beside it
    folder.model("viejo.gltf.bak");
    folder.text("notas.txt", "nada");
    folder.text(".glb", "oculto");
    fs::create_directories(folder.path / "torre.glb");

    std::vector<std::string> errors;
    const PieceCatalog catalog = loadPieceCatalog(folder.path, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(modelFiles(catalog),
              (std::vector<std::string>{"B.glb", "Puente.GLB", "a.glb", "b.glb", "caseta.gltf"}));
    for (size_t i = 0; i < catalog.size(); ++i) EXPECT_EQ(catalog[i].id, i);
}

// The garbage a.glb and the c.gltf without its .bin are each reported and skipped. b.glb therefore
// takes id 50, right after the built-ins. Errors read "file: message", in file order.
TEST(PieceCatalogLoading, BrokenModelIsReportedAndTakesNoId) {
    ModelsFolder folder("rotos");
    folder.text("a.glb", "esto no es un modelo");
    folder.model("b.glb", 2.0f);
    folder.model("c.gltf");
    fs::remove(folder.path / "c.bin");

    std::vector<std::string> errors;
    const PieceCatalog catalog = loadPieceCatalog(folder.path, &errors);
    ASSERT_EQ(catalog.size(), kBuiltInPieceCount + 1u);
    EXPECT_EQ(catalog[50].modelFile, "b.glb");
    EXPECT_EQ(catalog[50].id, 50);
    ASSERT_EQ(errors.size(), 2u);
    // `rfind(…, 0) == 0` is a prefix test; the loader may add detail after the message.
    EXPECT_EQ(errors[0].rfind("a.glb: no es un archivo glTF válido", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "c.gltf: faltan los datos binarios del modelo (.bin)");

    // Without an error list the same folder still loads.
    EXPECT_EQ(loadPieceCatalog(folder.path, nullptr).size(), kBuiltInPieceCount + 1u);
}

TEST(PieceCatalogLoading, ModelEntryCarriesPartsMaterialsAndBounds) {
    ModelsFolder folder("entrada");
    test::GltfFixture f;
    // The positions span x 0..4, y 0..3 and z 0..2 between them.
    const int pos0 = f.addVec3({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
    const int pos1 = f.addVec3({{0, 0, 0}, {0, 0, 2}, {0, 1, 0}});
    const int idx = f.addIndices({0, 1, 2});
    f.addMaterial({{"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}}}}});
    // 2 × 2 RGBA pixels is 16 bytes.
    const int texture = f.addEmbeddedTexture(2, 2, std::vector<uint8_t>(16, 200));
    f.addMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
    // Two primitives using model materials 1 and 0; the entry keeps primitive order, with each
    // part recording its model material.
    f.addNode({{"mesh", f.addMesh(nlohmann::json::array({
                            {{"attributes", {{"POSITION", pos0}}}, {"indices", idx}, {"material", 1}},
                            {{"attributes", {{"POSITION", pos1}}}, {"indices", idx}, {"material", 0}},
                        }))}});
    f.write(folder.path / "mi_fuente-grande.glb");

    std::vector<std::string> errors;
    const PieceCatalog catalog = loadPieceCatalog(folder.path, &errors);
    ASSERT_EQ(catalog.size(), 51u) << (errors.empty() ? "" : errors.front());
    const PieceInfo& p = catalog[50];
    EXPECT_EQ(p.name, "Mi fuente grande");
    EXPECT_EQ(categoryName(p.category), "Modelos 3D");
    EXPECT_EQ(themeName(p.theme), "General");
    EXPECT_EQ(p.shop, kShopNone);
    EXPECT_EQ(p.modelFile, "mi_fuente-grande.glb");
    ASSERT_EQ(p.parts.size(), 2u);
    EXPECT_EQ(p.parts[0].modelMaterial, 1);
    EXPECT_EQ(p.parts[1].modelMaterial, 0);
    EXPECT_EQ(p.parts[0].material, 0);
    EXPECT_EQ(p.parts[0].mesh.indices.size(), 3u);
    ASSERT_GE(p.materials.size(), 2u);
    EXPECT_EQ(p.materials[0].baseColor, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(p.materials[1].textureWidth, 2);
    // The loader centred the model in x and z on the ground.
    EXPECT_EQ(p.boundsMin.y, 0.0f);
    EXPECT_NEAR(p.boundsMin.x + p.boundsMax.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.boundsMax.x - p.boundsMin.x, 4.0f, 1e-5f);
    // The size (4, 3, 2) gives a radius of 0.5 × √29 ≈ 2.693.
    EXPECT_NEAR(p.radius, 0.5f * std::sqrt(16.0f + 9.0f + 4.0f), 1e-5f);
}

TEST(PieceCatalogLoading, ModelNamesComeFromTheFileStem) {
    // Underscores and hyphens become spaces, and only a leading ASCII letter is uppercased
    // ("TORRE" stays). An empty stem gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"mi_casa-2", "Mi casa 2"},
        {"TORRE_alta", "TORRE alta"},
        {"\xc3\xb1u_grande", "\xc3\xb1u grande"}, // a non-ASCII first letter stays as it is
        {"_x", " x"},
        {"", ""},
    };
    for (const auto& [stem, name] : cases) {
        StaticModel model;
        model.name = stem;
        const PieceInfo p = makeModelPiece(model, 7, std::string(stem) + ".glb");
        EXPECT_EQ(p.name, name);
        // The id is the model's index counted after the built-in pieces: index 7 gives id 57.
        EXPECT_EQ(p.id, 57);
        EXPECT_EQ(p.category, kCategoryModel);
    }
}

} // namespace
} // namespace zlvr::buildings
