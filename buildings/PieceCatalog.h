#pragma once
// The building pieces that can be placed: 50 built-in pieces, then the models
// found in the models folder.
//
// Stand-in until the building catalog lands: the 50 built-in slots exist but
// have no shape yet, and no model is loaded.

#include "engine/render/MeshData.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::buildings {

using PieceId = uint16_t;
inline constexpr PieceId kBuiltInPieceCount = 50;
inline constexpr PieceId kStreetLampPiece = 10;

struct PiecePart {
    uint8_t material = 0;  // BuildingMaterial; 9 is the emissive lamp glass
    render::MeshData mesh;
};

struct PieceInfo {
    PieceId id = 0;
    std::string name;
    std::string modelFile;  // empty for built-in pieces
    glm::vec3 boxMin{0.0f};
    glm::vec3 boxMax{0.0f};
    float radius = 0.0f;
    std::vector<PiecePart> parts;
};

struct PieceCatalog {
    std::vector<PieceInfo> pieces;
    size_t size() const { return pieces.size(); }
};

inline PieceCatalog loadPieceCatalog(const std::filesystem::path& modelsFolder, std::vector<std::string>& failures) {
    PieceCatalog catalog;
    catalog.pieces.resize(kBuiltInPieceCount);
    for (PieceId i = 0; i < kBuiltInPieceCount; ++i) catalog.pieces[i].id = i;
    return catalog;
}

} // namespace zlvr::buildings
