#pragma once
// Where a building piece goes when it is brought near pieces already placed:
// walls line up end to end or form corners, floors and stairs take the
// height of the floor or stairs they join, roofs sit on the structure under
// them. Pure geometry over the store and the catalog; nothing is changed.
//
// Only wall-like pieces snap to each other: structures and roofs, and any
// piece whose footprint is thin (< 0.6 m) one way and long (>= 2 m) the other.
// Pieces snap only when their yaws differ by a whole quarter turn (within one
// degree).

#include "buildings/PieceCatalog.h"
#include "buildings/PlacedObjectStore.h"

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

namespace zlvr::buildings {

struct WallSnap {
    glm::vec3 position{0.0f}; // where the new piece's origin goes
    uint32_t target = 0;      // index of the placed object it joins
};

bool isWallLike(const PieceInfo& piece);

// The quarter turn (0-3) that `angle` (radians) equals within one degree, or -1.
int32_t quarterTurnIndex(float angle);

// Where piece `piece` turned by `yaw` goes with the cursor at `point` (x and z
// used): joined to the nearest wall-like object within reach of the cursor.
std::optional<WallSnap> snapToWall(const PlacedObjectStore& objects, const PieceCatalog& catalog, PieceId piece,
                                   float yaw, glm::vec3 point);

// The highest top of the structure pieces whose world box, grown by `margin`
// in x and z, holds `point` (x, z); nothing when there is none.
std::optional<float> structureTopAt(const PlacedObjectStore& objects, const PieceCatalog& catalog, glm::vec2 point,
                                    float margin);

} // namespace zlvr::buildings
