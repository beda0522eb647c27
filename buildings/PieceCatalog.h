#pragma once
// The building pieces the build tool can place: the 50 built-in procedural
// pieces (ids 0-49), then one entry per glTF model of the models folder that
// loaded (ids 50 and up, in the sorted order of the file names).
//
// The catalog is built once at start-up by loadPieceCatalog, then moved into
// the building renderer, which owns it for the rest of the run and exposes it
// read-only. A piece's index in the catalog is its PieceId, the number placed
// objects and park files store; park files also keep each model's file name
// (PieceInfo::modelFile) so saved model ids can be found again after the
// folder changed.

#include "engine/render/MeshData.h"
#include "engine/render/StaticModel.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::buildings {

using PieceId = uint16_t;
inline constexpr PieceId kBuiltInPieceCount = 50;
// Built-in pieces other subsystems single out.
inline constexpr PieceId kFloorPiece = 3;       // "Suelo"
inline constexpr PieceId kStairsPiece = 7;      // "Escaleras"
inline constexpr PieceId kStreetLampPiece = 10; // "Farola"

// The build tool's first filter.
using PieceCategory = uint8_t;
inline constexpr PieceCategory kCategoryStructure = 0;
inline constexpr PieceCategory kCategoryRoof = 1;
inline constexpr PieceCategory kCategoryDecoration = 2;
inline constexpr PieceCategory kCategoryShop = 3;
inline constexpr PieceCategory kCategoryModel = 4; // folder models only

// The build tool's second filter; folder models are always general.
using PieceTheme = uint8_t;
inline constexpr PieceTheme kThemeGeneral = 0;
inline constexpr PieceTheme kThemePirates = 1;
inline constexpr PieceTheme kThemeWest = 2;
inline constexpr PieceTheme kThemeFantasy = 3;

// What a placed piece sells to guests; only the built-in shops carry one.
using ShopKind = uint8_t;
inline constexpr ShopKind kShopNone = 0;
inline constexpr ShopKind kShopFood = 1;
inline constexpr ShopKind kShopDrinks = 2;
inline constexpr ShopKind kShopToilets = 3;
inline constexpr ShopKind kShopIceCream = 4;
inline constexpr ShopKind kShopSouvenirs = 5;

// The material of one part: 0-8 textured opaque materials, 9 the glowing
// lamp glass (no shadow; the night lights put a light at its parts), 10-15
// the shop signs "COMIDA", "BEBIDAS", "HELADOS", "REGALOS", "ASEOS", "TIENDA".
using BuildingMaterial = uint8_t;
inline constexpr BuildingMaterial kMaterialLampGlass = 9;
inline constexpr BuildingMaterial kFirstSignMaterial = 10;
inline constexpr uint32_t kBuildingMaterialCount = 16;

// One mesh of a piece, in piece-local metres (origin where the piece is
// placed, +Y up).
struct PiecePart {
    BuildingMaterial material = 0;
    render::MeshData mesh;
    // Index into the piece's `materials`; -1 for built-in pieces. A part whose
    // index lies inside the list is drawn with that model material instead.
    int32_t modelMaterial = -1;
};

struct PieceInfo {
    PieceId id = 0; // equal to the entry's index
    std::string name;
    PieceCategory category = kCategoryStructure;
    PieceTheme theme = kThemeGeneral;
    ShopKind shop = kShopNone;
    // Built-in pieces: ascending material order, at most one part per
    // material. Folder models: one part per triangle primitive.
    std::vector<PiecePart> parts;
    glm::vec3 boundsMin{0.0f}; // box of all part vertices, piece-local
    glm::vec3 boundsMax{0.0f};
    float radius = 0.0f;       // half the diagonal of the box
    std::string modelFile;     // file name with extension; empty for built-in pieces
    std::vector<ModelMaterial> materials; // the model's materials; empty for built-in pieces
};

// Indexed by PieceId; at least the 50 built-in entries; never changed after
// loading. A struct rather than a bare vector so that headers can declare it
// ahead.
struct PieceCatalog {
    std::vector<PieceInfo> pieces;

    size_t size() const { return pieces.size(); }
    bool contains(size_t id) const { return id < pieces.size(); }
    const PieceInfo& operator[](size_t id) const { return pieces[id]; }
    PieceInfo& operator[](size_t id) { return pieces[id]; }
};

// "Estructura", "Tejados", "Decoración", "Tiendas", "Modelos 3D"; "?" otherwise.
std::string_view categoryName(PieceCategory category);
// "General", "Piratas", "Oeste", "Fantasía"; "?" otherwise.
std::string_view themeName(PieceTheme theme);
// Materials 0, 2 and 7 take the placed object's colour; all others keep their own.
bool isTintedMaterial(BuildingMaterial material);

// Built-in piece `id` (0-49), finished: parts, bounds and radius filled.
PieceInfo buildPiece(PieceId id);

// The built-in pieces, then every ".glb"/".gltf" file directly in `folder`
// (extension compared in lower case, regular files only, ascending file-name
// order) that loads. A missing or unlistable folder gives the built-in pieces
// only. Each model that fails adds "<file name>: <loader message>" to
// `errors` when it is given; a failed model takes no id. Errors of the file
// system while walking a listed folder propagate as exceptions.
PieceCatalog loadPieceCatalog(const std::filesystem::path& folder, std::vector<std::string>* errors);

// The catalog entry of a loaded model that becomes piece 50 + n: category
// "Modelos 3D", theme 0, no shop, one part per primitive (material 0 with
// the primitive's model material), the name made from the file stem with
// '_' and '-' as blanks and the first ASCII letter upper-cased.
PieceInfo makeModelPiece(const StaticModel& model, uint32_t n, std::string fileName);

} // namespace zlvr::buildings
