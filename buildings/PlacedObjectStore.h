#pragma once
// Building pieces and models placed in the park.
//
// An object's index in `objects` is its identity for undo steps, picking and
// the guest system: nothing is erased or compacted, removal clears `alive`,
// and the vector only grows (until a save and load, which drops the dead).
// `liveCount` always equals the number of alive entries, and every change
// raises `revision` (a new store starts at 1), which consumers compare to
// know when to refresh. Main thread only.
//
// The "OBJS" park-file section: u32 count, count records of 19 packed bytes
// (u16 piece, u8 colour, f32 x, y, z, yaw), then, when bytes remain, count
// pairs of f32 (tiltX, tiltZ). Older files end before the tilts.

#include "app/ByteReader.h"
#include "buildings/PieceCatalog.h"
#include "engine/render/CameraView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace zlvr::buildings {

// The ten linear RGB colours that placed objects and rides pick by index.
inline const std::array<glm::vec3, 10> colourPalette = {
    glm::vec3(0.9f, 0.88f, 0.82f), glm::vec3(0.85f, 0.72f, 0.5f), glm::vec3(0.7f, 0.12f, 0.08f),
    glm::vec3(0.9f, 0.4f, 0.08f),  glm::vec3(0.95f, 0.75f, 0.12f), glm::vec3(0.2f, 0.5f, 0.18f),
    glm::vec3(0.12f, 0.3f, 0.7f),  glm::vec3(0.4f, 0.18f, 0.55f), glm::vec3(0.35f, 0.2f, 0.1f),
    glm::vec3(0.3f, 0.3f, 0.32f),
};

struct PlacedObject {
    PieceId piece = 0;
    uint8_t colour = 0;  // index into colourPalette, 0-9
    float x = 0.0f, y = 0.0f, z = 0.0f; // world position of the piece's origin
    float yaw = 0.0f;    // about +Y, radians
    float tiltX = 0.0f;  // about the piece's own X axis (tipped over), radians
    float tiltZ = 0.0f;  // about the piece's own Z axis (laid on its side), radians
    uint8_t alive = 1;

    // Translation, then yaw about Y, then tiltX about X and tiltZ about Z
    // (each only when not zero): a local point turns about Z, X, Y, then moves.
    glm::mat4 modelMatrix() const;
    bool isTilted() const { return tiltX != 0.0f || tiltZ != 0.0f; }
    // The world axis-aligned box around the local box [localMin, localMax]
    // under modelMatrix (all eight corners transformed).
    void worldBounds(glm::vec3 localMin, glm::vec3 localMax, glm::vec3& outMin, glm::vec3& outMax) const;
};

struct ObjectHit {
    int32_t object = -1;
    float distance = 0.0f;      // along the ray, metres for a unit direction
    glm::vec3 point{0.0f};      // entry point, world space
    glm::vec3 normal{0.0f};     // unit normal of the face entered, world space
};

struct PlacedObjectStore {
    std::vector<PlacedObject> objects;
    uint64_t liveCount = 0;
    uint64_t revision = 1;

    // Appends a copy marked alive and returns its index.
    uint32_t add(const PlacedObject& object);
    // Kills an alive object; bad or dead indices are ignored.
    void removeAt(uint32_t index);
    // Puts an object back at `index` (redo of a placement), growing the vector
    // with dead entries when the index lies past the end.
    void restoreAt(uint32_t index, const PlacedObject& object);
    // Calls `map` once per alive object in index order; a returned id replaces
    // the piece, an empty result kills the object. The revision rises once
    // more after the walk, whether anything changed or not.
    void remapPieces(const std::function<std::optional<PieceId>(PieceId)>& map);
    // The alive object at `index`, or null.
    const PlacedObject* find(uint32_t index) const;
    PlacedObject* find(uint32_t index);

    // The nearest alive object whose piece box the ray enters (a ray starting
    // inside a box does not hit it); ties keep the lower index. Objects whose
    // piece is not in the catalog are skipped. The direction must be a unit
    // vector.
    std::optional<ObjectHit> pick(const render::Ray& ray, const PieceCatalog& catalog) const;

    // Appends the "OBJS" payload: the alive objects in index order.
    void writeSection(std::vector<uint8_t>& out) const;
};

// A store from an "OBJS" payload (the reader spans that payload only).
// Throws std::runtime_error: "Datos incompletos" when the payload ends early
// or holds fewer records than its count, "Objetos dañados" for a count above
// 5,000,000, "Objeto con pieza desconocida" for a piece id above 59999.
PlacedObjectStore readObjectSection(ByteReader& reader);

} // namespace zlvr::buildings
