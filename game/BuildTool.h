#pragma once
// The build tool: places the catalog's building pieces and models as placed
// objects, in rows when the mouse is dragged, deletes them with a right
// click and picks them up with Alt+click.
//
// Placement snaps to a grid, butts walls against walls, stacks on the face of
// the piece under the mouse and sits roofs on the structure below. Pieces the
// `lockedPieceHint` callback refuses cannot be placed. Every placement, row
// and deletion is one undo step whose closures replay the exact records at
// their indices. The scripted entry points (placeObject, placeRow,
// removeObject) work whether the tool is active or not.
//
// The App reads `preview` and `hoveredObject` each frame while the tool is
// active and hands them to the building renderer. Main thread only; the
// terrain, the store, the building renderer and the undo history must outlive
// the tool.

#include "buildings/BuildingRenderer.h"
#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"
#include "game/Tool.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::terrain { class TerrainGrid; }

namespace zlvr::game {

class UndoHistory;

class BuildTool : public Tool {
public:
    BuildTool(terrain::TerrainGrid& terrain, buildings::PlacedObjectStore& objects,
              buildings::BuildingRenderer& buildingRenderer, UndoHistory& undo);

    const char* name() const override { return "Construir"; }
    const char* hotkeyLabel() const override { return "B"; }
    void onDeactivate() override;
    void updateInput(const ToolContext& context) override;
    void drawUi() override;
    bool capturesWheel(const InputState& in) const override { return ctrlHeld(in); }
    bool onEscape() override;

    // Places one object as one step ("Colocar <piece>"); returns its index.
    uint32_t placeObject(const buildings::PlacedObject& object);
    // Places the row from `from` to `to` with the tool's piece, colour,
    // rotation and spacing as one step ("Hilera de <n> <piece>"); returns the
    // number placed, 0 (and no step) for a row shorter than 1 cm.
    uint64_t placeRow(glm::vec3 from, glm::vec3 to);
    // Deletes one alive object as one step ("Borrar <piece>"); false for an
    // index out of range or a dead object.
    bool removeObject(uint32_t index);

    terrain::TerrainGrid* terrain = nullptr;
    buildings::PlacedObjectStore* objects = nullptr;
    buildings::BuildingRenderer* buildingRenderer = nullptr;
    UndoHistory* undo = nullptr;
    // Empty text when the piece may be built, else the hint to show.
    std::function<std::string(buildings::PieceId)> lockedPieceHint;
    buildings::PieceId piece = 0;
    int32_t themeFilter = -1; // -1 shows every theme
    uint8_t colour = 0;       // palette index 0-9
    float yaw = 0.0f;         // radians
    float tiltX = 0.0f;       // "Volcar (T)", radians
    float tiltZ = 0.0f;       // "Tumbar (Y)", radians
    float heightOffset = 0.0f; // metres added to the placement height, 0..30
    bool gridSnap = true;
    bool roofsOnWalls = true;
    float gridStep = 2.0f;    // 0.25, 0.5, 1, 2 or 4 m
    std::vector<buildings::ObjectPreview> preview; // this frame's ghosts
    std::optional<glm::vec3> dragStart;            // where the left button went down
    bool orientRows = true;
    float rowGap = 0.5f;      // metres between the pieces of a row, 0..10
    int32_t hoveredObject = -1;

    static constexpr uint64_t kMaxRowPieces = 200;
    static constexpr float kMinRowSpacing = 0.3f;

private:
    std::vector<buildings::PlacedObject> layoutRow(glm::vec3 from, glm::vec3 to) const;
    const buildings::PieceCatalog& catalog() const { return buildingRenderer->catalog; }
    std::string pieceName(buildings::PieceId id) const;
    bool pieceLocked(buildings::PieceId id) const;
};

} // namespace zlvr::game
