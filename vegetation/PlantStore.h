#pragma once
// Every plant of the park, a 32 m lookup grid for circle queries, and the
// "VEGE" section.
//
// The index into `plants` is a plant's identity: `add` always appends, removed
// plants stay in place with alive 0, and only `restoreAt` (undo and redo)
// brings a slot back. Invariants kept by the operations (never write the
// fields directly): each alive plant's index stands exactly once in the cell
// of its (x, z); dead plants stand in no cell; `liveCount` is the number of
// alive records. `revision` rises with every add, remove and restore;
// readers rebuild when it differs. Positions outside the covered square fall
// into the edge cells. Main thread only; only `read` throws.

#include "app/ByteReader.h"
#include "vegetation/PlantKinds.h"

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace zlvr::vegetation {

struct PlantInstance {
    uint8_t species = 0; // 0..6, see speciesName
    float x = 0.0f, y = 0.0f, z = 0.0f; // base of the plant, world metres
    float yaw = 0.0f;
    float scale = 1.0f;
    uint32_t seed = 0;   // tint and variety
    uint8_t alive = 0;
};

class PlantStore {
public:
    static constexpr float kCellSize = 32.0f;

    float worldSize = 0.0f;
    int32_t cellsPerSide = 0; // ceil(worldSize / 32) + 1
    std::vector<PlantInstance> plants;
    std::vector<std::vector<uint32_t>> grid; // cz * cellsPerSide + cx
    uint64_t liveCount = 0;
    uint64_t revision = 1;

    explicit PlantStore(float worldSize = 1024.0f);

    // Appends p as alive; returns its index.
    uint32_t add(const PlantInstance& p);
    // Kills an alive plant; an index outside the list or a dead plant is ignored.
    void remove(uint32_t index);
    // Puts p (made alive) into the slot, growing the list with dead default
    // records when the index lies beyond it.
    void restoreAt(uint32_t index, const PlantInstance& p);

    // Alive plants whose (x, z) lies within `radius` of the centre (boundary
    // included), in grid order: row, column, then cell-list order.
    std::vector<uint32_t> queryRadius(glm::vec2 centre, float radius) const;

    // Whether a plant claiming `radius` at the centre keeps clear of the
    // claims of the plants within radius + 3 m. `species` is indexed by
    // species number.
    bool isAreaFree(glm::vec2 centre, float radius, std::span<const PlantSpecies> species) const;

    // Takes other's contents; revision = max(own, other's) + 1.
    void assign(const PlantStore& other);
    // Copies every field, revision included.
    void copyContents(const PlantStore& other);

    // A store of `worldSize` from a "VEGE" payload. Throws "Vegetación dañada"
    // (count above 20000000, or a position, yaw or scale that is not finite),
    // "Planta de especie desconocida" (species above 6) or "Datos incompletos".
    static PlantStore read(ByteReader& reader, float worldSize);
    // Appends the "VEGE" payload: the alive plants in index order.
    void write(std::vector<uint8_t>& out) const;

private:
    int32_t cellCoord(float v) const;
    std::vector<uint32_t>& cellOf(const PlantInstance& p);
    void insertInGrid(uint32_t index);
    void eraseFromGrid(uint32_t index);
};

} // namespace zlvr::vegetation
