/*
 * Builds the catalog in two stages: first the built-in pieces from buildPiece, then the models in
 * the folder. The folder's entries are filtered by name and regular-file type, sorted, and
 * appended through makeModelPiece when they load. Each model's id is taken from the catalog's
 * current size, so a file that fails leaves no gap in the ids.
 */
#include "buildings/PieceCatalog.h"

#include <algorithm>
#include <system_error>

namespace zlvr::buildings {

std::string_view categoryName(PieceCategory category) {
    switch (category) {
    case kCategoryStructure: return "Estructura";
    case kCategoryRoof: return "Tejados";
    case kCategoryDecoration: return "Decoración";
    case kCategoryShop: return "Tiendas";
    case kCategoryModel: return "Modelos 3D";
    default: return "?";
    }
}

std::string_view themeName(PieceTheme theme) {
    switch (theme) {
    case kThemeGeneral: return "General";
    case kThemePirates: return "Piratas";
    case kThemeWest: return "Oeste";
    case kThemeFantasy: return "Fantasía";
    default: return "?";
    }
}

bool isTintedMaterial(BuildingMaterial material) { return material == 0 || material == 2 || material == 7; }

namespace {

// ".glb" or ".gltf" in any letter case; "casa.gltf.bak" and a bare ".glb"
// (a hidden file without extension) do not count.
bool isModelFileName(const std::filesystem::path& name) {
    std::string ext = name.extension().string();
    // Only ASCII 'A'-'Z' are lowered, so "Casa.GLB" counts, while other bytes stay unchanged.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == ".glb" || ext == ".gltf";
}

} // namespace

PieceCatalog loadPieceCatalog(const std::filesystem::path& folder, std::vector<std::string>* errors) {
    namespace fs = std::filesystem;
    PieceCatalog catalog;
    catalog.pieces.reserve(kBuiltInPieceCount);
    for (PieceId id = 0; id < kBuiltInPieceCount; ++id) catalog.pieces.push_back(buildPiece(id));

    // The error_code overloads keep a missing or unreadable folder from throwing; the caller then
    // gets the built-in pieces only.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return catalog;

    std::vector<fs::path> files;
    fs::directory_iterator it(folder, ec);
    if (ec) return catalog;
    // Stepping and type checks throw: a folder that breaks while it is read is
    // not something to skip silently.
    for (; it != fs::directory_iterator(); ++it) {
        const fs::path& path = it->path();
        // The cheap name test runs first, so only entries with a model-like name reach the
        // throwing file-type check.
        if (!isModelFileName(path.filename())) continue;
        if (!it->is_regular_file()) continue;
        files.push_back(path);
    }
    // Directory order is unspecified; sorting the native names byte by byte keeps ids stable for
    // the same folder contents. Upper case sorts first, so "B.glb" comes before "a.glb".
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });

    for (const fs::path& path : files) {
        std::string message;
        const std::string fileName = path.filename().string();
        if (std::optional<StaticModel> model = loadStaticModel(path, &message)) {
            // The subtraction counts the models already added: with two loaded before, n is 2 and
            // the piece becomes id 52.
            catalog.pieces.push_back(makeModelPiece(*model, uint32_t(catalog.size() - kBuiltInPieceCount), fileName));
        } else if (errors) {
            errors->push_back(fileName + ": " + message);
        }
    }
    return catalog;
}

PieceInfo makeModelPiece(const StaticModel& model, uint32_t n, std::string fileName) {
    PieceInfo piece;
    piece.id = PieceId(kBuiltInPieceCount + n);
    piece.name = model.name;
    // For example, "old_pirate-ship" becomes "Old pirate ship"; a name starting with a digit or a
    // non-ASCII byte keeps its first character.
    for (char& c : piece.name)
        if (c == '_' || c == '-') c = ' ';
    if (!piece.name.empty() && piece.name[0] >= 'a' && piece.name[0] <= 'z')
        piece.name[0] = char(piece.name[0] - 'a' + 'A');
    piece.category = kCategoryModel;
    piece.theme = kThemeGeneral;
    piece.shop = kShopNone;
    piece.modelFile = std::move(fileName);
    piece.materials = model.materials;
    piece.parts.reserve(model.primitives.size());
    for (const ModelPrimitive& primitive : model.primitives) {
        PiecePart part;
        part.material = 0;
        part.mesh = primitive.mesh;
        part.modelMaterial = int32_t(primitive.materialIndex);
        piece.parts.push_back(std::move(part));
    }
    piece.boundsMin = model.boundsMin;
    piece.boundsMax = model.boundsMax;
    // For a box from (0,0,0) to (2,2,1), the diagonal is 3, so the radius is 1.5.
    piece.radius = 0.5f * glm::length(piece.boundsMax - piece.boundsMin);
    return piece;
}

} // namespace zlvr::buildings
