#include "buildings/PlacedObjectStore.h"

namespace zlvr::buildings {

void PlacedObjectStore::remapPieces(const std::function<std::optional<PieceId>(PieceId)>& map) {
    for (PlacedObject& object : objects) {
        if (!object.alive) continue;
        if (const auto id = map(object.pieceId)) {
            object.pieceId = *id;
        } else {
            object.alive = 0;
            --liveCount;
            ++revision;
        }
    }
    ++revision;
}

void PlacedObjectStore::writeSection(std::vector<uint8_t>&) const {}

PlacedObjectStore readObjectSection(ByteReader&) { return PlacedObjectStore{}; }

} // namespace zlvr::buildings
