#pragma once
// A placed piece for the buildings tests, standing at a point, turned and
// coloured.

#include "buildings/PlacedObjectStore.h"

namespace zlvr::buildings {

inline PlacedObject placedAt(PieceId piece, glm::vec3 p, float yaw = 0.0f, uint8_t colour = 0) {
    PlacedObject o;
    o.piece = piece;
    o.x = p.x;
    o.y = p.y;
    o.z = p.z;
    o.yaw = yaw;
    o.colour = colour;
    return o;
}

} // namespace zlvr::buildings
