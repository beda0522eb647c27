#pragma once
// Building pieces and models placed in the park, with a live count and a
// change counter.
//
// Stand-in until the buildings subsystem lands: it holds the list, the live
// count and the revision that the park state and the park file move around,
// and its "OBJS" section is empty. Piece ids 0-49 are the built-in pieces,
// from 50 on the models of the models folder. `revision` rises with every change.

#include "app/ByteReader.h"
#include "engine/render/CameraView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/glm.hpp>

namespace zlvr::buildings {

struct PieceCatalog;

struct ObjectHit {
    int32_t index = -1;
    float distance = 0.0f;
};

using PieceId = uint16_t;

// The ten linear RGB colours that placed objects and rides pick by index.
inline const std::array<glm::vec3, 10> colourPalette = {
    glm::vec3(0.9f, 0.88f, 0.82f), glm::vec3(0.85f, 0.72f, 0.5f), glm::vec3(0.7f, 0.12f, 0.08f),
    glm::vec3(0.9f, 0.4f, 0.08f),  glm::vec3(0.95f, 0.75f, 0.12f), glm::vec3(0.2f, 0.5f, 0.18f),
    glm::vec3(0.12f, 0.3f, 0.7f),  glm::vec3(0.4f, 0.18f, 0.55f), glm::vec3(0.35f, 0.2f, 0.1f),
    glm::vec3(0.3f, 0.3f, 0.32f),
};

struct PlacedObject {
    PieceId pieceId = 0;
    uint8_t colour = 0;                // palette index 0..9
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float yaw = 0.0f;
    float tiltX = 0.0f, tiltZ = 0.0f;  // radians, after the yaw
    uint8_t alive = 1;

    // Translation, then the yaw about y, then tiltX about x and tiltZ about z.
    glm::mat4 modelMatrix() const {
        glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
        t = glm::rotate(t, yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        if (tiltX != 0.0f) t = glm::rotate(t, tiltX, glm::vec3(1.0f, 0.0f, 0.0f));
        if (tiltZ != 0.0f) t = glm::rotate(t, tiltZ, glm::vec3(0.0f, 0.0f, 1.0f));
        return t;
    }

    // The world axis-aligned box around the eight corners of the local box
    // [localMin, localMax] under modelMatrix.
    void worldBounds(glm::vec3 localMin, glm::vec3 localMax, glm::vec3& outMin, glm::vec3& outMax) const {
        const glm::mat4 m = modelMatrix();
        outMin = glm::vec3(3.4028235e38f);
        outMax = glm::vec3(-3.4028235e38f);
        for (int k = 0; k < 8; ++k) {
            const glm::vec3 corner((k & 1) ? localMax.x : localMin.x, (k & 2) ? localMax.y : localMin.y,
                                   (k & 4) ? localMax.z : localMin.z);
            const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
            outMin = glm::min(outMin, w);
            outMax = glm::max(outMax, w);
        }
    }
};

struct PlacedObjectStore {
    std::vector<PlacedObject> objects;
    uint64_t liveCount = 0;
    uint64_t revision = 1;

    // Calls `map` once per alive object in index order; a returned id replaces
    // the piece id, an empty result kills the object (live count - 1,
    // revision + 1). The revision rises once more after the walk.
    void remapPieces(const std::function<std::optional<PieceId>(PieceId)>& map);
    // The nearest alive object the ray hits. Nothing is hit until the pieces
    // have shapes.
    std::optional<ObjectHit> pick(const render::Ray& ray, const PieceCatalog& catalog) const { return std::nullopt; }

    // Appends the "OBJS" payload (empty for now).
    void writeSection(std::vector<uint8_t>& out) const;
};

// A store from an "OBJS" payload. Throws std::runtime_error with a Spanish
// message on bad data.
PlacedObjectStore readObjectSection(ByteReader& reader);

} // namespace zlvr::buildings
