/*
 * Stores plant instances in a vector whose index is each plant's handle, and marks removed plants
 * dead rather than erasing them. A square grid of cells lists the indices of live plants by their
 * x/z position, and queryRadius and isAreaFree search only the cells a circle touches. liveCount
 * tracks the number of live plants, and revision grows on every change so observers can detect
 * edits. write saves only live plants and read rebuilds the store through add, so indices are
 * renumbered densely after a save and load.
 */
#include "vegetation/PlantStore.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zlvr::vegetation {

namespace {

// Upper bound on the plant count that read accepts.
constexpr uint32_t kMaxPlants = 20000000;
// One species byte, five floats and one u32: 1 + 20 + 4 bytes, exactly what write emits per plant.
constexpr uint64_t kRecordBytes = 25;

} // namespace

PlantStore::PlantStore(float size)
    : worldSize(size), cellsPerSide(static_cast<int32_t>(std::ceil(size / kCellSize)) + 1) {
    grid.resize(static_cast<size_t>(cellsPerSide) * cellsPerSide);
}

// Truncation toward zero, then clamped; a value that is not a number lands in
// cell 0 rather than in an undefined conversion.
int32_t PlantStore::cellCoord(float v) const {
    const float f = v / kCellSize;
    if (!(f >= 0.0f)) return 0;
    // Coordinates beyond the world fall into the edge cells, so plants outside the world are still
    // stored and found.
    if (f >= static_cast<float>(cellsPerSide - 1)) return cellsPerSide - 1;
    return static_cast<int32_t>(f);
}

std::vector<uint32_t>& PlantStore::cellOf(const PlantInstance& p) {
    // Rows are indexed by z and columns by x.
    return grid[static_cast<size_t>(cellCoord(p.z)) * cellsPerSide + cellCoord(p.x)];
}

void PlantStore::insertInGrid(uint32_t index) { cellOf(plants[index]).push_back(index); }

// The cell is found from the plant's current position, so this must run before that plant's
// position is overwritten. The swap with the last entry does not keep the order within the cell.
void PlantStore::eraseFromGrid(uint32_t index) {
    auto& cell = cellOf(plants[index]);
    auto it = std::find(cell.begin(), cell.end(), index);
    if (it == cell.end()) return;
    *it = cell.back();
    cell.pop_back();
}

uint32_t PlantStore::add(const PlantInstance& p) {
    const auto index = static_cast<uint32_t>(plants.size());
    plants.push_back(p);
    // The copy is marked alive whatever the input's flag says.
    plants.back().alive = 1;
    insertInGrid(index);
    ++liveCount;
    ++revision;
    return index;
}

void PlantStore::remove(uint32_t index) {
    // Out-of-range or already dead indices are ignored, so removing twice changes nothing.
    if (index >= plants.size() || !plants[index].alive) return;
    eraseFromGrid(index);
    plants[index].alive = 0;
    --liveCount;
    ++revision;
}

// Puts a plant at a chosen index, growing the vector if needed. A live plant already there is
// first taken out of its grid cell and the count, so the index is never listed twice.
void PlantStore::restoreAt(uint32_t index, const PlantInstance& p) {
    if (index >= plants.size()) plants.resize(static_cast<size_t>(index) + 1);
    if (plants[index].alive) {
        eraseFromGrid(index);
        --liveCount;
    }
    plants[index] = p;
    plants[index].alive = 1;
    insertInGrid(index);
    ++liveCount;
    ++revision;
}

// Scans only the clamped cell rectangle around the circle. A plant exactly at the radius counts as
// inside, and centre.y is the world z.
std::vector<uint32_t> PlantStore::queryRadius(glm::vec2 centre, float radius) const {
    std::vector<uint32_t> found;
    const int32_t x0 = cellCoord(centre.x - radius), x1 = cellCoord(centre.x + radius);
    const int32_t z0 = cellCoord(centre.y - radius), z1 = cellCoord(centre.y + radius);
    const float r2 = radius * radius;
    for (int32_t cz = z0; cz <= z1; ++cz) {
        for (int32_t cx = x0; cx <= x1; ++cx) {
            for (uint32_t index : grid[static_cast<size_t>(cz) * cellsPerSide + cx]) {
                const PlantInstance& p = plants[index];
                const float dx = p.x - centre.x, dz = p.z - centre.y;
                if (r2 >= dx * dx + dz * dz) found.push_back(index);
            }
        }
    }
    return found;
}

bool PlantStore::isAreaFree(glm::vec2 centre, float radius, std::span<const PlantSpecies> species) const {
    // Widening the search by 3 brings in plants centred up to 3 beyond the circle. For example, a
    // footprint of 2.5 at scale 1.2 with radius 1 blocks any centre closer than 4.0.
    for (uint32_t index : queryRadius(centre, radius + 3.0f)) {
        const PlantInstance& p = plants[index];
        // Species numbers without a parameter row use a footprint of 1.
        const float footprint = p.species < species.size() ? species[p.species].footprintRadius : 1.0f;
        const float d = std::hypot(p.x - centre.x, p.z - centre.y);
        if (footprint * p.scale + radius > d) return false;
    }
    return true;
}

void PlantStore::copyContents(const PlantStore& other) {
    worldSize = other.worldSize;
    cellsPerSide = other.cellsPerSide;
    plants = other.plants;
    grid = other.grid;
    liveCount = other.liveCount;
    revision = other.revision;
}

void PlantStore::assign(const PlantStore& other) {
    // The new revision is computed before copying and is above both stores' revisions, so
    // observers of either see a change, even on self-assignment.
    const uint64_t next = std::max(revision, other.revision) + 1;
    if (&other != this) copyContents(other);
    revision = next;
}

PlantStore PlantStore::read(ByteReader& reader, float worldSize) {
    PlantStore store(worldSize);
    const uint32_t count = reader.readU32();
    if (count > kMaxPlants) throw std::runtime_error("Vegetación dañada");
    // Reserve only what the payload can hold: a damaged count must not claim
    // hundreds of megabytes before the first short read fails.
    store.plants.reserve(std::min<uint64_t>(count, reader.recordsLeft(kRecordBytes)));
    // Any unknown species or non-finite float throws, leaving the partly read store unreturned.
    for (uint32_t i = 0; i < count; ++i) {
        PlantInstance p;
        p.species = reader.readU8();
        if (p.species >= kSpeciesCount) throw std::runtime_error("Planta de especie desconocida");
        p.x = reader.readFloat();
        p.y = reader.readFloat();
        p.z = reader.readFloat();
        p.yaw = reader.readFloat();
        p.scale = reader.readFloat();
        p.seed = reader.readU32();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.yaw) ||
            !std::isfinite(p.scale))
            throw std::runtime_error("Vegetación dañada");
        store.add(p);
    }
    return store;
}

void PlantStore::write(std::vector<uint8_t>& out) const {
    // The count written is liveCount, which matches the records below because dead slots are
    // skipped. The field order mirrors read.
    appendU32(out, static_cast<uint32_t>(liveCount));
    for (const PlantInstance& p : plants) {
        if (!p.alive) continue;
        appendU8(out, p.species);
        appendFloat(out, p.x);
        appendFloat(out, p.y);
        appendFloat(out, p.z);
        appendFloat(out, p.yaw);
        appendFloat(out, p.scale);
        appendU32(out, p.seed);
    }
}

} // namespace zlvr::vegetation
